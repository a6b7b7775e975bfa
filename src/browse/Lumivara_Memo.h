/*
 * Dialog type keeping the context by reference; it must outlive the dialog.
 */
#pragma once

#include <QDialog>

struct AppContext;

class TAddMemo : public QDialog
{
    Q_OBJECT
public:
    TAddMemo(AppContext &ctx, QWidget *parent = nullptr);

protected:
    AppContext &m_ctx;
};
