#include "app/AccessStartup.h"
#include "app/Shell.h"
#include "signin/ExitSequence.h"
#include "signin/Unit2.h"
#include "toolkit/Application.h"
#include "toolkit/SessionEnd.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    prepareEnvironment();
    QApplication application(argc, argv);
    setupApplication(application);
    // The application ends only through its exit commands, never because
    // every window happens to be hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    // Set up before the windows, so that a shut-down during start-up also
    // waits for the loop and runs the exit sequence.
    SessionEnd sessionEnd;
    followSessionEnd(&sessionEnd);

    if (!AccessStartup::offerConversion())
        return 1;
    if (!Shell::createWindows())
        return 1;
    Form2->show();
    const int code = QApplication::exec();
    Shell::destroyWindows();
    return code;
}
