/*
 * Moves a block back and forth across a plain bar to show that work is going on. A timer calls
 * step, which advances the position and asks for a repaint; paintEvent turns the position into
 * pixels. The timer runs only between the show and hide events, and the position is kept, so the
 * block goes on where it stopped.
 */
#include "ui/BusyBar.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {
constexpr int FrameMs = 80;
constexpr int StepPerFrame = 40; // of 1000: a pass takes 2 s
constexpr int BlockShare = 250;  // of 1000
} // namespace

BusyBar::BusyBar(QWidget *parent) : QProgressBar(parent)
{
    // An equal minimum and maximum is Qt's form for a progress bar without a known end.
    setRange(0, 0);
    setTextVisible(false);
    // Everything under it is painted over: nothing beneath needs repainting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_frames.setInterval(FrameMs);
    connect(&m_frames, &QTimer::timeout, this, &BusyBar::step);
}

void BusyBar::step()
{
    m_position += m_direction * StepPerFrame;
    if (m_position >= 1000 - BlockShare || m_position <= 0) {
        // Going right, 720 is followed by 760, which is clamped to 750 and turns the direction;
        // going left, 30 is followed by -10, which becomes 0.
        m_position = std::clamp(m_position, 0, 1000 - BlockShare);
        m_direction = -m_direction;
    }
    update();
}

void BusyBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    const QRect frame = rect();
    p.fillRect(frame, pal.color(QPalette::Mid));
    const QRect track = frame.adjusted(1, 1, -1, -1);
    p.fillRect(track, pal.color(QPalette::Base));
    const int width = track.width() * BlockShare / 1000;
    // Scales 0..750 to the free space beside the block: in a track 200 wide the block is 50, and
    // position 375 puts it 75 from the left edge.
    const int x = track.left() + (track.width() - width) * m_position / (1000 - BlockShare);
    p.fillRect(QRect(x, track.top(), width, track.height()), pal.color(QPalette::Highlight));
}

void BusyBar::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    m_frames.start();
}

void BusyBar::hideEvent(QHideEvent *event)
{
    m_frames.stop();
    QProgressBar::hideEvent(event);
}
