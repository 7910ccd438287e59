/*
 * Checks the process-wide set-up of the program: application names, Russian button captions,
 * bundled fonts, the browser sandbox variable and the default locale. initTestCase() runs
 * setupApplication() once, and the tests after it read what it left behind. Two tests change
 * shared state themselves: browserSandboxAsRoot() puts the variable back at its end, and the
 * locale test, declared last, spoils the default locale and runs the set-up again. Methods ending
 * in _data() supply the rows that the method of the same name fetches.
 */
#include "GuiTestSupport.h"

#include "Version.h"
#include "data/NumberText.h"
#include "sales/ReceiptLayout.h"
#include "toolkit/Application.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

class TestApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void initTestCase();
    void names();
    void standardButtonsInRussian_data();
    void standardButtonsInRussian();
    void fontSubstitutes_data();
    void fontSubstitutes();
    void browserSandboxAsRoot();
    void interfaceLocaleFromSystem_data();
    void interfaceLocaleFromSystem();
    void setupUnderTheCLocaleUsesRussianConventions();
};

void TestApplication::initTestCase()
{
    setupApplication(*qApp);
}

void TestApplication::names()
{
    QCOMPARE(QApplication::applicationName(), QStringLiteral("sdobnica"));
    QCOMPARE(QApplication::organizationName(), QStringLiteral("Sdobnica"));
    // The same configured version as sdobnica-db --version prints.
    QCOMPARE(QApplication::applicationVersion(), QStringLiteral(SDOBNICA_VERSION));
    // Windows hide instead of closing; only the exit commands end the program.
    QVERIFY(!QApplication::quitOnLastWindowClosed());
}

void TestApplication::standardButtonsInRussian_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("Да");
    QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("Нет");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("Отмена");
}

void TestApplication::standardButtonsInRussian()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QMessageBox box;
    QPushButton *b = box.addButton(QMessageBox::StandardButton(button));
    QVERIFY(b);
    // The caption may carry a keyboard mnemonic, as in "&Да", so the ampersand is removed before
    // comparing.
    QCOMPARE(b->text().remove(QLatin1Char('&')), text);
}

void TestApplication::fontSubstitutes_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("Tahoma") << QStringLiteral("Tahoma");
    QTest::newRow("Segoe Script") << QStringLiteral("Segoe Script");
    QTest::newRow("Segoe Print") << QStringLiteral("Segoe Print");
}

// The windows ask for fonts this machine does not have; each must resolve to
// a bundled face, not to whatever the system falls back to.
void TestApplication::fontSubstitutes()
{
    QFETCH(QString, family);
    if (!QDir(QStringLiteral(":/fonts")).exists())
        QSKIP("no fonts bundled in this build");
    // Returns the family names of the bundled faces; an empty list would make the check below
    // meaningless, hence the test right after.
    const QStringList bundled = registerApplicationFonts();
    QVERIFY(!bundled.isEmpty());
    QFont font(family);
    font.setPixelSize(16);
    // QFont keeps the name it was asked for; QFontInfo tells which family was really matched, so
    // the substitution shows only here.
    const QString resolved = QFontInfo(font).family();
    QVERIFY2(bundled.contains(resolved), qPrintable(family + QStringLiteral(" -> ") + resolved));
}

void TestApplication::browserSandboxAsRoot()
{
#ifdef Q_OS_UNIX
    const QByteArray saved = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // Kept beside the value because qgetenv() gives an empty array both for an unset variable and
    // for one set to nothing; the restore at the end needs to tell them apart.
    const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    prepareEnvironment();
    // The effective user decides: root gets the value "1", anyone else must find the variable
    // still unset.
    if (geteuid() == 0)
        QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
    else
        QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
    // A value the user set is left as it is.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "0");
    prepareEnvironment();
    QCOMPARE(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("0"));
    if (wasSet)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", saved);
    else
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
#else
    QSKIP("the sandbox switch is for Unix root only");
#endif
}

void TestApplication::interfaceLocaleFromSystem_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("used");
    // Three spellings of the C locale carry no language of their own and become Russian. The rows
    // after them name a real language, which is kept even when it is not Russian.
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("ru_RU");
    QTest::newRow("POSIX") << QStringLiteral("POSIX") << QStringLiteral("ru_RU");
    QTest::newRow("C.UTF-8") << QStringLiteral("C.UTF-8") << QStringLiteral("ru_RU");
    QTest::newRow("Russian") << QStringLiteral("ru_RU") << QStringLiteral("ru_RU");
    QTest::newRow("Kazakh") << QStringLiteral("kk_KZ") << QStringLiteral("kk_KZ");
    QTest::newRow("English, US") << QStringLiteral("en_US") << QStringLiteral("en_US");
    QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("de_DE");
}

void TestApplication::interfaceLocaleFromSystem()
{
    QFETCH(QString, system);
    QFETCH(QString, used);
    QCOMPARE(interfaceLocale(QLocale(system)).name(), used);
}

// The tests run with LC_ALL=C.UTF-8, as xvfb-run and services do: prices and
// receipt dates follow Russian conventions, not the C locale's.
void TestApplication::setupUnderTheCLocaleUsesRussianConventions()
{
    if (QLocale::system().language() != QLocale::C)
        QSKIP("the system locale of this run is not C");
    // initTestCase() has already run the set-up, so its result is wiped first; otherwise the
    // checks below would pass on the old default locale without this second call doing anything.
    QLocale::setDefault(QLocale::c());
    setupApplication(*qApp);
    QCOMPARE(NumberText::formatFloat(1050.5), QStringLiteral("1050,5"));
    // section() with -2 keeps the last two space-separated parts, the date and the time, so
    // whatever text the receipt line puts before them does not matter.
    QCOMPARE(Receipt::dateTimeLine(QDateTime(QDate(2026, 12, 21), QTime(12, 28, 0))).section(QLatin1Char(' '), -2),
             QStringLiteral("21.12.2026 12:28:00"));
    // The genitive form, as used within a date ("21 декабря"), not the standalone "декабрь".
    QCOMPARE(QLocale().monthName(12), QStringLiteral("декабря"));
}

SDOBNICA_TEST_MAIN(TestApplication)
#include "test_application.moc"
