#pragma once

#include <QtGlobal>

#include <atomic>

// How a call that waits for the database server waits for its socket. data/
// runs no event loop of its own: the program installs the toolkit's waiter,
// which keeps the windows painted while the server works; without one (the
// command-line tool, tests without windows) the wait simply blocks.
class Waiter
{
public:
    Waiter() = default;
    Waiter(const Waiter &) = delete;
    Waiter &operator=(const Waiter &) = delete;
    virtual ~Waiter() = default;

    // Until the socket can be read (forWrite: written) or timeoutMs has
    // passed; false on the time-out. May be called on any thread.
    virtual bool waitSocket(qintptr socket, bool forWrite, int timeoutMs) = 0;
    // Until done is set (by another thread) or timeoutMs has passed; false on
    // the time-out. The blocking one looks every few milliseconds.
    virtual bool waitFlag(const std::atomic<bool> &done, int timeoutMs);
    // The program is ending (SIGTERM, the session's end): nothing more is
    // waited for, and a wait that would start gives up at once.
    virtual bool isEnding() const { return false; }

    // The installed waiter, or the blocking one.
    static Waiter &current();
    // Not owned; it must outlive every wait. nullptr restores the blocking one.
    static void install(Waiter *waiter);

    // The blocking wait (poll), for any thread.
    static bool pollSocket(qintptr socket, bool forWrite, int timeoutMs);
    // The blocking wait for a flag, for any thread.
    static bool pollFlag(const std::atomic<bool> &done, int timeoutMs);
};
