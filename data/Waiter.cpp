/*
 * Hands out the waiter that install() stored in an atomic pointer, or a static blocking one while
 * that pointer is null; the blocking one waits through pollSocket(), and the default flag wait is
 * pollFlag().
 */
#include "data/Waiter.h"

#include <QDeadlineTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace {

class BlockingWaiter final : public Waiter
{
public:
    bool waitSocket(qintptr socket, bool forWrite, int timeoutMs) override
    {
        return pollSocket(socket, forWrite, timeoutMs);
    }
};

BlockingWaiter g_blocking;
std::atomic<Waiter *> g_installed{nullptr};

} // namespace

Waiter &Waiter::current()
{
    Waiter *w = g_installed.load();
    return w ? *w : g_blocking;
}

void Waiter::install(Waiter *waiter)
{
    g_installed.store(waiter);
}

bool Waiter::pollSocket(qintptr socket, bool forWrite, int timeoutMs)
{
#ifdef Q_OS_WIN
    WSAPOLLFD p{};
    p.fd = static_cast<SOCKET>(socket);
    p.events = forWrite ? POLLWRNORM : POLLRDNORM;
    // An error counts as ready too: only 0, the time-out, gives false.
    return WSAPoll(&p, 1, timeoutMs) != 0;
#else
    pollfd p{};
    p.fd = static_cast<int>(socket);
    p.events = forWrite ? POLLOUT : POLLIN;
    int rc;
    do {
        rc = poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc != 0;
#endif
}

bool Waiter::waitFlag(const std::atomic<bool> &done, int timeoutMs)
{
    return pollFlag(done, timeoutMs);
}

bool Waiter::pollFlag(const std::atomic<bool> &done, int timeoutMs)
{
    // A negative timeoutMs becomes 0, a single look at the flag, since QDeadlineTimer takes -1 as
    // no limit.
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    while (!done.load()) {
        if (deadline.hasExpired())
            return false;
        // With 2 ms left this sleeps 3, so the next look finds the deadline expired.
        std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(5, deadline.remainingTime() + 1)));
    }
    return true;
}
