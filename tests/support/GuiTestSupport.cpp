#include "GuiTestSupport.h"

#include "ScriptedMediaDevice.h"

#include "toolkit/Application.h"

namespace TestSupport {

void initGui()
{
    initCore();
    // The bundled fonts, so that text measures the same in every test run.
    registerApplicationFonts();
    // Windows play their music on a device without sound; the media player's
    // own tests choose the real one.
    ScriptedMediaDevice::install();
    static StrictScript strict;
    Dialogs::installScript(&strict);
}

} // namespace TestSupport
