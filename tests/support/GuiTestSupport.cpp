#include "GuiTestSupport.h"

#include "ScriptedMediaDevice.h"

#include "toolkit/Application.h"
#include "toolkit/Browser.h"
#include "toolkit/Wait.h"

namespace TestSupport {

void beforeGuiApplication()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") &&
        !qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

void initGui()
{
    initCore();
    // The bundled fonts, so that text measures the same in every test run.
    registerApplicationFonts();
    // Windows play their music on a device without sound; the media player's
    // own tests choose the real one.
    ScriptedMediaDevice::install();
    // The browser engine module is built beside the program, not the tests.
    if (!buildDir().isEmpty())
        Browser::setEngineDirectories({buildDir()});
    static StrictScript strict;
    Dialogs::installScript(&strict);
    // As the program: the windows stay painted while the server works.
    Wait::installServerWaiter();
}

} // namespace TestSupport
