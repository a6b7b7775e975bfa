#pragma once
// Errors that end the running handler. LmvError carries a text in the
// system's words and is shown in the standard error box by the handler edge
// (HandlerGuard); ProgramEnd stops the flow under way and ends the program.

#include <QString>
#include <stdexcept>

class LmvError : public std::runtime_error
{
public:
    explicit LmvError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

class ProgramEnd : public std::exception
{
public:
    explicit ProgramEnd(int code = 0) : m_code(code) {}
    int code() const { return m_code; }
    const char *what() const noexcept override { return "program end"; }

private:
    int m_code;
};

// Stops the flow under way; the handler edge closes the application.
[[noreturn]] inline void endProgram(int code = 0)
{
    throw ProgramEnd(code);
}
