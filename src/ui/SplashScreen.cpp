#include "ui/SplashScreen.h"

#include "base/UserPrompt.h"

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
    picture->setGeometry(0, 0, 643, 310);
    picture->setPixmap(QPixmap(QStringLiteral(":/splash.png")).scaled(643, 310, Qt::IgnoreAspectRatio,
                                                                       Qt::SmoothTransformation));

    auto *strip = new QWidget(this);
    strip->setGeometry(0, 310, 643, 41);
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, Qt::white);
    strip->setPalette(pal);

    auto *text = new QLabel(tr("Lumivara Publish Client startar ..."), strip);
    text->setObjectName(QStringLiteral("Label1"));
    PB = new QProgressBar(strip);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setRange(0, 100);
    PB->setFixedSize(150, 9);
    PB->setTextVisible(false);
    Label2 = new QLabel(strip);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(m_productUrl.toHtmlEscaped()));
    Label2->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(Label2, &QLabel::linkActivated, this, [this] { onProductLinkClicked(); });

    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(text);
    row->addStretch();
    row->addWidget(PB);
    row->addStretch();
    row->addWidget(Label2);

    if (QScreen *screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void SplashScreen::setProgress(int value)
{
    PB->setValue(value);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SplashScreen::onProductLinkClicked()
{
    if (m_prompt && !m_productUrl.isEmpty())
        m_prompt->openUrl(m_productUrl);
}
