#pragma once
// What a piece of the engine's work gets, on the engine's thread: a copy of
// the window's state, the engine's own FTP service, print marks, fetch cycle
// and print recorder, and its own database connections, opened on first use.

#include "base/AppContext.h"
#include "ftp/FtpTransferService.h"
#include "session/FetchCycle.h"
#include "session/FtpPrintMarkTransport.h"
#include "session/PrintMarks.h"

#include <memory>

class PrintRecorder;
class ServiceDatabase;

class EngineSide
{
public:
    // window: the window's context, whose deployment, folders, code page,
    // activity log and clock the engine shares. status and prompt reach the
    // window from the engine's thread.
    EngineSide(const AppContext &window, StatusLine *status, UserPrompt *prompt);
    ~EngineSide();
    EngineSide(const EngineSide &) = delete;
    EngineSide &operator=(const EngineSide &) = delete;

    AppContext ctx;
    FtpTransferService transfer;
    FtpPrintMarkTransport files;
    PrintMarks marks;
    FetchCycle cycle;

    // The engine's own connections to the service databases; raises
    // DatabaseError when they cannot be opened.
    ServiceDatabase &database();
    PrintRecorder &recorder();

private:
    std::unique_ptr<ServiceDatabase> m_db;
    std::unique_ptr<PrintRecorder> m_recorder;
};
