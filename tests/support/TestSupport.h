#pragma once

#include <QCoreApplication>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

// Shared test set-up with no widgets: a comma-decimal locale, test-mode
// standard paths, and a temporary working folder holding fresh database files.
namespace TestSupport {

// Before the application object: a home folder of this test process's own,
// so that the test-mode standard locations (~/.qttest/...) are never shared
// with another test process running at the same time.
void isolateHome();
void initCore(); // locale, standard paths test mode

// A temporary folder made the current working directory for its lifetime.
class WorkDir final
{
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir &) = delete;
    WorkDir &operator=(const WorkDir &) = delete;

    QString path() const;
    QString file(const QString &name) const;
    // Fresh sotr.mdb and tovar.mdb; demo fills them with the demo data.
    void createDatabases(bool demo = false) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// What every test's init() gives QTest::failOnWarning: any warning the test
// did not declare with QTest::ignoreMessage fails it.
QRegularExpression anyWarning();
// QTest::qExec, with the offscreen platform's own notices kept out of the log
// (and so out of failOnWarning's reach): they say what the platform cannot
// do for a window, never what the code under test did.
int exec(QObject *testObject, int argc, char *argv[]);
// For notices that depend on the machine rather than on the code (a test
// that plays through the machine's own sound system): warnings matching the
// pattern are kept out of the log for the rest of the run. Only through exec(),
// and before anything that may warn from another thread (initTestCase()).
void keepOut(const QRegularExpression &pattern);

QString fixture(const QString &name); // tests/fixtures/<name>
// The message of the AppError an operation throws; empty when it throws none.
QString errorOf(const std::function<void()> &operation);
QString buildDir();                        // the CMake build folder
QByteArray fileBytes(const QString &path); // empty when unreadable

} // namespace TestSupport

// Tests without windows run under a QCoreApplication, as QTEST_GUILESS_MAIN
// does, so that neither the widgets nor the web engine are started.
#define SDOBNICA_CORE_TEST_MAIN(TestObject)                                                                            \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TestSupport::isolateHome();                                                                                    \
        QCoreApplication app(argc, argv);                                                                              \
        TestSupport::initCore();                                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return TestSupport::exec(&tc, argc, argv);                                                                     \
    }
