#pragma once
// What the transfer client reports: the task results with the names the log
// shows, the report levels in their order, and the progress record handed to
// the extended report handler.

#include <QMetaType>
#include <QString>
#include <cstdint>

enum TaskResult { TaskResNone, TaskResOKNew, TaskResOKNone, TaskResFail, TaskResAbort, TaskRunning };

// "No Result", "OK New", "OK None", "Failed", "Aborted", "Running".
QString taskResultName(TaskResult result);

enum LogLevel { LogLevelInfo, LogLevelFile, LogLevelProg, LogLevelDiag, LogLevelDelimFile, LogLevelDelimTot };

struct TCopyProgress
{
    ::LogLevel LogLevel = LogLevelInfo; // qualified: the member takes the type's name
    QString Info;
    QString CurSrcName;
    QString CurTarName;
    int64_t CurFileBytes = 0;
    int CurDonePercent = 0;
    int64_t CurEstimateTicks = 0; // milliseconds
    int64_t CurDoneTicks = 0;
    int TotProcFiles = 0;
    int TotDoneNr = 0;
    int64_t TotProcBytes = 0;
    int SessDonePercent = 0;
    int64_t SessEstimateTicks = 0;
    int64_t SessDoneTicks = 0;
    int64_t SessAvSpeed = 0; // bytes per second
};

Q_DECLARE_METATYPE(TCopyProgress)
