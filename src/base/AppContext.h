#pragma once
// What every subsystem is handed: the run's state, the deployment defaults,
// the program folder, the code page, the activity log and the seams for the
// person (prompt), the status line and the clock.

#include "base/ActivityLog.h"
#include "base/AnsiCodec.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "base/Deployment.h"
#include "base/StatusLine.h"
#include "base/UserPrompt.h"

#include <QString>

struct AppContext
{
    AppState state;
    Deployment deploy;
    QString programFolder; // folder of the executable, or --home; no trailing separator
    AnsiCodec codec;
    ActivityLog activityLog;
    UserPrompt *prompt = nullptr;
    StatusLine *status = nullptr;
    const Clock *clock = nullptr;

    QDateTime now() const { return clock ? clock->now() : QDateTime::currentDateTime(); }
    void showStatus(const QString &text, bool pg) const
    {
        if (status)
            status->showStatus(text, pg);
    }
};
