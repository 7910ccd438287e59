// Precompiled for every test that opens no window. Qt Core and Qt Test's core
// part only: these tests differ in which other modules they link, and Qt
// Test's header reads which ones.
#include <QtCore/QtCore>
