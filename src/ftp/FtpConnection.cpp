#include "ftp/FtpConnection.h"

#include "ftp/FtpSession.h"

FtpConnection::FtpConnection() = default;

FtpConnection::~FtpConnection()
{
    close(true);
}

bool FtpConnection::isOpen() const
{
    return m_session && m_session->isOpen();
}

void FtpConnection::adopt(std::unique_ptr<FtpSession> session)
{
    close(false);
    m_session = std::move(session);
    ++m_logons;
    m_folder = QString(); // the logon folder
    modeZ = false;
}

void FtpConnection::close(bool polite)
{
    if (!m_session)
        return;
    // Nobody is left to ask about cancelling: the job that opened it may be gone.
    m_session->setCallbacks({}, {});
    if (polite)
        m_session->quit();
    else
        m_session->close();
    // Saved before the session is destroyed, since commands() can no longer ask it afterwards.
    m_closedCommands += m_session->commandsSent();
    m_session.reset();
    m_folder.reset();
    modeZ = false;
}

int FtpConnection::beginCycle()
{
    if (m_cycles++ == 0) {
        m_listings.clear();
        m_doubtsReported.clear();
    }
    return m_cycles;
}

void FtpConnection::endCycle()
{
    if (m_cycles == 0 || --m_cycles > 0)
        return;
    m_listings.clear();
    m_doubtsReported.clear();
    if (m_holds == 0)
        close(true);
    // The server's answers hold for one cycle: the next may meet another server.
    modeZRefused = mdtmRefused = restRefused = false;
}

void FtpConnection::unhold()
{
    if (m_holds > 0 && --m_holds == 0 && m_cycles == 0)
        close(true);
}

const FtpConnection::Listing *FtpConnection::listing(const QString &rel) const
{
    const auto it = m_listings.constFind(rel);
    return it == m_listings.constEnd() ? nullptr : &it.value();
}

void FtpConnection::remember(const QString &rel, const Listing &listing)
{
    if (m_cycles > 0)
        m_listings.insert(rel, listing);
}

void FtpConnection::forget(const QString &rel)
{
    m_listings.remove(rel);
    m_doubtsReported.remove(rel);
}

void FtpConnection::forgetListings()
{
    m_listings.clear();
    m_doubtsReported.clear();
}

bool FtpConnection::firstReportOfDoubt(const QString &rel)
{
    if (m_cycles == 0)
        return true;
    if (m_doubtsReported.contains(rel))
        return false;
    m_doubtsReported.insert(rel);
    return true;
}

int FtpConnection::commands() const
{
    return m_closedCommands + (m_session ? m_session->commandsSent() : 0);
}
