/*
 * Shows a publication's description and this store's print history in one text document.
 * loadDescription makes two chained requests to the session, first the description and then the
 * history, and fills, places and shows the window only when both replies belong to the latest
 * request. Clicks on links, by either button, meet in onLinkClicked, which passes on the addresses
 * it accepts to the prompt.
 */
#include "ui/DescriptionWindow.h"

#include "base/AppContext.h"
#include "session/StoreSession.h"
#include "ui/RtfReader.h"
#include "ui/WebAddresses.h"

#include <QCloseEvent>
#include <QLocale>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcMemo, "lumivara.memo")

namespace {
constexpr int ClientWidth = 330;
constexpr int ClientHeight = 138;
const QPoint DesignedPosition(1509, 309);
} // namespace

DescriptionWindow::DescriptionWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx)
{
    setObjectName(QStringLiteral("AddMemo"));
    setModal(false);
    setSizeGripEnabled(true);

    descriptionText = new QTextBrowser(this);
    descriptionText->setObjectName(QStringLiteral("Memo1"));
    descriptionText->setReadOnly(true);
    // The browser must not follow links itself; it still emits anchorClicked, which leads to
    // onLinkClicked.
    descriptionText->setOpenLinks(false);
    descriptionText->setOpenExternalLinks(false);
    descriptionText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    descriptionText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    descriptionText->setFont(font);
    descriptionText->document()->setDefaultFont(font);
    // Mouse and context menu events arrive at the viewport, not at the browser, so the filter sits
    // there.
    descriptionText->viewport()->installEventFilter(this);
    connect(descriptionText, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { onLinkClicked(url.toString(), Qt::LeftButton); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(descriptionText);
    resize(ClientWidth, ClientHeight);
    retranslate();
}

void DescriptionWindow::retranslate()
{
    setWindowTitle(tr("Beskrivning PDF"));
    descriptionText->setAccessibleName(tr("Beskrivning"));
    descriptionText->setAccessibleDescription(
        tr("Publikationens beskrivning och när denna butik skrev ut den"));
}

void DescriptionWindow::changeEvent(QEvent *e)
{
    // Only the title and the accessible texts change here; history lines already in the document
    // keep their language until the next load.
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QDialog::changeEvent(e);
}

void DescriptionWindow::loadDescription(const QString &fileName, const QString &name)
{
    if (!m_session)
        return;
    // Each request takes a new number, and both callbacks compare theirs with the current one. If
    // A is asked for as 1 and then B as 2, A's reply finds 2 and is dropped, however late it
    // comes.
    const int asked = ++m_asked;
    QPointer<DescriptionWindow> self(this);
    StoreSession *session = m_session;
    session->description(fileName, [self, asked, session, fileName, name](const QString &text) {
        if (!self || asked != self->m_asked)
            return;
        session->printHistory(fileName, name, [self, asked, text](const StoreSession::PrintHistory &history) {
            if (!self || asked != self->m_asked || (text.isEmpty() && history.isEmpty()))
                return; // closed meanwhile, or nothing to show
            // The description goes in first because the history is appended at the document's end.
            self->setDescription(text);
            self->addPrintHistory(history);
            self->placeOnScreen();
            self->show();
        });
    });
}

namespace {

QString when(const QDateTime &t)
{
    return QLocale().toString(t.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// The first line is the heading, which addPrintHistory sets in bold by its index; a history that
// is not empty must keep it first.
QStringList DescriptionWindow::historyLines(const StoreSession::PrintHistory &history)
{
    QStringList lines;
    if (history.isEmpty())
        return lines;
    lines << tr("Utskrivet av denna butik:");
    // The print table is the record; the local memory stands in where the
    // table holds no row (the row could not be written).
    if (!history.prints.isEmpty()) {
        // The two-argument arg() fills %1 and %2 together, then the page count takes %3: pages
        // "2-3" with 2 printed pages end as "sidorna 2-3 (2 sidor)".
        for (const StoreSession::PrintHistory::Print &p : history.prints) {
            lines << (p.wholeDocument
                          ? tr("%1: hela dokumentet, %2 sidor").arg(when(p.printedAt)).arg(p.printedPages)
                          : tr("%1: sidorna %2 (%3 sidor)")
                                .arg(when(p.printedAt), p.pages)
                                .arg(p.printedPages));
        }
    } else {
        // Remembered prints have no page count here, and empty pages mean the whole document.
        for (const PrintMemory::Print &p : history.remembered) {
            lines << (p.pages.isEmpty() ? tr("%1: hela dokumentet").arg(when(p.printedAt))
                                        : tr("%1: sidorna %2").arg(when(p.printedAt), p.pages));
        }
    }
    if (history.changedSincePrinted)
        lines << tr("Ändrad sedan utskrift: servern ersatte filen %1").arg(when(history.changedAt));
    return lines;
}

void DescriptionWindow::addPrintHistory(const StoreSession::PrintHistory &history)
{
    const QStringList lines = historyLines(history);
    if (lines.isEmpty())
        return;
    QTextDocument *doc = descriptionText->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat plain;
    // An explicit format keeps the history from taking on the formatting, such as a link's, that
    // the description ends with.
    plain.setFont(doc->defaultFont());
    QTextCharFormat heading = plain;
    heading.setFontWeight(QFont::Bold);
    // An empty document already has one block; another would leave a blank line above the heading.
    if (!doc->isEmpty())
        cursor.insertBlock();
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(lines.at(i), i == 0 ? heading : plain);
    }
    descriptionText->moveCursor(QTextCursor::Start);
}

void DescriptionWindow::setDescription(const QString &text)
{
    QTextDocument *doc = descriptionText->document();
    // Saved and put back around the read, so the default font is the same for each description and
    // for the history, which takes its font from the document.
    const QFont font = doc->defaultFont();
    RtfReader(m_ctx.codec).read(text, *doc);
    doc->setDefaultFont(font);
    WebAddresses::link(*doc);
    descriptionText->moveCursor(QTextCursor::Start);
}

void DescriptionWindow::onLinkClicked(const QString &link, Qt::MouseButton Button)
{
    Q_UNUSED(Button) // either button opens the link
    if (!WebAddresses::isOpenable(link)) {
        qCInfo(lcMemo) << "link not opened, only http, https and mailto addresses are:" << link;
        return;
    }
    // Without a prompt the click has no effect.
    if (m_ctx.prompt)
        m_ctx.prompt->openUrl(link);
}

bool DescriptionWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == descriptionText->viewport()) {
        // A right click on a link opens it as a left click does; no menu there.
        if (event->type() == QEvent::ContextMenu) {
            auto *e = static_cast<QContextMenuEvent *>(event);
            // Swallows the menu over a link only; elsewhere the event goes on and the usual menu
            // can open.
            if (!descriptionText->anchorAt(e->pos()).isEmpty())
                return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
            const QString href = descriptionText->anchorAt(e->position().toPoint());
            // A left release is passed on, since the browser turns it into anchorClicked; handling
            // it here too would open the link twice.
            if (e->button() == Qt::RightButton && !href.isEmpty()) {
                onLinkClicked(href, Qt::RightButton);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void DescriptionWindow::placeOnScreen()
{
    // Placed once, so a window the user has moved stays there when the next description is shown.
    if (m_placed)
        return;
    m_placed = true;
    // The designed position, kept on the screen the window would open on.
    QRect area(DesignedPosition, QSize(ClientWidth, ClientHeight));
    if (QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        const QRect avail = screen->availableGeometry();
        QSize frame = frameGeometry().size() - geometry().size();
        // isEmpty holds when either side is 0, so a frame known in one direction only also gets
        // the usual size.
        if (frame.isEmpty())
            frame = QSize(12, 36); // not known before the first show: a usual title bar and border
        const int w = ClientWidth + frame.width();
        const int h = ClientHeight + frame.height();
        // With a 12 pixel frame w is 342. On a screen 1920 wide from 0, the limit is 1919 - 342 =
        // 1577 and 1509 stays; at 1366 wide it is 1023, and the window moves there. The inner qMax
        // keeps the upper limit from falling below the lower one on a screen smaller than the
        // window, where the left edge then wins.
        area.moveLeft(qBound(avail.left(), area.left(), qMax(avail.left(), avail.right() - w)));
        area.moveTop(qBound(avail.top(), area.top(), qMax(avail.top(), avail.bottom() - h)));
    }
    move(area.topLeft());
}

void DescriptionWindow::closeEvent(QCloseEvent *e)
{
    onClosed();
    QDialog::closeEvent(e);
}

void DescriptionWindow::onClosed()
{
    // A description still on its way stays away.
    ++m_asked;
}
