#include "GuiTestSupport.h"

#include "data/Waiter.h"
#include "toolkit/Wait.h"

#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Two connected sockets: what one end writes, the other can read.
struct SocketPair
{
    int fds[2] = {-1, -1};
    SocketPair() { QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0); }
    ~SocketPair()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    void send() const { QCOMPARE(::write(fds[1], "x", 1), ssize_t(1)); }
};

struct InputCounter : QWidget
{
    bool waiting = false;
    int presses = 0;
    int pressesWhileWaiting = 0;
    int paintsWhileWaiting = 0;
    void mousePressEvent(QMouseEvent *) override
    {
        ++presses;
        if (waiting)
            ++pressesWhileWaiting;
    }
    void paintEvent(QPaintEvent *) override
    {
        if (waiting)
            ++paintsWhileWaiting;
    }
};

} // namespace

class TestWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void endsWhenFinishedFromAQueuedCall();
    void endsOnItsTimeOut();
    void finishedBeforeItRunsDoesNotWait();
    void paintsAndTakesNoUserInput();
    void serverWaiterSeesTheSocket_data();
    void serverWaiterSeesTheSocket();
    void serverWaiterBlocksOffTheMainThread();
    void theInstalledWaiterIsTheOneDataUses();

private:
    InputCounter *m_widget = nullptr;
};

void TestWait::init()
{
    QTest::failOnWarning(TestSupport::anyWarning());
    m_widget = new InputCounter;
    m_widget->resize(50, 50);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget));
    QCoreApplication::processEvents();
}

void TestWait::cleanup()
{
    delete m_widget;
    m_widget = nullptr;
    Wait::installServerWaiter(); // as the test main left it
}

void TestWait::endsWhenFinishedFromAQueuedCall()
{
    Wait wait;
    QMetaObject::invokeMethod(
        m_widget, [&wait] { wait.finish(); }, Qt::QueuedConnection);
    QVERIFY(!wait.isFinished());
    QVERIFY(wait.run(60s));
    QVERIFY(wait.isFinished());
}

void TestWait::endsOnItsTimeOut()
{
    Wait wait;
    bool timerRan = false;
    QTimer::singleShot(0, m_widget, [&timerRan] { timerRan = true; });
    QVERIFY(!wait.run(50ms));
    QVERIFY(!wait.isFinished());
    QVERIFY2(timerRan, "timers run while it waits");
}

void TestWait::finishedBeforeItRunsDoesNotWait()
{
    Wait wait;
    bool queuedRan = false;
    QMetaObject::invokeMethod(
        m_widget, [&queuedRan] { queuedRan = true; }, Qt::QueuedConnection);
    wait.finish();
    QVERIFY(wait.run(-1ms)); // would wait for ever if it entered its loop
    QVERIFY2(!queuedRan, "no event loop was entered");
    QCoreApplication::processEvents();
    QVERIFY(queuedRan);
}

// A click queued as the window system delivers it, before the wait starts:
// a wait that took user input would take it at its first turn.
void TestWait::paintsAndTakesNoUserInput()
{
    const QPointF local(10, 10);
    const QPointF global = m_widget->mapToGlobal(local);
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleMouseEvent<Async>(m_widget->windowHandle(), local, global, Qt::LeftButton,
                                                    Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(m_widget->windowHandle(), local, global, Qt::NoButton,
                                                    Qt::LeftButton, QEvent::MouseButtonRelease);
    Wait wait;
    m_widget->update();
    QTimer::singleShot(100ms, m_widget, [&wait] { wait.finish(); });
    m_widget->waiting = true;
    QVERIFY(wait.run(60s));
    m_widget->waiting = false;
    QCOMPARE(m_widget->pressesWhileWaiting, 0);
    QVERIFY2(m_widget->paintsWhileWaiting > 0, "the window repaints while it waits");
    // Not lost: it arrives once the wait is over.
    QTRY_COMPARE(m_widget->presses, 1);
}

void TestWait::serverWaiterSeesTheSocket_data()
{
    QTest::addColumn<bool>("sendLater");
    QTest::addColumn<bool>("ready");
    QTest::newRow("data arrives while it waits") << true << true;
    QTest::newRow("nothing arrives") << false << false;
}

void TestWait::serverWaiterSeesTheSocket()
{
    QFETCH(bool, sendLater);
    QFETCH(bool, ready);
    SocketPair pair;
    bool timerRan = false;
    // Later than the short blocking poll, so the data comes during the loop.
    QTimer::singleShot(60ms, m_widget, [&] {
        timerRan = true;
        if (sendLater)
            pair.send();
    });
    const bool seen = Wait::serverWaiter().waitSocket(pair.fds[0], false, sendLater ? 60000 : 300);
    QCOMPARE(seen, ready);
    QVERIFY2(timerRan, "the main thread's timers run while it waits");
    // Writing is possible at once.
    QVERIFY(Wait::serverWaiter().waitSocket(pair.fds[0], true, 60000));
}

// On a worker thread there is no event loop to run: the wait is a plain poll,
// and the main thread's timers do not run inside it.
void TestWait::serverWaiterBlocksOffTheMainThread()
{
    SocketPair pair;
    bool ready = true;
    bool readyLater = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        ready = Wait::serverWaiter().waitSocket(pair.fds[0], false, 50);
        pair.send();
        readyLater = Wait::serverWaiter().waitSocket(pair.fds[0], false, 60000);
    }));
    worker->start();
    QVERIFY(worker->wait(60000));
    QVERIFY(!ready);
    QVERIFY(readyLater);
}

void TestWait::theInstalledWaiterIsTheOneDataUses()
{
    QCOMPARE(&Waiter::current(), &Wait::serverWaiter());
    Waiter::install(nullptr);
    QVERIFY(&Waiter::current() != &Wait::serverWaiter());
    // The blocking one still waits correctly, with no loop of its own.
    SocketPair pair;
    QVERIFY(!Waiter::current().waitSocket(pair.fds[0], false, 20));
    pair.send();
    QVERIFY(Waiter::current().waitSocket(pair.fds[0], false, 60000));
}

SDOBNICA_TEST_MAIN(TestWait)
#include "test_wait.moc"
