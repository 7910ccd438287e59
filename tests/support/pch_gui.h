// Precompiled once for every window test: they all link the same modules
// through the GUI test support.
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtTest/QtTest>
#include <QtWidgets/QtWidgets>
