#pragma once

#include "toolkit/Application.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

// Shared test set-up: a comma-decimal locale, test-mode standard paths, and a
// temporary working folder holding fresh database files.
namespace TestSupport {

void initApplication(); // locale, standard paths test mode, fonts, the scripted media device

// A temporary folder made the current working directory for its lifetime.
class WorkDir
{
public:
    WorkDir();
    ~WorkDir();
    QString path() const;
    QString file(const QString &name) const;
    // Fresh sotr.mdb and tovar.mdb; demo fills them with the demo data.
    void createDatabases(bool demo = false) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

QString fixture(const QString &name); // tests/fixtures/<name>
// The message of the AppError an operation throws; empty when it throws none.
QString errorOf(const std::function<void()> &operation);
QString buildDir();                   // the CMake build folder

} // namespace TestSupport

#define SDOBNICA_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        prepareEnvironment(); /* before QApplication, as the program does */                       \
        QApplication app(argc, argv);                                                              \
        TestSupport::initApplication();                                                            \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
