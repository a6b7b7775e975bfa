/*
 * Draws a frameless window of fixed size with a picture above a white strip that holds the
 * start-up text, the progress bar and the product address. The caller drives it through
 * setProgress, which paints at once and so works before the application's event loop runs. A click
 * on the address goes through the prompt object.
 */
#include "ui/SplashScreen.h"

#include "base/UserPrompt.h"
#include "ui/WebAddresses.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

SplashScreen::SplashScreen(const QString &productUrl, UserPrompt *prompt)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_productUrl(productUrl), m_prompt(prompt)
{
    setObjectName(QStringLiteral("Splash"));
    setFixedSize(643, 351);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    // The picture's 310 pixels and the strip's 41 add up to the window's height of 351; change
    // them together.
    picture->setGeometry(0, 0, 643, 310);
    picture->setPixmap(QPixmap(QStringLiteral(":/splash.png"))
                           .scaled(643, 310, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    auto *strip = new QWidget(this);
    strip->setGeometry(0, 310, 643, 41);
    // A plain child widget does not paint its palette's background unless this is set.
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, Qt::white);
    strip->setPalette(pal);

    auto *text = new QLabel(tr("Lumivara Publish Client startar ..."), strip);
    text->setObjectName(QStringLiteral("Label1"));
    progressBar = new QProgressBar(strip);
    progressBar->setObjectName(QStringLiteral("PB"));
    progressBar->setRange(0, 100);
    progressBar->setFixedSize(150, 9);
    progressBar->setTextVisible(false);
    productLink = new QLabel(strip);
    productLink->setObjectName(QStringLiteral("Label2"));
    // A link only to a web site; any other address is shown as it is written.
    if (WebAddresses::isWebAddress(m_productUrl)) {
        productLink->setTextFormat(Qt::RichText);
        // Escaping keeps characters such as & or quotes in the address from breaking the markup.
        productLink->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(m_productUrl.toHtmlEscaped()));
        productLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(productLink, &QLabel::linkActivated, this, [this] { onProductLinkClicked(); });
    } else {
        productLink->setTextFormat(Qt::PlainText);
        productLink->setText(m_productUrl);
    }

    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(text);
    row->addStretch();
    row->addWidget(progressBar);
    row->addStretch();
    row->addWidget(productLink);

    // Without a screen the position is left to the system. On a 1920 x 1080 screen at the origin
    // the centres are (959, 539) and (321, 175), so the window goes to (638, 364).
    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void SplashScreen::setProgress(int value)
{
    progressBar->setValue(value);
    // repaint draws immediately, where update would wait for the event loop. The pending events
    // are then handled except for user input, so no click is acted on in the middle of start-up.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SplashScreen::onProductLinkClicked()
{
    if (m_prompt && WebAddresses::isWebAddress(m_productUrl))
        m_prompt->openUrl(m_productUrl);
}
