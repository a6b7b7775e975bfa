/*
 * Names and titles the dialog and restricts its window hints to a plain title bar.
 */
#include "account/SetUp_Store.h"

#include "app/AppContext.h"

TForm2::TForm2(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(tr("Inställningar"));
    // CustomizeWindowHint turns off the default title bar buttons, so no close button is
    // requested.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}
