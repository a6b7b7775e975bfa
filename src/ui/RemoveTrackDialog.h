#pragma once

#include <QDialog>

struct AppContext;

class RemoveTrackDialog : public QDialog
{
    Q_OBJECT
public:
    RemoveTrackDialog(AppContext &ctx, QWidget *parent = nullptr);

protected:
    AppContext &m_ctx;
};
