#pragma once
// UserPrompt for tests: records every box and answers from a script.

#include "base/UserPrompt.h"

#include <QQueue>
#include <QStringList>
#include <functional>

class ScriptedPrompt : public UserPrompt
{
public:
    struct Shown
    {
        QString kind; // "message", "warning", "error", "errorWithChoice", "confirm", "confirmWarning", "input", "url"
        QString text;
    };

    void message(const QString &text) override { shown.append({QStringLiteral("message"), text}); }
    void warning(const QString &text) override { shown.append({QStringLiteral("warning"), text}); }
    void error(const QString &text) override { shown.append({QStringLiteral("error"), text}); }
    bool errorWithChoice(const QString &text, const QString &choice) override
    {
        shown.append({QStringLiteral("errorWithChoice"), text});
        lastChoice = choice;
        return choiceAnswers.isEmpty() ? false : choiceAnswers.dequeue();
    }
    bool confirm(const QString &text, bool defaultYes) override
    {
        shown.append({QStringLiteral("confirm"), text});
        lastConfirmDefaultYes = defaultYes;
        return confirmAnswers.isEmpty() ? defaultYes : confirmAnswers.dequeue();
    }
    bool confirmWarning(const QString &text, bool defaultYes) override
    {
        shown.append({QStringLiteral("confirmWarning"), text});
        lastConfirmDefaultYes = defaultYes;
        return confirmAnswers.isEmpty() ? defaultYes : confirmAnswers.dequeue();
    }
    bool input(const QString &caption, const QString &prompt, bool password, QString &value) override
    {
        shown.append({QStringLiteral("input"), caption + QLatin1Char('|') + prompt});
        lastInputMasked = password;
        if (whileAsking)
            whileAsking();
        if (inputAnswers.isEmpty())
            return false; // cancelled
        const QString a = inputAnswers.dequeue();
        if (a.isNull())
            return false;
        value = a;
        return true;
    }
    void openUrl(const QString &url) override { shown.append({QStringLiteral("url"), url}); }
    bool canAsk() const override { return askable; }

    QStringList texts(const QString &kind) const
    {
        QStringList out;
        for (const Shown &s : shown) {
            if (s.kind == kind)
                out << s.text;
        }
        return out;
    }

    QList<Shown> shown;
    QQueue<bool> confirmAnswers;
    QQueue<bool> choiceAnswers; // true takes the box's second choice; none left: OK
    QString lastChoice;         // the second choice of the last error box that offered one
    QQueue<QString> inputAnswers; // a null QString answers "cancel"
    bool askable = true;          // false: a run nobody watches
    bool lastConfirmDefaultYes = false;
    bool lastInputMasked = false;
    // Runs while an input box shows, before it is answered: what the user
    // or the window system does meanwhile.
    std::function<void()> whileAsking;
};
