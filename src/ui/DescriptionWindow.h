#pragma once
// DescriptionWindow, the description window: a small tool window that shows the
// description of the selected publication, with its formatting and with
// clickable web addresses.

#include "session/StoreSession.h"

#include <QDialog>

struct AppContext;
class StoreSession;
class QTextBrowser;

class DescriptionWindow : public QDialog
{
    Q_OBJECT
public:
    DescriptionWindow(AppContext &ctx, QWidget *parent = nullptr);

    // Where loadDescription looks descriptions up; without it there are none.
    void setSession(StoreSession *session) { m_session = session; }

    // Asks the session for the description of fileName and what this store
    // printed of it (name as the list shows it); when either is there, shows
    // the window (not modal) with them, unless the window was closed or
    // another publication asked for meanwhile. A database error gets the
    // standard error box.
    void loadDescription(const QString &fileName, const QString &name);
    // Adds the print history below the description.
    void addPrintHistory(const StoreSession::PrintHistory &history);
    // The history's lines as the window shows them (empty without history).
    static QStringList historyLines(const StoreSession::PrintHistory &history);
    // Puts a description into descriptionText: RTF with its formatting, anything else
    // as plain text; web addresses become links.
    void setDescription(const QString &text);

    // A click on a link, with either mouse button. Only http, https and
    // mailto addresses are opened (through the prompt seam); anything else
    // is ignored.
    void onLinkClicked(const QString &link, Qt::MouseButton Button);

    QTextBrowser *descriptionText = nullptr;

protected:
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The designed title in the language in use.
    void retranslate();
    void onClosed();
    void placeOnScreen();

    AppContext &m_ctx;
    StoreSession *m_session = nullptr;
    int m_asked = 0; // the last description asked for; a reply to an earlier one is dropped
    bool m_placed = false;
};
