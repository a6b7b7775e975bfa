#pragma once

#include <QDialog>

struct AppContext;
class Engine;
class Verification;

class AddTrackDialog : public QDialog
{
    Q_OBJECT
public:
    // verification: the window's customer and store checks; engine: where
    // the upload and the downloads run.
    AddTrackDialog(AppContext &ctx, Verification *verification, Engine *engine, QWidget *parent = nullptr);

protected:
    AppContext &m_ctx;
    Verification *m_verification = nullptr;
    Engine *m_engine = nullptr;
};
