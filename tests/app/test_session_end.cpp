#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "catalogue/Unit5.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "signin/ExitSequence.h"
#include "signin/Unit2.h"
#include "toolkit/Command.h"
#include "toolkit/SessionEnd.h"

#include <QFile>
#include <QTimer>

#include <csignal>

// The system ending the program from outside runs the exit sequence, and only
// between events: a record being posted when the signal comes is posted.
class SessionEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void endsLikeTheExitCommands_data()
    {
        QTest::addColumn<int>("signal"); // 0: the session manager's quit instead
#ifdef Q_OS_UNIX
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
#endif
        QTest::newRow("session manager") << 0;
    }
    void endsLikeTheExitCommands()
    {
        QFETCH(int, signal);
        AppFixture app;
        QVERIFY(app.started());
        SessionEnd watcher;
        followSessionEnd(&watcher);
        QVERIFY(QFile::exists(QString::fromLatin1(kMusicFile)));
        const QString name = QStringLiteral("Продан при выключении");

        // A command posting a record when the end comes.
        QTimer::singleShot(0, qApp, [&] {
            runCommand([&] {
                Dataset *products = Form5->ADOQuery1;
                products->insert();
                products->setFieldText(Schema::kName, name);
                if (signal)
                    ::raise(signal); // the default action would end the process right here
                else
                    QCoreApplication::postEvent(
                        qApp, new QEvent(QEvent::Quit)); // how the X11 session manager's "die" arrives
                products->setFieldText(Schema::kPrice, QStringLiteral("250"));
                products->post();
            });
        });
        // Only if nothing ends the loop: the test then fails below.
        QTimer::singleShot(30000, qApp, [] { QCoreApplication::exit(99); });
        const int code = QCoreApplication::exec();

        QCOMPARE(code, 0);
        QVERIFY(!QFile::exists(QString::fromLatin1(kMusicFile)));
        QCOMPARE(RawSql::scalar(
                     Schema::kAssortmentFile,
                     QStringLiteral("SELECT COUNT(*) FROM Ассортимент WHERE Наименование = ? AND Цена = 250"), {name})
                     .toInt(),
                 1);
        if (signal)
            QCOMPARE(Form2->ComboBox1->count(), 0); // the exit sequence itself ran
    }
};

SDOBNICA_TEST_MAIN(SessionEndTest)
#include "test_session_end.moc"
