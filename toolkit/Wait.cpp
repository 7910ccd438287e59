/*
 * Blocks a caller in a nested event loop until finish() is called, the time-out fires or the
 * application ends, and builds the database's waiter on top of that. The waiter uses the loop only
 * on the main thread; other threads poll. An application's end is recorded in one shared flag,
 * which is never cleared.
 */
#include "toolkit/Wait.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

std::atomic<bool> Wait::s_ending{false};

bool Wait::isEnding()
{
    return s_ending.load();
}

void Wait::finish()
{
    m_finished = true;
    m_loop.quit();
}

bool Wait::run(std::chrono::milliseconds timeout)
{
    // Quitting a loop that is not yet running has no effect, so an early finish() is known only by
    // this flag.
    if (m_finished)
        return true;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    if (timeout.count() >= 0) {
        QObject::connect(&timer, &QTimer::timeout, &m_loop, [this, &timedOut] {
            timedOut = true;
            m_loop.quit();
        });
        timer.start(timeout);
    }
    m_loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Neither finished nor timed out: the application is ending (its exit
    // ends every loop, and each new one at once).
    if (!m_finished && !timedOut)
        s_ending.store(true);
    return m_finished;
}

namespace {

bool onMainThread()
{
    // Without an application object the answer is no, and the caller polls.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

class ServerWaiter final : public Waiter
{
public:
    bool waitSocket(qintptr socket, bool forWrite, int timeoutMs) override
    {
        if (!onMainThread())
            return pollSocket(socket, forWrite, timeoutMs);
        // Paint only when the server really keeps us waiting.
        constexpr int kQuietWaitMs = 15;
        // A time-out of 100 ms is split into a 15 ms poll and an 85 ms Wait.
        if (timeoutMs > 0 && pollSocket(socket, forWrite, qMin(timeoutMs, kQuietWaitMs)))
            return true;
        Wait wait;
        // Declared after wait, so it is destroyed first and its handler never outlives the object
        // it refers to.
        QSocketNotifier notifier(socket, forWrite ? QSocketNotifier::Write : QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [&wait] { wait.finish(); });
        return wait.run(std::chrono::milliseconds(qMax(0, timeoutMs - kQuietWaitMs)));
    }

    bool isEnding() const override { return Wait::isEnding(); }

    bool waitFlag(const std::atomic<bool> &done, int timeoutMs) override
    {
        if (!onMainThread())
            return pollFlag(done, timeoutMs);
        if (done.load())
            return true;
        Wait wait;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, &look, [&] {
            if (done.load())
                wait.finish();
        });
        look.start();
        // The last look catches a flag set between the final timer tick and the time-out.
        return wait.run(std::chrono::milliseconds(qMax(0, timeoutMs))) || done.load();
    }
};

} // namespace

Waiter &Wait::serverWaiter()
{
    static ServerWaiter waiter;
    return waiter;
}

void Wait::installServerWaiter()
{
    Waiter::install(&serverWaiter());
}
