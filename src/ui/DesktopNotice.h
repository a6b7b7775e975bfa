#pragma once
// A message for the person at the desktop when the window is out of sight:
// the system tray's balloon. A seam, so that tests (and a desktop without a
// tray) see what would be shown.

#include <QString>

class QSystemTrayIcon;
class QWidget;

class DesktopNotice
{
public:
    virtual ~DesktopNotice() = default;
    // False when nothing can be shown (no system tray).
    virtual bool show(const QString &title, const QString &text) = 0;
};

// The system tray's message, with the window's icon; nothing where the
// desktop has no tray.
class TrayNotice : public DesktopNotice
{
public:
    explicit TrayNotice(QWidget *window) : m_window(window) {}
    ~TrayNotice() override;
    bool show(const QString &title, const QString &text) override;

private:
    QWidget *m_window;
    QSystemTrayIcon *m_icon = nullptr;
};
