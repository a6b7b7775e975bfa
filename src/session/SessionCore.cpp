/*
 * Builds the session's object graph over one private context and ties its parts together with
 * callbacks. The fetch cycle calls back for store groups and for sending the journal, and its
 * return to idle closes an open activation. Databases and recorder are created on first use, and
 * the recorder can discard the database object so that the next use opens a new one. Everything
 * shares ctx, so a change to its state reaches later calls.
 */
#include "session/SessionCore.h"

#include "db/DatabaseError.h"
#include "db/DbLoads.h"
#include "db/ServiceDatabase.h"
#include "ftp/FtpTransferService.h"
#include "session/FetchCycle.h"
#include "session/FtpPrintMarkTransport.h"
#include "session/PrintMarks.h"
#include "session/PrintMemory.h"
#include "session/PrintRecorder.h"
#include "store/PublicationList.h"

// The parts that need a settled context: built after ctx, in this order.
struct SessionCore::Parts
{
    // Members are initialised in declaration order, whatever the order written here: files needs
    // transfer, marks needs files, and cycle needs transfer and marks. Destruction runs in
    // reverse, so the recorder goes before the marks it refers to.
    explicit Parts(AppContext &ctx)
        : transfer(ctx), files(transfer), marks(ctx, files), cycle(ctx, transfer, nullptr, &marks), list(ctx)
    {
    }
    FtpTransferService transfer;
    FtpPrintMarkTransport files;
    PrintMarks marks;
    FetchCycle cycle;
    PublicationList list;
    std::unique_ptr<ServiceDatabase> db;
    std::unique_ptr<PrintRecorder> recorder;
};

namespace {

AppContext withSeams(AppContext ctx, StatusLine *status, UserPrompt *prompt)
{
    ctx.status = status;
    ctx.prompt = prompt;
    return ctx;
}

} // namespace

// The parts get the member ctx, not from, so they must be built after it; the public references
// then alias objects owned by m_parts.
SessionCore::SessionCore(const AppContext &from, StatusLine *status, UserPrompt *prompt)
    : ctx(withSeams(from, status, prompt)), m_parts(std::make_unique<Parts>(ctx)),
      transfer(m_parts->transfer), files(m_parts->files), marks(m_parts->marks), cycle(m_parts->cycle),
      list(m_parts->list)
{
    // The ids are read when the loader runs, so a changed identity is picked up without setting it
    // again.
    cycle.setGroupLoader([this] { return database().storeGroups(ctx.state.customerId, ctx.state.storeId); });
    // Prints saved while the service was out of reach go first.
    cycle.setJournalSender([this] {
        endStaleActivation();
        sendJournal();
    });
    // The first fetch after the activation's downloads ends its logon.
    QObject::connect(&cycle, &FetchCycle::phaseChanged, [this](int phase) {
        if (phase == int(FetchCycle::Phase::Idle))
            endActivation();
    });
}

void SessionCore::beginActivation()
{
    endStaleActivation();
    // A scope still within its time is joined, not nested: a second begin after 10 s keeps the
    // first start time, while one after 40 s has closed the old scope and opens a new one.
    if (inActivation())
        return;
    transfer.beginCycle();
    m_activation.start();
}

void SessionCore::endActivation()
{
    if (!inActivation())
        return;
    // Invalidated first, so a call arriving during endCycle returns at the check above.
    m_activation.invalidate();
    transfer.endCycle();
}

void SessionCore::endStaleActivation()
{
    if (inActivation() && m_activation.hasExpired(ActivationMs))
        endActivation();
}

// Defined here because unique_ptr needs the complete Parts to delete it.
SessionCore::~SessionCore() = default;

ServiceDatabase &SessionCore::database()
{
    if (!m_parts->db) {
        const Opened opened = open();
        if (!opened.ok)
            throw DatabaseError::unreachable(opened.object, opened.driverText);
    }
    return *m_parts->db;
}

SessionCore::Opened SessionCore::open()
{
    if (m_parts->db)
        return {};
    // Held locally until open succeeds, so a failure leaves no half-opened object behind and the
    // next call tries again.
    auto db = std::make_unique<ServiceDatabase>(ctx.deploy);
    const ServiceDatabase::OpenResult opened = db->open();
    if (!opened.ok)
        return {false, opened.object, opened.driverText};
    m_parts->db = std::move(db);
    return {};
}

void SessionCore::checkStartupObjects(const std::function<void(int)> &progress)
{
    DbLoads(ctx, database()).checkStartupObjects(progress);
}

void SessionCore::closeDatabases()
{
    if (m_parts->db)
        m_parts->db->closeAll();
}

PrintRecorder &SessionCore::recorder()
{
    if (!m_parts->recorder) {
        // A connection the server dropped is never used again: the next
        // print or journal opens the databases afresh.
        m_parts->recorder = std::make_unique<PrintRecorder>(
            ctx, marks, [this]() -> ServiceDatabase & { return database(); },
            [this] { m_parts->db.reset(); });
    }
    return *m_parts->recorder;
}

SessionCore::JournalSent SessionCore::sendJournal()
{
    const PrintRecorder::Replay r = recorder().sendJournal();
    return {r.waiting, r.sent, r.left, r.unreadable, r.failure};
}

PublicationList::Result SessionCore::listing(int tab, const QString &kindFilter, Marks from)
{
    PublicationList::Result r =
        list.rebuild(tab, kindFilter, from == Marks::Fetched ? marks.fetchForList(tab) : marks.lastFetched());
    PrintMemory(ctx).annotate(r);
    return r;
}

SignIn::Result SessionCore::verify(SignIn::Identity identity)
{
    return SignIn(ctx, database()).verify(identity);
}

Tracks::Switch SessionCore::signInTrack()
{
    return Tracks::signIn(ctx, database(), transfer);
}

void SessionCore::onFailedTransfer(std::function<void(const QString &reply)> failed)
{
    QObject::connect(&transfer, &FtpTransferService::transferEnded, [failed](const FtpJobResult &r) {
        if (r.failed())
            failed(r.response);
    });
}

bool SessionCore::isDatabaseError(const std::exception &error)
{
    return dynamic_cast<const DatabaseError *>(&error) != nullptr;
}
