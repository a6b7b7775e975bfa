#pragma once

#include <QDialog>

struct AppContext;

class AddTrackDialog : public QDialog
{
    Q_OBJECT
public:
    AddTrackDialog(AppContext &ctx, QWidget *parent = nullptr);

protected:
    AppContext &m_ctx;
};
