// Run by test_warnings, one function at a time: how a test meets a warning.
#include "TestSupport.h"

#include <QThread>

class ProbeWarnings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Set again before each test function, because Qt Test drops the pattern when a function ends.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }

    void undeclared() { qWarning("Проба: предупреждение"); }
    void declared()
    {
        // Has to come before the warning and match its whole text; one call covers one message.
        QTest::ignoreMessage(QtWarningMsg, "Проба: предупреждение");
        qWarning("Проба: предупреждение");
    }
    void fromAnotherThread()
    {
        QThread *thread = QThread::create([] { qWarning("Проба: из другого потока"); });
        thread->start();
        // Waiting keeps the warning inside this test function's run, and the thread must have
        // finished before it is deleted.
        thread->wait();
        delete thread;
    }
    void platformNotice() { qWarning("This plugin does not support raise()"); }
    void keptOut()
    {
        TestSupport::keepOut(QRegularExpression(QStringLiteral("^Проба: шум ")));
        qWarning("Проба: шум машины");
    }
    void keptOutThenAnother()
    {
        TestSupport::keepOut(QRegularExpression(QStringLiteral("^Проба: шум ")));
        qWarning("Проба: шум машины");
        // Lacks the "шум " that the pattern requires after the prefix, so this one still reaches
        // failOnWarning.
        qWarning("Проба: другое");
    }
    void debugAndInfo()
    {
        qDebug("Проба: отладка");
        qInfo("Проба: сведения");
    }
};

SDOBNICA_CORE_TEST_MAIN(ProbeWarnings)
#include "probe_warnings.moc"
