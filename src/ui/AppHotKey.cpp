#include "ui/AppHotKey.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>

namespace {

// Combination -> holder, for the whole process.
QHash<int, AppHotKey *> &holders()
{
    static QHash<int, AppHotKey *> h;
    return h;
}

} // namespace

AppHotKey::AppHotKey(QKeyCombination key, QObject *parent) : QObject(parent), m_key(key) {}

AppHotKey::~AppHotKey()
{
    if (!m_registered)
        return;
    holders().remove(m_key.toCombined());
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool AppHotKey::registerKey()
{
    if (m_registered)
        return true;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || holders().contains(m_key.toCombined()))
        return false;
    holders().insert(m_key.toCombined(), this);
    app->installEventFilter(this);
    m_registered = true;
    return true;
}

bool AppHotKey::matches(const QEvent *event) const
{
    const auto *ke = static_cast<const QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
    return QKeyCombination(mods, Qt::Key(ke->key())) == m_key;
}

bool AppHotKey::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !matches(event))
        return QObject::eventFilter(watched, event);

    if (type == QEvent::ShortcutOverride) {
        // Claim the key so that no shortcut or menu action of a window takes
        // it; the key press itself then comes here.
        event->accept();
        return true;
    }
    // The key press is consumed in any case, so a line edit never selects
    // all on it; a press while the confirmation of an earlier one is still
    // open, or held down, does not ask again.
    if (!static_cast<QKeyEvent *>(event)->isAutoRepeat() && !m_inHandler) {
        m_inHandler = true;
        emit activated();
        m_inHandler = false;
    }
    return true;
}
