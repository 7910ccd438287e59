#pragma once

#include "TestSupport.h"

#include "resources/Fonts.h"

#include <QGuiApplication>

// Tests that measure or paint text without any window: a QGuiApplication
// with the bundled fonts, no widgets and no web engine.
#define SDOBNICA_PAINT_TEST_MAIN(TestObject)                                                                           \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TestSupport::isolateHome();                                                                                    \
        QGuiApplication app(argc, argv);                                                                               \
        TestSupport::initCore();                                                                                       \
        registerApplicationFonts();                                                                                    \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return TestSupport::exec(&tc, argc, argv);                                                                     \
    }
