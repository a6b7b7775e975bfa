#pragma once
// A control's name and description for assistive technology, set where the
// control gets its other captions, so that they follow a switch of language.

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>

inline void setAccessibleText(QWidget *control, const QString &name, const QString &description = QString())
{
    control->setAccessibleName(name.trimmed());
    control->setAccessibleDescription(description);
    // A combo box's list and editor are reached on their own.
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        combo->view()->setAccessibleName(name.trimmed());
        if (QLineEdit *editor = combo->lineEdit())
            editor->setAccessibleName(name.trimmed());
    }
}
