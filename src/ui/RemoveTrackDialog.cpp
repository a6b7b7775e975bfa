#include "ui/RemoveTrackDialog.h"

#include "base/AppContext.h"

RemoveTrackDialog::RemoveTrackDialog(AppContext &ctx, Engine *engine, std::function<void()> closeDocument,
                                     QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_engine(engine), m_closeDocument(std::move(closeDocument))
{
    setObjectName(QStringLiteral("DeleteTrack"));
    setWindowTitle(tr("Ta bort Spår"));
}
