#pragma once

#include "DialogScript.h"
#include "TestSupport.h"
#include "toolkit/Application.h"

#include <QApplication>

namespace TestSupport {

// Before the QApplication: on the offscreen platform, which advertises
// OpenGL but cannot make a context without a display, the browser engine is
// told to draw through Qt Quick's software renderer instead of trying OpenGL,
// failing and warning (it falls back to software drawing in any case).
void beforeGuiApplication();

// Core set-up, the bundled fonts, the scripted media device, and the strict
// dialog script beneath every test's own.
void initGui();

} // namespace TestSupport

// Tests with windows: a QApplication, and any message box or dialog that the
// test did not script fails the test with the box's text.
#define SDOBNICA_TEST_MAIN(TestObject)                                                                                 \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TestSupport::isolateHome();                                                                                    \
        prepareEnvironment(); /* before QApplication, as the program does */                                           \
        TestSupport::beforeGuiApplication();                                                                           \
        QApplication app(argc, argv);                                                                                  \
        TestSupport::initGui();                                                                                        \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return TestSupport::exec(&tc, argc, argv);                                                                     \
    }
