#pragma once
// The dialogs' flat buttons: no bevel, but a thin outline so they read as
// buttons, for push buttons set flat and for tool buttons alike.

#include <QString>

class QPushButton;
class QWidget;

namespace FlatButtons {

// The style sheet a dialog sets on itself.
QString styleSheet();

// A flat push button that Enter in an entry field never presses.
QPushButton *create(QWidget *parent, const char *objectName);

} // namespace FlatButtons
