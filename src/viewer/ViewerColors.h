#pragma once
// The colours the viewer paints around and over the pages: the desk, the
// search hit and the marked pages. Page pictures are never recoloured, so a
// publication looks as printed in either scheme.

#include <QColor>

class QPalette;

struct ViewerColors
{
    QColor desk;     // around the pages
    QColor hit;      // the current search hit, multiplied over the text
    QColor hitFrame; // its outline
    double hitFrameWidth = 1.5;
    QColor selection;     // frame and badge of a marked page
    QColor selectionTick; // the tick in the badge
    double selectionWidth = 4;
    int selectionVeil = 28;   // alpha of the selection colour laid over a marked page
    QColor thumbLabel;        // page numbers below the thumbnails
    QColor thumbCurrentFrame; // the frame of the shown page's thumbnail

    // The usual scheme, on a desk of the given colour.
    static ViewerColors standard(const QColor &desk);
    // Black desk, saturated hit, thick frames: colours that stand apart
    // from each other and from any page.
    static ViewerColors highContrast();
    // The desktop runs a high-contrast theme: a dark window with light text
    // far apart (Qt 6.4 offers no colour scheme hint to ask instead).
    static bool systemWantsHighContrast(const QPalette &palette);
};
