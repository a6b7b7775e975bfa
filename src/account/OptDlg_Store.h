/*
 * Declares a dialog base that holds the context by reference, so the context must outlive it.
 */
#pragma once
// TOptDlg, the settings overview.

#include <QDialog>

struct AppContext;

class TOptDlg : public QDialog
{
    Q_OBJECT
public:
    TOptDlg(AppContext &ctx, QWidget *parent = nullptr);

protected:
    AppContext &m_ctx;
};
