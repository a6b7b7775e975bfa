/*
 * Maps each task result to its fixed English name.
 */
#include "ftp/FtpReportTypes.h"

QString taskResultName(TaskResult result)
{
    switch (result) {
    case TaskResNone:
        return QStringLiteral("No Result");
    case TaskResOKNew:
        return QStringLiteral("OK New");
    case TaskResOKNone:
        return QStringLiteral("OK None");
    case TaskResFail:
        return QStringLiteral("Failed");
    case TaskResAbort:
        return QStringLiteral("Aborted");
    case TaskRunning:
        return QStringLiteral("Running");
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it reads the same
    // as TaskResNone.
    return QStringLiteral("No Result");
}
