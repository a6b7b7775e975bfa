/*
 * Sets the dialog's object name and translated title, and keeps the context reference.
 */
#include "account/OptDlg_Store.h"

#include "app/AppContext.h"

TOptDlg::TOptDlg(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("OptDlg"));
    setWindowTitle(tr("Inställningar"));
}
