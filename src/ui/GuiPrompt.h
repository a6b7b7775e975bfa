/*
 * Declares the prompt that blocks its caller until a box is answered, so code that uses it can
 * take the return value as the user's decision.
 */
#pragma once
// UserPrompt with the desktop's message, confirmation and input boxes.

#include "base/UserPrompt.h"

class QWidget;

class GuiPrompt : public UserPrompt
{
public:
    static QString title() { return QStringLiteral("LMV Publish Admin"); }

    void message(const QString &text) override;
    void warning(const QString &text) override;
    void error(const QString &text) override;
    bool errorWithChoice(const QString &text, const QString &choice) override;
    bool confirm(const QString &text, bool defaultYes) override;
    bool confirmWarning(const QString &text, bool defaultYes) override;
    bool input(const QString &caption, const QString &prompt, bool password, QString &value) override;
    void openUrl(const QString &url) override;

private:
    // Looked up afresh for each box, so no window pointer is kept that could dangle.
    QWidget *parent() const;
};
