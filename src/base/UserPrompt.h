#pragma once
// The one seam through which the program asks a person something: message,
// error and confirmation boxes, input boxes and opening an address in the
// browser. The window implements it with real boxes, tests give scripted
// answers, the headless mode uses the terminal.

#include <QString>

class UserPrompt
{
public:
    virtual ~UserPrompt() = default;
    // Message box with an OK button (the information icon).
    virtual void message(const QString &text) = 0;
    // Warning box with an OK button.
    virtual void warning(const QString &text) = 0;
    // The standard error box (an error that ended a handler).
    virtual void error(const QString &text) = 0;
    // The standard error box with a second way on beside OK: true when the
    // person took `choice`. OK stays the default button; where nobody can
    // choose, the box is the plain error box and OK is the answer.
    virtual bool errorWithChoice(const QString &text, const QString &choice)
    {
        Q_UNUSED(choice)
        error(text);
        return false;
    }
    // Yes/No box; returns true for Yes. defaultYes chooses the default button.
    virtual bool confirm(const QString &text, bool defaultYes) = 0;
    // The same question with the warning icon, before something is deleted.
    virtual bool confirmWarning(const QString &text, bool defaultYes) { return confirm(text, defaultYes); }
    // Input box; masked when password is true. Returns false when cancelled.
    virtual bool input(const QString &caption, const QString &prompt, bool password, QString &value) = 0;
    // False where nobody can answer (a scheduled run without a terminal):
    // a question then gets its refusing answer without being seen.
    virtual bool canAsk() const { return true; }
    // Opens a web address with the desktop's default handler.
    virtual void openUrl(const QString &url) = 0;
};
