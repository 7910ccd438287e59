#pragma once

#include <QObject>

class QSocketNotifier;

// The ways the system ends the program from outside, as one signal on the
// user-interface thread, emitted between events (never inside a handler, so a
// record being posted is posted first):
// - on POSIX systems SIGTERM (shut-down, log-out, "kill") and SIGHUP (the
//   session or terminal went away). The signal handler only writes a byte to
//   a pipe; the rest runs from the event loop.
// The session manager's own end of session reaches the application as a
// request to quit (X11's "die", Windows' WM_ENDSESSION), after which Qt emits
// QCoreApplication::aboutToQuit; callers clean up there as well.
class SessionEnd : public QObject
{
    Q_OBJECT
public:
    // One instance at a time; it owns the process's handlers for its lifetime.
    explicit SessionEnd(QObject *parent = nullptr);
    ~SessionEnd() override;

    // Whether the handlers are in place (false where the system has none).

Q_SIGNALS:
    void endRequested();

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};
