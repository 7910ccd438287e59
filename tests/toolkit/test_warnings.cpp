/*
 * Runs a separate probe program once per table row and checks whether a warning there fails the
 * run. Each row names a probe function and a platform; the test starts the probe with them and
 * judges it by exit code and printed output. The child process keeps the expected failures out of
 * this test's own result.
 */
#include "TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

// What every test's init() and the test mains make of a warning: run on a
// probe, one function at a time.
class TestWarnings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }

    void warning_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QString>("reported");
        // A row with passes set to true leaves the last column empty, because that text is looked
        // up only in a failing run.
        QTest::newRow("undeclared") << "undeclared"
                                    << "offscreen" << false << "Проба: предупреждение";
        QTest::newRow("declared") << "declared"
                                  << "offscreen" << true << "";
        QTest::newRow("from another thread") << "fromAnotherThread"
                                             << "offscreen" << false << "Проба: из другого потока";
        QTest::newRow("offscreen platform's notice") << "platformNotice"
                                                     << "offscreen" << true << "";
        // Same probe function as the row above, so only the platform can turn the pass into a
        // failure.
        QTest::newRow("the same on another platform") << "platformNotice"
                                                      << "xcb" << false << "This plugin does not support raise()";
        QTest::newRow("kept out by name") << "keptOut"
                                          << "offscreen" << true << "";
        QTest::newRow("only what is kept out") << "keptOutThenAnother"
                                               << "offscreen" << false << "Проба: другое";
        QTest::newRow("debug and info pass") << "debugAndInfo"
                                             << "offscreen" << true << "";
    }
    void warning()
    {
        QFETCH(QString, function);
        QFETCH(QString, platform);
        QFETCH(bool, passes);
        QFETCH(QString, reported);
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Replaces any inherited value; the rest of the environment reaches the probe unchanged.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/toolkit_probe_warnings"), {function});
        QVERIFY2(probe.waitForFinished(120000), qPrintable(probe.errorString()));
        const QString output = QString::fromUtf8(probe.readAll());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        // For "undeclared" a non-zero code makes the left side false, which equals passes.
        QVERIFY2((probe.exitCode() == 0) == passes, qPrintable(output));
        // Shows that the requested function was really reached, so an exit code of 0 alone is not
        // enough.
        QVERIFY2(output.contains(QStringLiteral("ProbeWarnings::") + function), qPrintable(output));
        if (!passes) {
            // A non-zero code could have another cause, so the failure must be put down to a
            // warning in this function.
            QVERIFY2(output.contains(QStringLiteral("FAIL!  : ProbeWarnings::") + function +
                                     QStringLiteral("() Received a warning that resulted in a failure:")),
                     qPrintable(output));
            QVERIFY2(output.contains(reported), qPrintable(output));
        }
    }
};

SDOBNICA_CORE_TEST_MAIN(TestWarnings)
#include "test_warnings.moc"
