// Start-up until the login window is shown, against a bare Qt Widgets program
// that shows one window (bench_bare_window). Each run is a fresh process, timed from its start to
// its exit right after the window is exposed. Prints the ratio; never fails.
#include "GuiTestSupport.h"

#include "app/Shell.h"
#include "signin/Unit2.h"
#include "toolkit/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <cstdio>

static int childApp()
{
    prepareEnvironment();
    QApplication application(*new int(1), new char *[1]{const_cast<char *>("sdobnica")});
    setupApplication(application);
    if (!Shell::createWindows())
        return 1;
    Form2->show();
    if (!QTest::qWaitForWindowExposed(Form2))
        return 2;
    Shell::destroyWindows();
    return 0;
}

static double medianRunMs(const QString &program, const QStringList &arguments, const QString &dir, int runs)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setWorkingDirectory(dir);
        QElapsedTimer timer;
        timer.start();
        child.start(program, arguments);
        child.waitForFinished(60000);
        times << timer.nsecsElapsed() / 1e6;
        if (child.exitCode() != 0)
            std::fprintf(stderr, "%s run failed: %d\n", qPrintable(program), child.exitCode());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (argc > 1 && QByteArray(argv[1]) == "--app")
        return childApp();

    QApplication application(argc, argv);
    TestSupport::initGui();
    TestSupport::WorkDir dir;
    dir.createDatabases(true);
    const QString self = QCoreApplication::applicationFilePath();
    const QString bareProgram = QCoreApplication::applicationDirPath() + "/bench_bare_window";
    const int runs = 9;
    medianRunMs(bareProgram, {}, dir.path(), 1); // warm the file cache
    medianRunMs(self, {"--app"}, dir.path(), 1);
    const double bare = medianRunMs(bareProgram, {}, dir.path(), runs);
    const double app = medianRunMs(self, {"--app"}, dir.path(), runs);
    std::printf("start-up to login window: %.1f ms; bare Qt window: %.1f ms; ratio %.2f (goal <= 1.5)\n",
                app, bare, app / bare);
    return 0;
}
