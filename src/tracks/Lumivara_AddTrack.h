/*
 * Declares a dialog whose borrowed context reference must outlive it.
 */
#pragma once

#include <QDialog>

struct AppContext;

class TAddTrack : public QDialog
{
    Q_OBJECT
public:
    TAddTrack(AppContext &ctx, QWidget *parent = nullptr);

protected:
    AppContext &m_ctx;
};
