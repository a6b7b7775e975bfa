#pragma once
// The start the window benchmarks share: the sandbox's store 1001 signed in
// in the real main window (offscreen). A failure ends the benchmark with
// the reason on stderr.

#include "SandboxFixture.h"
#include "TestProgram.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace SignedInWindow {

[[noreturn]] inline void fail(const char *bench, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", bench, qPrintable(text));
    std::exit(1);
}

// Starts sandbox and the window, and signs it in (the first activation).
inline std::unique_ptr<TestProgram> start(const char *bench, SandboxFixture &sandbox)
{
    if (!sandbox.start(QString::fromLatin1(bench)))
        fail(bench, sandbox.errorString());
    auto program = std::make_unique<TestProgram>(
        sandbox.deployment(), QStringList{QString::fromLatin1(SandboxFixture::CustomerId),
                                          QString::fromLatin1(SandboxFixture::StoreCentrum)});
    if (!program->create())
        fail(bench, QStringLiteral("the window could not be created"));
    program->activate();
    if (program->ended() || !program->prompt.texts(QStringLiteral("error")).isEmpty())
        fail(bench, QStringLiteral("sign-in failed"));
    return program;
}

} // namespace SignedInWindow
