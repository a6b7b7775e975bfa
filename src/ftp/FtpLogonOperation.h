#pragma once
// Logging on: connects and logs on with the job's settings, up to the
// configured number of attempts with a pause between them, and hands the
// new session to the shared connection.

class FtpOperationContext;

class FtpLogonOperation
{
public:
    explicit FtpLogonOperation(FtpOperationContext &context) : m_ctx(context) {}

    // True when a session is open; false after the last failed attempt,
    // with the reason in the context's lastError (and silent set when the
    // server did not answer). A cancel raises FtpError (Cancelled).
    bool run();

private:
    void pause();

    FtpOperationContext &m_ctx;
};
