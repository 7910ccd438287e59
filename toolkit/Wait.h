#pragma once

#include "data/Waiter.h"

#include <QEventLoop>
#include <atomic>
#include <chrono>

// The one way the program waits on its main thread for something outside it
// (a server's reply, a network request, work on another thread): the windows
// keep painting and timers and queued calls run, but clicks and keys wait
// until the wait is over, so that no command starts in the middle of another.
class Wait final
{
public:
    Wait() = default;
    Wait(const Wait &) = delete;
    Wait &operator=(const Wait &) = delete;

    // Ends run(); called from what the wait is for (a signal, a queued call).
    // Before run() it makes run() return at once.
    void finish();
    bool isFinished() const { return m_finished; }

    // Until finish() or the time-out; true when finished. A negative timeout
    // waits for finish() alone.
    bool run(std::chrono::milliseconds timeout);
    // Whether a wait was ended by the application's end: whatever waited
    // then gives up rather than wait again.
    static bool isEnding();

    // The database server's waiter: on the main thread a short blocking poll
    // (a reply that streams in needs no event loop between its packets), then
    // a Wait on the socket; on any other thread the blocking poll. A flag set
    // by a worker thread is looked at every few milliseconds from a Wait.
    static Waiter &serverWaiter();
    // Makes serverWaiter() the one data/ uses (the application at start-up).
    static void installServerWaiter();

private:
    QEventLoop m_loop;
    bool m_finished = false;
    static std::atomic<bool> s_ending;
};
