#pragma once

#include <QStringList>

// Registers the fonts under ":/fonts/" with substitutes for the non-free names
// the windows use ("Tahoma", "Segoe Script", "Segoe Print"); returns their
// families. Needs a QGuiApplication.
QStringList registerApplicationFonts();
