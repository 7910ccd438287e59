#include "RawSql.h"
#include "TestSupport.h"

#include "data/Schema.h"
#include "tools/dbtool/DbTool.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace RawSql;
using TestSupport::fileBytes;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString toolPath()
{
    QString dir = TestSupport::buildDir();
    if (dir.isEmpty()) // run by hand: the tool sits at the top of the build folder
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../..");
    return QDir(dir).filePath(QStringLiteral("sdobnica-db"));
}

Run runTool(const QStringList &args)
{
    QProcess p;
    p.start(toolPath(), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

// The command-line database tool.
class TestDbToolCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void initTestCase() { QVERIFY2(QFile::exists(toolPath()), qPrintable(toolPath())); }

    void createDemoInFolder()
    {
        TestSupport::WorkDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("db")));
        const Run r = runTool({QStringLiteral("create"), QStringLiteral("--demo"), dir.file(QStringLiteral("db"))});
        QCOMPARE(r.exitCode, 0);
        const QString staff = dir.file(QStringLiteral("db/") + Schema::kStaffFile);
        QCOMPARE(scalar(staff, QStringLiteral("SELECT count(*) FROM Sotr")).toInt(), DbTool::demoEmployeeCount());
        QCOMPARE(scalar(dir.file(QStringLiteral("db/") + Schema::kAssortmentFile),
                        QStringLiteral("SELECT count(*) FROM Ассортимент"))
                     .toInt(),
                 DbTool::demoProductCount());

        // A second run refuses and leaves the files alone.
        const QByteArray before = fileBytes(staff);
        const Run again = runTool({QStringLiteral("create"), dir.file(QStringLiteral("db"))});
        QVERIFY(again.exitCode != 0);
        QVERIFY2(again.err.contains(QStringLiteral("уже существует")), qPrintable(again.err));
        QCOMPARE(fileBytes(staff), before);
    }

    void createEmptyInCurrentFolder()
    {
        TestSupport::WorkDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(toolPath(), {QStringLiteral("create")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(scalar(dir.file(Schema::kStaffFile), QStringLiteral("SELECT count(*) FROM Sotr")).toInt(), 0);
        QCOMPARE(scalar(dir.file(Schema::kAssortmentFile), QStringLiteral("SELECT count(*) FROM Ассортимент")).toInt(),
                 0);
    }

    void badUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing") << QStringList{} << "Использование";
        QTest::newRow("unknown command") << QStringList{"drop"} << "Неизвестная команда: drop";
        QTest::newRow("unknown option") << QStringList{"create", "--force"} << "Неизвестный параметр: --force";
        QTest::newRow("missing folder") << QStringList{"create", "/nonexistent/sdobnica"} << "не найдена";
    }
    void badUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = runTool(args);
        QVERIFY(r.exitCode > 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    void help()
    {
        const Run r = runTool({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("create [--demo] [DIR]")));
    }
};

SDOBNICA_CORE_TEST_MAIN(TestDbToolCli)
#include "test_dbtoolcli.moc"
