// lumivara-metafile IN.wmf OUT.png [WIDTH]
// Draws a track image with the client's own metafile player into a PNG of
// WIDTH pixels (256 unless given; the height from the picture's aspect ratio)
// on white, so that a chain's admin can check a picture before publishing it.
// Exits 1 with the reason on stderr when the picture cannot be drawn, 2 on a
// wrong command line.

#include "viewer/MetafilePlayer.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Nothing is shown: fonts are all the drawing needs from a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);

    const QStringList args = app.arguments();
    int width = 256;
    bool widthOk = true;
    if (args.size() == 4)
        width = args.at(3).toInt(&widthOk);
    if (args.size() < 3 || args.size() > 4 || !widthOk || width < 1 || width > MetafilePlayer::maxImageSide) {
        err << "usage: lumivara-metafile IN.wmf OUT.png [WIDTH]  (WIDTH 1 to " << MetafilePlayer::maxImageSide
            << ", 256 when not given)\n";
        return 2;
    }

    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly)) {
        err << args.at(1) << ": " << in.errorString() << "\n";
        return 1;
    }
    const MetafilePlayer player(in.readAll());
    MetafileResult result;
    const QImage image = player.toImage(width, Qt::white, &result);
    if (!result.ok) {
        err << args.at(1) << ": " << result.reason << "\n";
        return 1;
    }
    if (!image.save(args.at(2), "PNG")) {
        err << args.at(2) << ": the picture could not be written\n";
        return 1;
    }
    out << args.at(1) << ": " << image.width() << " x " << image.height() << " pixels\n";
    return 0;
}
