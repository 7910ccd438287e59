// Run by test_dialogs, one function at a time: what a test that meets an
// unscripted prompt reports.
#include "GuiTestSupport.h"

class ProbeUnscripted : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void unscriptedBox() { Dialogs::warning(QStringLiteral("Проба: окно без сценария")); }
    void answersRunOut()
    {
        // Declared before the installer that points to it, so it is destroyed after the installer.
        RecordingScript script;
        DialogScriptInstaller installed(&script);
        // One answer for two boxes: the first information() uses up this Ok, so the second asks a
        // script that has nothing left to give.
        script.pushButton(Dialogs::Button::Ok);
        Dialogs::information(QStringLiteral("Проба: первое окно"));
        Dialogs::information(QStringLiteral("Проба: второе окно"));
    }
    void scriptedBox()
    {
        // The contrast to the two cases above: one prompt, one answer, and confirm() hands back
        // the scripted button.
        RecordingScript script;
        DialogScriptInstaller installed(&script);
        script.pushButton(Dialogs::Button::Yes);
        QCOMPARE(Dialogs::confirm(QStringLiteral("Проба: вопрос")), Dialogs::Button::Yes);
    }
};

SDOBNICA_TEST_MAIN(ProbeUnscripted)
#include "probe_unscripted.moc"
