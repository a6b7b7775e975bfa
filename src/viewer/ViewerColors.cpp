#include "viewer/ViewerColors.h"

#include <QPalette>

#include <cmath>

namespace {

// Relative luminance as in the WCAG contrast formula.
double luminance(const QColor &c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

} // namespace

ViewerColors ViewerColors::standard(const QColor &desk)
{
    ViewerColors c;
    c.desk = desk;
    c.hit = QColor(255, 205, 0);
    c.hitFrame = QColor(225, 120, 0);
    c.hitFrameWidth = 1.5;
    c.selection = QColor(30, 100, 215);
    c.selectionTick = Qt::white;
    c.selectionWidth = 4;
    c.selectionVeil = 28;
    c.thumbLabel = QColor(20, 20, 20);
    c.thumbCurrentFrame = Qt::black;
    return c;
}

ViewerColors ViewerColors::highContrast()
{
    ViewerColors c;
    c.desk = Qt::black;
    // Pure yellow under black text and a black frame around it: the hit is
    // plain on white paper and on coloured print alike.
    c.hit = QColor(255, 255, 0);
    c.hitFrame = Qt::black;
    c.hitFrameWidth = 3;
    // Cyan against the black desk, apart from the hit's yellow.
    c.selection = QColor(0, 230, 255);
    c.selectionTick = Qt::black;
    c.selectionWidth = 6;
    // The frame and the badge mark the page; its picture keeps its colours.
    c.selectionVeil = 0;
    c.thumbLabel = Qt::white;
    c.thumbCurrentFrame = QColor(255, 255, 0);
    return c;
}

bool ViewerColors::systemWantsHighContrast(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const double w = luminance(window), t = luminance(text);
    // Near black behind, and at least the 7:1 contrast of the strict
    // accessibility level in front.
    return w < 0.03 && (t + 0.05) / (w + 0.05) >= 7.0;
}
