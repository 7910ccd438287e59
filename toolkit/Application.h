#pragma once

#include "resources/Fonts.h"

#include <QLocale>
#include <QStringList>

class QApplication;

// Before QApplication exists: environment the embedded browser needs (its
// sandbox cannot run as root, so it is switched off only then).
void prepareEnvironment();

// Names, the Russian translation of Qt's own texts, and the bundled fonts with
// substitutes for the non-free names the windows use ("Tahoma", "Segoe Script",
// "Segoe Print"). Missing translations or fonts are skipped quietly. The
// application does not quit when its last window hides: it ends only through
// its exit commands.
void setupApplication(QApplication &app);

// The locale of numbers and dates: the system's, except that the C/POSIX
// locale (no LANG, a service, xvfb-run) gives way to Russian conventions, the
// language of the whole interface.
QLocale interfaceLocale(const QLocale &system);

// Parts of setupApplication, callable on their own (tests).
bool loadQtTranslation(QApplication &app); // true when qtbase_ru was loaded
