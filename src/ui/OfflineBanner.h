#pragma once
// The strip across the main window while the session has no connection to
// the service: since when, that prints are kept and sent later, and how
// fresh the publications on disk are (the last successful fetch). Hidden
// otherwise. It follows the session's snapshots and the interface language.

#include "session/StoreSession.h"

#include <QLabel>

class OfflineBanner : public QLabel
{
    Q_OBJECT
public:
    explicit OfflineBanner(QWidget *parent = nullptr);

    void follow(const StoreSession::Snapshot &snapshot);

    // "Ingen anslutning sedan 07:12: ..." for a loss of contact at since.
    static QString headline(const QDateTime &since);
    static QString lastFetchLine(const std::optional<LastFetch> &last);

protected:
    void changeEvent(QEvent *e) override;

private:
    void showTexts();

    bool m_offline = false;
    QDateTime m_since;
    std::optional<LastFetch> m_last;
};
