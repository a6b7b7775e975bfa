#pragma once
// The windows' fonts and the sizes laid out around them were designed for
// the desktop's usual 9-point font. A larger system font (the desktop's
// text scale, a magnifier user's setting) scales them by the same factor, so
// nothing is cut; a smaller one leaves them as designed.

#include <QApplication>
#include <QFont>

#include <algorithm>
#include <cmath>

namespace FontScale {

inline double factor()
{
    const QFont f = QApplication::font();
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
    return std::max(1.0, points / 9.0);
}

// A designed size in pixels (a width, a height, a font's pixel size) at the
// system's font scale.
inline int pixels(int designed)
{
    return int(std::lround(designed * factor()));
}

inline double points(double designed)
{
    return designed * factor();
}

} // namespace FontScale
