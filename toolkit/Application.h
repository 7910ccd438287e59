#pragma once

#include "resources/Fonts.h"

#include <QStringList>

class QApplication;

// Before QApplication exists: environment and attributes the embedded
// browser's engine needs (its sandbox cannot run as root, so it is switched
// off only then).
void prepareEnvironment();

// Names, the Russian translation of Qt's own texts, and the bundled fonts with
// substitutes for the non-free names the windows use ("Tahoma", "Segoe Script",
// "Segoe Print"). Missing translations or fonts are skipped quietly. The
// application does not quit when its last window hides: it ends only through
// its exit commands.
void setupApplication(QApplication &app);

// Parts of setupApplication, callable on their own (tests).
bool loadQtTranslation(QApplication &app);   // true when qtbase_ru was loaded
