#pragma once
// Shows the wait cursor while a database operation runs (when there is a
// graphical application at all).

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

class WaitCursor
{
public:
    WaitCursor() : m_set(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
    {
        if (m_set)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~WaitCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_set;
};
