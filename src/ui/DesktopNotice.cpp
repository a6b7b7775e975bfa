/*
 * Shows a tray balloon through an icon that is made at the first message and then reused until the
 * notice is destroyed.
 */
#include "ui/DesktopNotice.h"

#include <QSystemTrayIcon>
#include <QWidget>

TrayNotice::~TrayNotice()
{
    // Still null when no message was ever shown, which delete accepts.
    delete m_icon;
}

bool TrayNotice::show(const QString &title, const QString &text)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable() || !QSystemTrayIcon::supportsMessages())
        return false;
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(m_window ? m_window->windowIcon() : QIcon());
        m_icon->setToolTip(title);
    }
    m_icon->show();
    m_icon->showMessage(title, text, QSystemTrayIcon::Information);
    return true;
}
