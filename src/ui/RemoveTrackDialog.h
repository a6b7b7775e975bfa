#pragma once

#include <QDialog>
#include <functional>

struct AppContext;
class Engine;

class RemoveTrackDialog : public QDialog
{
    Q_OBJECT
public:
    // engine: where the upload, the size check and the delete run;
    // closeDocument: gives the main window's viewer an empty document.
    RemoveTrackDialog(AppContext &ctx, Engine *engine, std::function<void()> closeDocument,
                      QWidget *parent = nullptr);

protected:
    AppContext &m_ctx;
    Engine *m_engine = nullptr;
    std::function<void()> m_closeDocument;
};
