/*
 * Declares a dialog whose borrowed context reference must outlive it.
 */
#pragma once

#include <QDialog>

struct AppContext;

class TDeleteTrack : public QDialog
{
    Q_OBJECT
public:
    TDeleteTrack(AppContext &ctx, QWidget *parent = nullptr);

protected:
    AppContext &m_ctx;
};
