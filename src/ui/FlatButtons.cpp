/*
 * Supplies the look of the flat buttons and a maker for them; the borders and colours appear only
 * where the style sheet is set on a parent dialog.
 */
#include "ui/FlatButtons.h"

#include <QPushButton>

namespace FlatButtons {

QString styleSheet()
{
    return QStringLiteral(
        "QPushButton:flat, QToolButton { border: 1px solid palette(mid); border-radius: 3px;"
        " padding: 4px 12px; background: transparent; }"
        "QPushButton:flat:hover, QToolButton:hover { background: palette(light); }"
        "QPushButton:flat:pressed, QToolButton:pressed { background: palette(midlight); }"
        "QPushButton:flat:disabled, QToolButton:disabled { color: palette(mid); }");
}

QPushButton *create(QWidget *parent, const char *objectName)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(objectName));
    // Needed for the style sheet too: its push button rules match only :flat.
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace FlatButtons
