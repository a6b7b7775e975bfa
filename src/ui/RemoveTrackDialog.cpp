#include "ui/RemoveTrackDialog.h"

#include "base/AppContext.h"

RemoveTrackDialog::RemoveTrackDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("DeleteTrack"));
    setWindowTitle(tr("Ta bort Spår"));
}
