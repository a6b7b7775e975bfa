/*
 * Gives a bare dialog its name and title and stores the context.
 */
#include "tracks/Lumivara_AddTrack.h"

#include "app/AppContext.h"

TAddTrack::TAddTrack(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("AddTrack"));
    setWindowTitle(tr("Spår"));
}
