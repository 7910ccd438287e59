// The reference for the start-up benchmark: a bare Qt Widgets program that
// shows one window and ends once it is exposed.
#include <QApplication>
#include <QTest>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(224, 132);
    window.show();
    return QTest::qWaitForWindowExposed(&window) ? 0 : 2;
}
