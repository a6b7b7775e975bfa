/*
 * Gives a bare dialog its name and title and stores the context.
 */
#include "tracks/Lumivara_DelTrack.h"

#include "app/AppContext.h"

TDeleteTrack::TDeleteTrack(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("DeleteTrack"));
    setWindowTitle(tr("Ta bort Spår"));
}
