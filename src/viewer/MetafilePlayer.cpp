/*
 * Plays a metafile twice through the same playback code: construction runs it without a painter to
 * validate it and settle the frame, and each draw runs it again to paint that frame. The stored
 * result and frame link the two, so a file that failed measuring is never played again. Drawing
 * fits the frame into the target with its proportions kept, and image rendering is a draw into a
 * fresh bitmap.
 */
#include "viewer/MetafilePlayer.h"

#include "viewer/MetafilePlayback.h"
#include "viewer/MetafileRecords.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

Wmf::Budgets budgets()
{
    // Each run gets a full set of limits, so measuring uses up nothing of what drawing may spend.
    Wmf::Budgets b;
    b.records = MetafilePlayer::maxRecords;
    b.work = MetafilePlayer::maxWork;
    b.bitmapPixels = MetafilePlayer::maxBitmapPixels;
    b.totalBitmapPixels = MetafilePlayer::maxTotalBitmapPixels;
    b.paintedArea = MetafilePlayer::maxPaintedArea;
    b.edgeLength = MetafilePlayer::maxEdgeLength;
    b.rasterWork = MetafilePlayer::maxRasterWork;
    b.saveDepth = MetafilePlayer::maxSaveDepth;
    return b;
}

// A line or a point still gets a box to be drawn in.
QRectF withThickness(QRectF r)
{
    // Taken before either side is widened: a 200 by 0 line gives 2 and becomes 200 by 2, centred
    // on the line.
    const qreal least = qMax<qreal>(1, qMax(r.width(), r.height()) / 100);
    if (r.width() < least)
        r.adjust(-(least - r.width()) / 2, 0, (least - r.width()) / 2, 0);
    if (r.height() < least)
        r.adjust(0, -(least - r.height()) / 2, 0, (least - r.height()) / 2);
    return r;
}

} // namespace

QString MetafileResult::userReason() const
{
    if (ok)
        return QString();
    if (notMetafile)
        return QCoreApplication::translate("MetafilePlayer", "filen är inte en Windows Metafile");
    if (overBudget)
        return QCoreApplication::translate("MetafilePlayer", "bilden är för krävande att rita");
    return QCoreApplication::translate("MetafilePlayer", "filen är skadad");
}

MetafilePlayer::MetafilePlayer(const QByteArray &bytes) : m_bytes(bytes)
{
    const Wmf::HeaderResult header = Wmf::readHeader(m_bytes);
    if (!header.ok) {
        m_result.notMetafile = header.notMetafile;
        m_result.reason = header.reason;
        return;
    }
    const QRectF bounds = header.header.placeable ? QRectF(header.header.bounds) : QRectF();
    Wmf::Playback measuring(m_bytes, header.header, budgets());
    measuring.setReference(bounds);
    if (!measuring.run()) {
        m_result.reason = measuring.reason();
        m_result.overBudget = measuring.overBudget();
        return;
    }
    m_reference = measuring.reference();
    const bool physical = measuring.fixedUnits();
    // Fixed mapping modes give units of 1/96 inch, which the placeable or reference box doesn't
    // share, so the drawn box is the frame then. It is tested with isNull because a horizontal
    // line's box is empty but not null.
    if (!bounds.isEmpty() && !physical)
        m_frame = bounds;
    else if (!m_reference.isEmpty() && !physical)
        m_frame = m_reference;
    else if (!measuring.drawnBounds().isNull())
        m_frame = withThickness(measuring.drawnBounds());

    m_result.ok = true;
    if (m_frame.isEmpty())
        return; // nothing to draw
    const int inch = header.header.unitsPerInch;
    const bool placeableUnits = !bounds.isEmpty() && !physical && inch > 0;
    // At 1440 units per inch, a frame 2880 wide becomes 192 pixels.
    m_result.size = placeableUnits ? m_frame.size() * 96.0 / inch : m_frame.size();
}

MetafileResult MetafilePlayer::draw(QPainter &painter, const QRectF &target) const
{
    // A copy, so a failed draw leaves the stored result as it was.
    MetafileResult r = m_result;
    if (!r.ok || m_frame.isEmpty() || target.isEmpty())
        return r;
    const qreal scale = qMin(target.width() / m_frame.width(), target.height() / m_frame.height());
    const QSizeF drawn = m_frame.size() * scale;
    // Puts the frame's centre on the target's: a 200 by 100 frame at the origin in a 100 by 100
    // target gets scale 0.5 and offset (0, 25).
    const QPointF offset = target.center() - m_frame.center() * scale;
    const Wmf::HeaderResult header = Wmf::readHeader(m_bytes);
    Wmf::Playback drawing(m_bytes, header.header, budgets());
    // The box settled by measuring, so both runs map coordinates alike.
    drawing.setReference(m_reference);
    drawing.setPainter(&painter, scale, offset,
                       QRectF(target.center() - QPointF(drawn.width(), drawn.height()) / 2, drawn));
    if (!drawing.run()) {
        r.ok = false;
        r.reason = drawing.reason();
        r.overBudget = drawing.overBudget();
    }
    return r;
}

QImage MetafilePlayer::toImage(int width, const QColor &background, MetafileResult *outcome) const
{
    MetafileResult r = m_result;
    QImage image;
    if (r.ok && (width < 1 || width > maxImageSide)) {
        r.ok = false;
        r.reason = QStringLiteral("a width of %1 pixels is outside 1 to %2").arg(width).arg(maxImageSide);
    } else if (r.ok && m_frame.isEmpty()) {
        r.ok = false;
        r.reason = QStringLiteral("the picture draws nothing");
    }
    if (r.ok) {
        // Compared with the limit before rounding, since an extremely tall frame could exceed an
        // int.
        const qreal height = qMax<qreal>(1, width * m_frame.height() / m_frame.width());
        if (height > maxImageSide) {
            r.ok = false;
            r.reason = QStringLiteral("the picture would be more than %1 pixels high at %2 pixels wide")
                           .arg(maxImageSide)
                           .arg(width);
        } else {
            image = QImage(width, qRound(height), QImage::Format_ARGB32_Premultiplied);
            image.fill(background);
            QPainter painter(&image);
            r = draw(painter, QRectF(image.rect()));
            // The painter must let go of the image before it is replaced.
            painter.end();
            if (!r.ok)
                image = QImage();
        }
    }
    if (outcome)
        *outcome = r;
    return image;
}
