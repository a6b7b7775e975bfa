#include "ui/DescriptionWindow.h"

#include "base/AppContext.h"
#include "db/Descriptions.h"
#include "ui/RtfReader.h"
#include "ui/WebAddresses.h"

#include <QCloseEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBrowser>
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
    setWindowTitle(tr("Beskrivning PDF"));
    setModal(false);
    setSizeGripEnabled(true);

    Memo1 = new QTextBrowser(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setOpenLinks(false);
    Memo1->setOpenExternalLinks(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    Memo1->setFont(font);
    Memo1->document()->setDefaultFont(font);
    Memo1->viewport()->installEventFilter(this);
    connect(Memo1, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { onLinkClicked(url.toString(), Qt::LeftButton); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    resize(ClientWidth, ClientHeight);
}

void DescriptionWindow::loadDescription(const QString &FileName)
{
    if (!m_descriptions)
        return;
    const QString text = m_descriptions->loadDescription(FileName);
    if (text.isEmpty())
        return; // the selection handling closed the window just before
    setDescription(text);
    placeOnScreen();
    show();
    m_ctx.state.firstActivationDone = true;
}

void DescriptionWindow::setDescription(const QString &text)
{
    QTextDocument *doc = Memo1->document();
    const QFont font = doc->defaultFont();
    RtfReader(m_ctx.codec).read(text, *doc);
    doc->setDefaultFont(font);
    WebAddresses::link(*doc);
    Memo1->moveCursor(QTextCursor::Start);
}

void DescriptionWindow::onLinkClicked(const QString &link, Qt::MouseButton Button)
{
    Q_UNUSED(Button) // either button opens the link
    if (!WebAddresses::isOpenable(link)) {
        qCInfo(lcMemo) << "link not opened, only http, https and mailto addresses are:" << link;
        return;
    }
    if (m_ctx.prompt)
        m_ctx.prompt->openUrl(link);
}

bool DescriptionWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1->viewport()) {
        // A right click on a link opens it as a left click does; no menu there.
        if (event->type() == QEvent::ContextMenu) {
            auto *e = static_cast<QContextMenuEvent *>(event);
            if (!Memo1->anchorAt(e->pos()).isEmpty())
                return true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
            const QString href = Memo1->anchorAt(e->position().toPoint());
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
    if (m_placed)
        return;
    m_placed = true;
    // The designed position, kept on the screen the window would open on.
    QRect area(DesignedPosition, QSize(ClientWidth, ClientHeight));
    if (QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
        const QRect avail = screen->availableGeometry();
        QSize frame = frameGeometry().size() - geometry().size();
        if (frame.isEmpty())
            frame = QSize(12, 36); // not known before the first show: a usual title bar and border
        const int w = ClientWidth + frame.width();
        const int h = ClientHeight + frame.height();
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
    m_ctx.state.firstActivationDone = true;
}
