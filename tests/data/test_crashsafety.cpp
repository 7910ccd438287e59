#include "RawSql.h"
#include "TestSupport.h"

#include "data/Dataset.h"
#include "data/Schema.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <cstdio>
#include <cstdlib>

using namespace RawSql;
using TestSupport::fileBytes;

namespace {

const char kChildDir[] = "SDOBNICA_CRASH_CHILD";
const char kChildStart[] = "SDOBNICA_CRASH_START";

QString productName(int n)
{
    return QStringLiteral("Изделие %1").arg(n);
}

// Child mode: post records in a loop until killed, printing each key once its
// post has returned. Runs before main() so the test framework never starts in
// the child; the parent selects it through the environment.
[[maybe_unused]] const int kChildRun = [] {
    if (!qEnvironmentVariableIsSet(kChildDir))
        return 0;
    QDir::setCurrent(qEnvironmentVariable(kChildDir));
    const int start = qEnvironmentVariableIntValue(kChildStart);
    try {
        Dataset ds(Schema::kAssortmentConnection, Schema::kProductsQuery);
        ds.open();
        for (int n = start;; ++n) {
            ds.insert();
            ds.setFieldText(Schema::kName, productName(n));
            ds.setFieldText(Schema::kMaker, QStringLiteral("Сдобница"));
            ds.setFieldText(Schema::kPrice, QString::number(n));
            ds.post();
            std::printf("%d\n", n);
            std::fflush(stdout);
            if (n % 7 == 0) { // updates too, not only appends
                ds.first();
                ds.edit();
                ds.setFieldText(Schema::kPrice, QString::number(n));
                ds.post();
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "child failed: %s\n", e.what());
        std::_Exit(3);
    }
    std::_Exit(0);
}();

} // namespace

// Killing the program while it posts never damages the file or loses a
// record whose post had returned.
class TestCrashSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void killedWhilePosting()
    {
        TestSupport::WorkDir dir;
        dir.createDatabases(true);
        const QString file = dir.file(Schema::kAssortmentFile);
        QSet<int> reported;
        int next = 1;
        for (int round = 0; round < 6; ++round) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildDir), dir.path());
            env.insert(QString::fromLatin1(kChildStart), QString::number(next));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            QByteArray out;
            while (!out.contains('\n')) {
                QVERIFY2(child.waitForReadyRead(30000), child.readAllStandardError().constData());
                out += child.readAllStandardOutput();
            }
            QThread::msleep(QRandomGenerator::global()->bounded(5, 200));
            child.kill(); // SIGKILL: no clean-up of any kind
            QVERIFY(child.waitForFinished(30000));
            out += child.readAllStandardOutput();
            // Only complete lines were surely reported.
            const QList<QByteArray> lines = out.left(out.lastIndexOf('\n')).split('\n');
            int highest = next;
            for (const QByteArray &line : lines) {
                bool ok = false;
                const int n = line.trimmed().toInt(&ok);
                QVERIFY2(ok, line.constData());
                reported.insert(n);
                highest = qMax(highest, n);
            }
            next = highest + 10; // past a record posted but not yet printed

            // The next start sees a sound file.
            Dataset check(Schema::kAssortmentConnection, Schema::kProductsQuery);
            check.open();
            QVERIFY(check.recordCount() >= reported.size());
        }
        QCOMPARE(scalar(file, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        const QVariantList names = query(file, QStringLiteral("SELECT Наименование FROM Ассортимент"));
        QSet<QString> present;
        for (const QVariant &v : names)
            present.insert(v.toString());
        for (int n : std::as_const(reported))
            QVERIFY2(present.contains(productName(n)), qPrintable(productName(n)));
        QVERIFY(reported.size() >= 6);
        qInfo("%lld posts reported across 6 kills", qlonglong(reported.size()));
    }
};

SDOBNICA_CORE_TEST_MAIN(TestCrashSafety)
#include "test_crashsafety.moc"
