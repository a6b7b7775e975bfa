// Track images: any bytes either draw into a small picture or end with a
// reason; a not-a-metafile answer is given only with a reason too.

#include "FuzzCheck.h"
#include "viewer/MetafilePlayer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Text needs fonts, and fonts an application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const MetafilePlayer player(bytes);
    const MetafileResult &loaded = player.result();
    FUZZ_CHECK(loaded.ok == loaded.reason.isEmpty());
    FUZZ_CHECK(!loaded.notMetafile || !loaded.ok);
    if (!loaded.ok)
        return 0;
    FUZZ_CHECK(std::isfinite(loaded.size.width()) && std::isfinite(loaded.size.height()));
    FUZZ_CHECK(loaded.size.width() >= 0 && loaded.size.height() >= 0);

    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const MetafileResult drawn = player.draw(painter, QRectF(image.rect()));
    painter.end();
    FUZZ_CHECK(drawn.ok == drawn.reason.isEmpty());
    FUZZ_CHECK(!drawn.notMetafile);
    return 0;
}
