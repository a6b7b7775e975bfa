// Draws the grid's print icons "Print.ico" and "Accept.ico" (32 x 32).
// The list draws them 1 and 5 pixels above a 27-pixel row, so each picture
// sits in the part of its square that lands inside the row.
//
//   g++ -std=c++17 -fPIC make-icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-icons
//   QT_QPA_PLATFORM=offscreen /tmp/make-icons resources/

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage canvas()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// A printer in rows 3..26.
QImage printer()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // paper going in
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 3.5, 13, 9));
    // body
    QLinearGradient body(0, 10, 0, 22);
    body.setColorAt(0, QColor(150, 156, 166));
    body.setColorAt(1, QColor(78, 84, 96));
    p.setPen(QPen(QColor(45, 48, 56), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3.5, 10.5, 25, 11), 2.5, 2.5);
    // slot and lamp
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(35, 38, 44));
    p.drawRect(QRectF(8, 17, 16, 2));
    p.setBrush(QColor(80, 210, 90));
    p.drawEllipse(QRectF(23, 12.5, 3, 3));
    // printed sheet coming out
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 18.5, 13, 8));
    p.setPen(QPen(QColor(120, 140, 200), 1));
    p.drawLine(QPointF(11.5, 21.5), QPointF(20.5, 21.5));
    p.drawLine(QPointF(11.5, 23.5), QPointF(18.5, 23.5));
    return img;
}

// A green check mark on a round badge in rows 9..29.
QImage accept()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient badge(QPointF(13, 15), 13);
    badge.setColorAt(0, QColor(120, 215, 110));
    badge.setColorAt(1, QColor(38, 150, 48));
    p.setPen(QPen(QColor(25, 110, 35), 1));
    p.setBrush(badge);
    p.drawEllipse(QRectF(6, 9, 20, 20));
    QPainterPath tick;
    tick.moveTo(10.5, 19.5);
    tick.lineTo(14.5, 23.5);
    tick.lineTo(21.5, 14.5);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return img;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') : QString();
    const bool ok = printer().save(dir + QStringLiteral("Print.ico"), "ICO") &&
                    accept().save(dir + QStringLiteral("Accept.ico"), "ICO");
    return ok ? 0 : 1;
}
