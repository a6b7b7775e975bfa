/*
 * Shows a warning strip while the session is out of contact. follow works out from each snapshot
 * whether contact is lost, stores the time and last fetch, has showTexts build the text from them
 * and then sets the visibility. A language change rebuilds the text from the same stored values.
 */
#include "ui/OfflineBanner.h"

#include <QEvent>

OfflineBanner::OfflineBanner(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("offlineBanner"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setMargin(6);
    showTexts();
    setStyleSheet(QStringLiteral("QLabel#offlineBanner { background: #fff3c4; color: #3d2e00; "
                                 "border-bottom: 1px solid #d9b84a; }"));
    hide();
}

QString OfflineBanner::headline(const QDateTime &since)
{
    return tr("Ingen anslutning sedan %1: utskrifter sparas och skickas när tjänsten svarar")
        .arg(since.toString(QStringLiteral("HH:mm")));
}

QString OfflineBanner::lastFetchLine(const std::optional<LastFetch> &last)
{
    if (!last)
        return tr("Ingen lyckad hämtning av PDF filer är känd på den här datorn.");
    return tr("Senaste lyckade hämtning: %1 (%2 nya filer).")
        .arg(last->at.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
        .arg(last->fetched);
}

// SigningIn counts as offline only if the previous snapshot did: Offline then SigningIn stays
// visible, while a first SigningIn shows nothing.
void OfflineBanner::follow(const StoreSession::Snapshot &snapshot)
{
    // A try to reconnect (SigningIn after Offline) keeps the banner until it succeeds.
    const bool offline = snapshot.phase == StoreSession::Phase::Offline ||
                         (m_offline && snapshot.phase == StoreSession::Phase::SigningIn);
    m_offline = offline;
    // A snapshot without a valid offlineSince leaves both values alone, so the text keeps its
    // earlier time.
    if (snapshot.offlineSince.isValid()) {
        m_since = snapshot.offlineSince;
        m_last = snapshot.lastSuccessfulFetch;
    }
    showTexts();
    setVisible(offline);
}

void OfflineBanner::showTexts()
{
    setAccessibleDescription(tr("Programmet har ingen anslutning till tjänsten"));
    // With contact there is nothing to word; the hidden label keeps its old text.
    if (m_offline)
        setText(headline(m_since) + QLatin1Char('\n') + lastFetchLine(m_last));
}

void OfflineBanner::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        showTexts();
    QLabel::changeEvent(e);
}
