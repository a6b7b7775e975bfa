#include "ui/AddTrackDialog.h"

#include "base/AppContext.h"

AddTrackDialog::AddTrackDialog(AppContext &ctx, Verification *verification, Engine *engine, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_verification(verification), m_engine(engine)
{
    setObjectName(QStringLiteral("AddTrack"));
    setWindowTitle(tr("Spår"));
}
