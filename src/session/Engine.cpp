#include "session/Engine.h"

#include "base/StatusLine.h"
#include "base/UserPrompt.h"
#include "db/DatabaseError.h"
#include "ftp/FtpTransferService.h"
#include "session/FetchCycle.h"
#include "session/SessionCore.h"

#include <QMetaObject>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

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

} // namespace

// Questions asked in the middle of a piece: the window answers them, the
// piece waits for the answer. They are requests and answers, never a blocking
// call into the window: when the engine shuts down, every question still
// waiting gets the refusing answer (cancel, No), and one asked after that
// gets it at once, so a window that goes while a question waits never holds
// the engine's thread.
class PromptRequests
{
public:
    class Request
    {
    public:
        // False when the question was answered already (by the shutdown).
        bool answer(std::function<void()> store)
        {
            std::lock_guard lock(m_mutex);
            if (m_settled)
                return false;
            store();
            m_answered = m_settled = true;
            m_cond.notify_all();
            return true;
        }
        bool settled() const
        {
            std::lock_guard lock(m_mutex);
            return m_settled;
        }

    private:
        friend class PromptRequests;
        mutable std::mutex m_mutex;
        std::condition_variable m_cond;
        bool m_settled = false;
        bool m_answered = false; // by the window, not the shutdown
    };

    // Waits until the window answers the request or the engine shuts down;
    // true when the window answered.
    bool wait(const std::shared_ptr<Request> &request)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return false;
            m_waiting.push_back(request);
        }
        bool answered;
        {
            std::unique_lock lock(request->m_mutex);
            request->m_cond.wait(lock, [&] { return request->m_settled; });
            answered = request->m_answered;
        }
        std::lock_guard lock(m_mutex);
        m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), request), m_waiting.end());
        return answered;
    }

    // Refuses every question waiting and every one asked later.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        for (const std::shared_ptr<Request> &r : m_waiting) {
            std::lock_guard requestLock(r->m_mutex);
            r->m_settled = true;
            r->m_cond.notify_all();
        }
    }

private:
    std::mutex m_mutex;
    bool m_closed = false;
    std::vector<std::shared_ptr<Request>> m_waiting;
};

namespace {

class ForwardedPrompt : public UserPrompt
{
public:
    ForwardedPrompt(Engine *engine, UserPrompt *window, PromptRequests *requests)
        : m_engine(engine), m_window(window), m_requests(requests)
    {
    }
    void message(const QString &text) override
    {
        ask<bool>(false, [text](UserPrompt &w) {
            w.message(text);
            return true;
        });
    }
    void warning(const QString &text) override
    {
        ask<bool>(false, [text](UserPrompt &w) {
            w.warning(text);
            return true;
        });
    }
    void error(const QString &text) override
    {
        ask<bool>(false, [text](UserPrompt &w) {
            w.error(text);
            return true;
        });
    }
    bool confirm(const QString &text, bool defaultYes) override
    {
        return ask<bool>(false, [=](UserPrompt &w) { return w.confirm(text, defaultYes); });
    }
    bool confirmWarning(const QString &text, bool defaultYes) override
    {
        return ask<bool>(false, [=](UserPrompt &w) { return w.confirmWarning(text, defaultYes); });
    }
    bool input(const QString &caption, const QString &prompt, bool password, QString &value) override
    {
        using Entry = std::optional<QString>;
        const Entry entry = ask<Entry>(std::nullopt, [=](UserPrompt &w) -> Entry {
            QString v = value;
            if (!w.input(caption, prompt, password, v))
                return std::nullopt;
            return v;
        });
        if (!entry)
            return false;
        value = *entry;
        return true;
    }
    void openUrl(const QString &url) override
    {
        ask<bool>(false, [url](UserPrompt &w) {
            w.openUrl(url);
            return true;
        });
    }
    bool canAsk() const override { return m_window && m_window->canAsk(); }

private:
    // Asks the window on its thread and waits for the answer; refusal when
    // the engine shuts down first.
    template <typename Answer, typename Question> Answer ask(Answer refusal, Question question)
    {
        if (!m_window)
            return refusal;
        auto request = std::make_shared<PromptRequests::Request>();
        auto answer = std::make_shared<Answer>(refusal);
        // Dropped by Qt when the engine is gone before the window gets to it.
        QMetaObject::invokeMethod(
            m_engine,
            [request, answer, window = m_window, question = std::move(question)] {
                if (request->settled())
                    return; // the engine shut down: nobody waits for it
                Answer a = question(*window);
                request->answer([&] { *answer = std::move(a); });
            },
            Qt::QueuedConnection);
        if (!m_requests->wait(request))
            return refusal;
        return *answer;
    }

    Engine *m_engine;
    UserPrompt *m_window;
    PromptRequests *m_requests;
};

} // namespace

// Lives on the engine's thread and runs the pieces there.
class EngineWorker : public QObject
{
public:
    EngineWorker(Engine *engine, const AppContext &window, PromptRequests *requests)
        : m_engine(engine), m_status(engine), m_prompt(engine, window.prompt, requests)
    {
    }

    // window: a copy of the window's context taken on the window's thread
    // when the first piece was posted; the engine's thread never reads the
    // window's own.
    void run(const std::shared_ptr<const AppContext> &window, const AppState &state,
             const std::function<void(SessionCore &)> &piece)
    {
        if (!m_side)
            create(*window);
        m_side->ctx.state = state;
        piece(*m_side);
    }

    void destroySide() { m_side.reset(); }

private:
    void create(const AppContext &window)
    {
        m_side = std::make_unique<SessionCore>(window, &m_status, &m_prompt);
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
    ForwardedStatus m_status;
    ForwardedPrompt m_prompt;
    std::unique_ptr<SessionCore> m_side;
};

Engine::Engine(AppContext &window, QObject *parent) : QObject(parent), m_window(window)
{
    m_thread.setObjectName(QStringLiteral("lumivara-engine"));
    m_prompts = std::make_unique<PromptRequests>();
    m_worker = new EngineWorker(this, window, m_prompts.get());
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

Engine::~Engine()
{
    // A question waiting for the window gets its refusing answer: the window
    // that would answer it is going.
    m_prompts->close();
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

void Engine::enqueue(const AppState &state, std::function<void(SessionCore &)> piece)
{
    // The whole context once, for the engine's session; then the state with each piece.
    std::shared_ptr<const AppContext> window;
    if (!m_contextGiven) {
        window = std::make_shared<const AppContext>(m_window);
        m_contextGiven = true;
    }
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, window, state, piece = std::move(piece)] { w->run(window, state, piece); },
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
