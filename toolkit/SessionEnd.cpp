/*
 * Turns SIGTERM and SIGHUP into endRequested on Unix; elsewhere the object does nothing. The
 * handler writes to one end of a socket pair, a notifier on the other end wakes the event loop,
 * and readSignal emits. The pair is global, since a signal handler has no object to reach it
 * through.
 */
#include "toolkit/SessionEnd.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previousTerm;
struct sigaction g_previousHup;

extern "C" void onEndSignal(int signal)
{
    const int saved = errno; // the interrupted code may be looking at it
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace
#endif

SessionEnd::SessionEnd(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    // A second instance returns here without a notifier, so its destructor leaves the first one's
    // handlers alone.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &g_previousTerm);
    ::sigaction(SIGHUP, &action, &g_previousHup);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEnd::readSignal);
#endif
}

SessionEnd::~SessionEnd()
{
#ifdef Q_OS_UNIX
    if (!m_notifier)
        return;
    ::sigaction(SIGTERM, &g_previousTerm, nullptr);
    ::sigaction(SIGHUP, &g_previousHup, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
#endif
}

void SessionEnd::readSignal()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    bool any = false;
    // The non-blocking socket ends the loop once it is empty; several waiting signals give one
    // endRequested.
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        Q_EMIT endRequested();
#endif
}
