#pragma once
// DescriptionWindow, the description window: a small tool window that shows the
// description of the selected publication, with its formatting and with
// clickable web addresses.

#include <QDialog>

struct AppContext;
class Descriptions;
class QTextBrowser;

class DescriptionWindow : public QDialog
{
    Q_OBJECT
public:
    DescriptionWindow(AppContext &ctx, QWidget *parent = nullptr);

    // Where loadDescription looks descriptions up; without it there are none.
    void setDescriptions(Descriptions *descriptions) { m_descriptions = descriptions; }

    // Looks the description of fileName up and, when there is one, shows the
    // window (not modal) with it. Database errors are raised.
    void loadDescription(const QString &fileName);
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
    Descriptions *m_descriptions = nullptr;
    bool m_placed = false;
};
