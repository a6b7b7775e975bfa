#pragma once
// The reminder of what must be put up soon: at start and once a day, the
// publications that start within two days and are not printed by this store
// are named in the status bar and, when the window is minimised, in a
// desktop notice. It works from the rows of the latest list the session read
// and the clock; it asks nothing of the session itself.

#include "store/PublicationList.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVector>

struct AppContext;
class DesktopNotice;
class QLabel;
class QTimer;
class QWidget;

class TodoReminder : public QObject
{
    Q_OBJECT
public:
    // label: where the reminder stays in the status bar; window: whose
    // minimised state asks for the desktop notice.
    TodoReminder(AppContext &ctx, QLabel *label, QWidget *window, DesktopNotice *notice,
                 QObject *parent = nullptr);

    // The desktop notice in use (the tests put theirs).
    void setNotice(DesktopNotice *notice) { m_notice = notice; }

    // The latest list's upcoming and current rows; reminds when today has
    // not been reminded of yet.
    void take(const QVector<PublicationRow> &ahead);
    // Reminds when the day has changed since the last reminder.
    void check();

    // The publications the reminder names today, in start order.
    QStringList due() const;
    // The texts of the latest reminder: as shown in the status bar (shortened
    // to its width, never cut) and whole (its tool tip and the notice).
    QString shownText() const;
    QString wholeText() const { return m_whole; }
    QDate lastReminded() const { return m_day; }

    // The notice's title and text for names.
    static QString noticeTitle();
    static QString wholeTextFor(const QStringList &names);

signals:
    void reminded(const QStringList &names, bool noticeShown);

private:
    void remind();
    void retranslate();
    bool eventFilter(QObject *watched, QEvent *event) override;

    AppContext &m_ctx;
    QLabel *m_label;
    QWidget *m_window;
    DesktopNotice *m_notice;
    QTimer *m_timer;
    QVector<PublicationRow> m_ahead;
    bool m_haveList = false;
    QDate m_day; // the day last reminded of
    QStringList m_names;
    QString m_whole;
};
