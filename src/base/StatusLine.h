#pragma once
// The status line: panel 0 of the main window's status bar and the busy
// indicator. Core code reports through this interface.

#include <QString>

class StatusLine
{
public:
    virtual ~StatusLine() = default;
    // Shows Text and shows (Pg true) or hides the busy indicator; repaints at once.
    virtual bool showStatus(const QString &Text, bool Pg) = 0;
};

// For code running without a window (tests, headless mode).
class NullStatusLine : public StatusLine
{
public:
    bool showStatus(const QString &Text, bool Pg) override
    {
        last = Text;
        busy = Pg;
        return true;
    }
    QString last;
    bool busy = false;
};
