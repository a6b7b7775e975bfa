#pragma once
// The "working" indicator: a progress bar without a range whose block runs
// back and forth. The style's own marquee draws gradients and stripes on
// every frame, up to 20 ms a frame on the window's thread of a plain office
// machine without a GPU, which is most of what the window does while a
// server keeps it waiting; this one fills two rectangles, 12 frames a second,
// and only while it is shown.

#include <QProgressBar>
#include <QTimer>

class BusyBar : public QProgressBar
{
public:
    explicit BusyBar(QWidget *parent = nullptr);

    // Where the block starts, in 1/1000 of the track; for tests.
    int position() const { return m_position; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void step();

    QTimer m_frames;
    int m_position = 0;  // 0..1000
    int m_direction = 1; // +1 right, -1 left
};
