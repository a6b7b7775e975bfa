/*
 * A dialog with a fixed object name and title and no controls.
 */
#include "browse/Lumivara_Memo.h"

#include "app/AppContext.h"

TAddMemo::TAddMemo(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AddMemo"));
    setWindowTitle(tr("Beskrivning PDF"));
}
