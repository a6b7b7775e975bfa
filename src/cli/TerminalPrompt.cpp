/*
 * Asks questions on standard input and writes prompts and messages to the stream m_err. confirm()
 * and input() check interactive() first, so a run without a terminal gets a refusal at once
 * instead of waiting for an answer; then they print the prompt and take one line through
 * readLine(). Text passes through the local 8-bit encoding in both directions.
 */
#include "cli/TerminalPrompt.h"

#include <QByteArray>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

bool TerminalPrompt::interactive()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(fileno(stdin)) != 0;
#endif
}

void TerminalPrompt::print(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
}

void TerminalPrompt::message(const QString &text)
{
    print(text + QLatin1Char('\n'));
}

void TerminalPrompt::warning(const QString &text)
{
    print(text + QLatin1Char('\n'));
}

void TerminalPrompt::error(const QString &text)
{
    print(text + QLatin1Char('\n'));
}

bool TerminalPrompt::readLine(bool hidden, QString *line)
{
#ifdef Q_OS_WIN
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool restore = hidden && GetConsoleMode(in, &mode) && SetConsoleMode(in, mode & ~ENABLE_ECHO_INPUT);
#else
    termios saved{};
    const bool restore = hidden && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (restore) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still shows the newline while ECHO is off, so output after a hidden answer starts
        // on a fresh line.
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
#endif
    QByteArray bytes;
    bool ok = false;
    for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
        // One character, even a bare newline, counts as an answer: Enter gives true with an empty
        // line, end of input before any character gives false.
        ok = true;
        if (c == '\n')
            break;
        bytes.append(char(c));
    }
#ifdef Q_OS_WIN
    if (restore)
        SetConsoleMode(in, mode);
#else
    if (restore)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
#endif
    while (bytes.endsWith('\r'))
        bytes.chop(1);
    *line = QString::fromLocal8Bit(bytes);
    return ok;
}

bool TerminalPrompt::confirm(const QString &text, bool defaultYes)
{
    if (!interactive()) {
        print(text + QStringLiteral(" (no terminal: no)\n"));
        return false;
    }
    print(text + (defaultYes ? QStringLiteral(" [J/n] ") : QStringLiteral(" [j/N] ")));
    QString answer;
    if (!readLine(false, &answer))
        return false;
    answer = answer.trimmed().toLower();
    if (answer.isEmpty())
        return defaultYes;
    // Only the first letter decides: "Ja" and "yes" give true, "nej" or "x" give false even when
    // defaultYes is set.
    return answer.startsWith(QLatin1Char('j')) || answer.startsWith(QLatin1Char('y'));
}

bool TerminalPrompt::input(const QString &caption, const QString &prompt, bool password, QString &value)
{
    if (!interactive()) {
        print(caption + QStringLiteral(": ") + prompt + QStringLiteral(" (no terminal to ask on)\n"));
        return false;
    }
    print(prompt + QStringLiteral(": "));
    QString line;
    if (!readLine(password, &line))
        return false;
    // Set only after a line was read, so a refusal leaves the caller's value as it was. Spaces are
    // kept, as they may belong to a password.
    value = line;
    return true;
}

void TerminalPrompt::openUrl(const QString &url)
{
    // Nothing is opened without a desktop.
    print(url + QLatin1Char('\n'));
}
