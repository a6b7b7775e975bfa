#pragma once
// The engine: the network and database work of the window (fetch cycles,
// print-mark fetches, the print record, the first activation's downloads)
// runs on a thread of its own, with its own FTP and database connections, so
// the window never waits for a server. The window posts a piece of work and
// gets its value back, on its own thread, by a callback; pieces run one at a
// time in the order posted, never interleaved. Each piece sees a copy of the
// window's state taken when it was posted. The window reaches it through its
// session (StoreSession), which names every piece.
//
// An LmvError raised by a piece ends it and goes to the window's standard
// error box (the handler edge); ProgramEnd ends the program. Cancel reaches
// the running transfer at once, from the window's thread.
//
// A piece that asks the user waits for the window's answer; when the engine
// goes first, the question gets its refusing answer (cancel, No) instead.

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/LmvError.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class FtpTransferService;
class SessionCore;
class PromptRequests;
class EngineWorker;

class Engine : public QObject
{
    Q_OBJECT
public:
    explicit Engine(AppContext &window, QObject *parent = nullptr);
    // Refuses the questions the running piece waits for, cancels it and
    // waits for the thread.
    ~Engine() override;

    // Runs work(side) on the engine's thread; done(value) follows on this
    // object's thread unless the work raised (its error box is shown then),
    // and finally() follows in either case.
    template <typename Work, typename Done>
    void post(Work work, Done done, std::function<void()> finally = {});
    // The same for work without a value.
    template <typename Work> void post(Work work)
    {
        post(
            [work = std::move(work)](SessionCore &side) mutable {
                work(side);
                return true;
            },
            [](bool) {});
    }

    // Stops the running transfer or query (it ends "Aborted"); pieces posted
    // after it run as usual.
    void cancel();
    // Work posted and its value not yet delivered.
    bool busy() const { return m_pending > 0; }

signals:
    void busyChanged(bool busy);
    // Forwarded from the engine's fetch cycle and FTP service.
    void fileFetched(const QString &fileName);
    void fileRemoved(const QString &fileName);
    void transferFailed(const QString &result);
    void downloadProgress(const QString &fileName, int percent);
    void cyclePhase(int phase); // FetchCycle::Phase
    void transferStarted();
    void transferEnded();
    void note(const QString &text);
    // The engine's status line: shown on the window's.
    void statusText(const QString &text, bool busy);

private:
    struct Failure
    {
        QString text;
        bool endProgram = false;
        int code = 0;
    };
    void enqueue(const AppState &state, std::function<void(SessionCore &)> piece);
    void begin();
    void end(const std::optional<Failure> &failure);
    static Failure failureOf(std::exception_ptr error);

    AppContext &m_window;
    QThread m_thread;
    EngineWorker *m_worker = nullptr;
    std::unique_ptr<PromptRequests> m_prompts;             // the questions the engine asks the window
    std::atomic<FtpTransferService *> m_transfer{nullptr}; // the engine's, for cancel
    friend class EngineWorker;
    int m_pending = 0;
    bool m_contextGiven = false; // the engine's session has its copy of the window's context
};

template <typename Work, typename Done> void Engine::post(Work work, Done done, std::function<void()> finally)
{
    begin();
    enqueue(m_window.state, [this, work = std::move(work), done = std::move(done),
                             finally = std::move(finally)](SessionCore &side) mutable {
        using Value = std::decay_t<decltype(work(side))>;
        std::optional<Value> value;
        std::optional<Failure> failure;
        try {
            value.emplace(work(side));
        } catch (...) {
            failure = failureOf(std::current_exception());
        }
        // Dropped by Qt when the engine is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, value = std::move(value), failure, done = std::move(done),
             finally = std::move(finally)]() mutable {
                if (value)
                    done(std::move(*value));
                end(failure);
                if (finally)
                    finally();
            },
            Qt::QueuedConnection);
    });
}
