#pragma once
// UserPrompt for the headless mode: messages and errors go to standard error;
// questions are asked on the terminal, a password with echo off. Without a
// terminal on standard input nothing is asked and every question is refused.

#include "base/UserPrompt.h"

#include <cstdio>

class TerminalPrompt : public UserPrompt
{
public:
    explicit TerminalPrompt(FILE *err = stderr) : m_err(err) {}

    void message(const QString &text) override;
    void warning(const QString &text) override;
    void error(const QString &text) override;
    bool confirm(const QString &text, bool defaultYes) override;
    bool input(const QString &caption, const QString &prompt, bool password, QString &value) override;
    void openUrl(const QString &url) override;
    bool canAsk() const override { return interactive(); }

    // Standard input is a terminal.
    static bool interactive();

private:
    void print(const QString &text);
    // One line from standard input, without its line end; false at its end.
    static bool readLine(bool hidden, QString *line);

    FILE *m_err;
};
