#include "ui/Application.h"

#include <QApplication>

namespace Application {

void setUp()
{
    QApplication::setApplicationName(QStringLiteral("LMV Publish Admin"));
    // No display name: the platform would append it to every window title.
    QApplication::setApplicationDisplayName(QString());
    QApplication::setQuitOnLastWindowClosed(true);
}

} // namespace Application
