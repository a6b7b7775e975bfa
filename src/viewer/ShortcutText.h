#pragma once
// A control's tool tip with the keys that do the same: "Förstora (Ctrl++)".

#include <QAction>
#include <QKeySequence>
#include <QString>

inline QString withShortcut(const QString &text, const QKeySequence &keys)
{
    return keys.isEmpty() ? text
                          : QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

inline QString withShortcut(const QString &text, const QAction *action)
{
    return withShortcut(text, action->shortcut());
}
