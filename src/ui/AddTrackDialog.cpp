#include "ui/AddTrackDialog.h"

#include "base/AppContext.h"

AddTrackDialog::AddTrackDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AddTrack"));
    setWindowTitle(tr("Spår"));
}
