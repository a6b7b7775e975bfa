#include "session/Engine.h"

#include "base/StatusLine.h"
#include "base/UserPrompt.h"
#include "db/DatabaseError.h"
#include "session/EngineSide.h"

#include <QMetaObject>

namespace {

// The engine's status line: shown on the window's, in the order written.
class ForwardedStatus : public StatusLine
{
public:
    explicit ForwardedStatus(Engine *engine) : m_engine(engine) {}
    bool showStatus(const QString &text, bool busy) override
    {
        emit m_engine->statusText(text, busy);
        return true;
    }

private:
    Engine *m_engine;
};

// Questions asked in the middle of a piece: the window asks them, the piece
// waits for the answer.
class ForwardedPrompt : public UserPrompt
{
public:
    ForwardedPrompt(Engine *engine, UserPrompt *window) : m_engine(engine), m_window(window) {}
    void message(const QString &text) override
    {
        call([&] { m_window->message(text); });
    }
    void warning(const QString &text) override
    {
        call([&] { m_window->warning(text); });
    }
    void error(const QString &text) override
    {
        call([&] { m_window->error(text); });
    }
    bool confirm(const QString &text, bool defaultYes) override
    {
        bool yes = defaultYes;
        call([&] { yes = m_window->confirm(text, defaultYes); });
        return yes;
    }
    bool confirmWarning(const QString &text, bool defaultYes) override
    {
        bool yes = defaultYes;
        call([&] { yes = m_window->confirmWarning(text, defaultYes); });
        return yes;
    }
    bool input(const QString &caption, const QString &prompt, bool password, QString &value) override
    {
        bool ok = false;
        call([&] { ok = m_window->input(caption, prompt, password, value); });
        return ok;
    }
    void openUrl(const QString &url) override
    {
        call([&] { m_window->openUrl(url); });
    }
    bool canAsk() const override { return m_window && m_window->canAsk(); }

private:
    template <typename F> void call(F f)
    {
        if (m_window)
            QMetaObject::invokeMethod(m_engine, f, Qt::BlockingQueuedConnection);
    }
    Engine *m_engine;
    UserPrompt *m_window;
};

} // namespace

// Lives on the engine's thread and runs the pieces there.
class EngineWorker : public QObject
{
public:
    EngineWorker(Engine *engine, const AppContext &window)
        : m_engine(engine), m_window(window), m_status(engine), m_prompt(engine, window.prompt)
    {
    }

    void run(const AppState &state, const std::function<void(EngineSide &)> &piece)
    {
        if (!m_side)
            create();
        m_side->ctx.state = state;
        // A cancel ends the work it reached; a request made later starts
        // afresh, whatever the window's copy of the flag still says.
        m_side->ctx.state.cancelRequested = false;
        piece(*m_side);
    }

    void destroySide() { m_side.reset(); }

private:
    void create()
    {
        m_side = std::make_unique<EngineSide>(m_window, &m_status, &m_prompt);
        FtpTransferService &t = m_side->transfer;
        FetchCycle &c = m_side->cycle;
        m_engine->m_transfer = &t;
        QObject::connect(&c, &FetchCycle::fileFetched, m_engine, &Engine::fileFetched);
        QObject::connect(&c, &FetchCycle::fileRemoved, m_engine, &Engine::fileRemoved);
        QObject::connect(&c, &FetchCycle::transferFailed, m_engine, &Engine::transferFailed);
        QObject::connect(&c, &FetchCycle::downloadProgress, m_engine, &Engine::downloadProgress);
        QObject::connect(&c, &FetchCycle::phaseChanged, m_engine, &Engine::cyclePhase);
        QObject::connect(&t, &FtpTransferService::transferStarted, m_engine, &Engine::transferStarted);
        QObject::connect(&t, &FtpTransferService::transferFinished, m_engine, &Engine::transferEnded);
        QObject::connect(&t, &FtpTransferService::logText, m_engine, &Engine::note);
    }

    Engine *m_engine;
    const AppContext &m_window;
    ForwardedStatus m_status;
    ForwardedPrompt m_prompt;
    std::unique_ptr<EngineSide> m_side;
};

Engine::Engine(AppContext &window, QObject *parent) : QObject(parent), m_window(window)
{
    m_thread.setObjectName(QStringLiteral("lumivara-engine"));
    m_worker = new EngineWorker(this, window);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

Engine::~Engine()
{
    // The piece running now ends at its next wait, and so do the transfers
    // it would still start: nothing keeps the window from closing.
    if (FtpTransferService *t = m_transfer.load())
        t->close();
    // The engine's objects go with its thread; the piece running now ends
    // with the cancel, the ones still queued are dropped.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->destroySide(); }, Qt::QueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void Engine::cancel()
{
    if (FtpTransferService *t = m_transfer.load())
        t->cancel();
}

void Engine::enqueue(const AppState &state, std::function<void(EngineSide &)> piece)
{
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, state, piece = std::move(piece)] { w->run(state, piece); },
        Qt::QueuedConnection);
}

void Engine::begin()
{
    if (m_pending++ == 0)
        emit busyChanged(true);
}

void Engine::end(const std::optional<Failure> &failure)
{
    if (failure) {
        if (failure->endProgram) {
            HandlerGuard::requestEnd(failure->code);
        } else if (!HandlerGuard::ending()) {
            qCWarning(lcHandler, "%s", qPrintable(failure->text));
            if (m_window.prompt)
                m_window.prompt->error(failure->text);
        }
    }
    if (--m_pending == 0)
        emit busyChanged(false);
}

Engine::Failure Engine::failureOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ProgramEnd &e) {
        return {QString(), true, e.code()};
    } catch (const LmvError &e) {
        return {e.text(), false, 0};
    } catch (const std::exception &e) {
        return {QString::fromLocal8Bit(e.what()), false, 0};
    }
}
