/*
 * Drives the login, the main menu and the staff window, along with the sdobnica-db program, to
 * check who may open «Персонал» and how that right is given and taken away. A test queues its
 * answers in the recording script, clicks, then reads back both the prompts that came up and the
 * staff file itself. Files are brought into the wanted state by the prepare callback of
 * AppFixture::Options. A test that needs the application builds its fixture with start(), and
 * cleanup() destroys it; the new-password dialog is also tested alone, with a script of its own.
 */
#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "DialogScript.h"
#include "RawSql.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"
#include "signin/base/Administrators.h"
#include "signin/base/PasswordHash.h"
#include "staff/Unit8.h"
#include "toolkit/NewPasswordDialog.h"
#include "tools/dbtool/DbTool.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

using Dialogs::Button;
using Dialogs::Kind;

namespace {

// What one run of the tool left behind. A run that did not end by itself, or crashed, keeps -1, so
// a comparison with 0 fails for it as for any error code.
struct Run
{
    int exitCode = -1;
    QString out, err;
};

// The real sdobnica-db, as a café's administrator runs it.
Run tool(const QStringList &args)
{
    QProcess p;
    // The child process inherits the test's working directory, so the "." and the bare file names
    // used in the tests mean the same files for both.
    p.start(QDir(TestSupport::buildDir()).filePath(QStringLiteral("sdobnica-db")), args);
    Run r;
    // False after 60 seconds, but also when the program could not be started; out and err are then
    // empty.
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // The tool's messages are Cyrillic, so they are decoded by the system's locale before being
    // compared with UTF-16 literals.
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Grants through Administrators directly, with no window and no login, so a prepare callback can
// call it.
void grant(qint64 key)
{
    Connection staff(Schema::kStaffConnection);
    Administrators::grant(staff, key);
}

// Reads the list back from the staff connection rather than from a form, so it shows what was
// stored and not just what the window displays.
QList<qint64> listed()
{
    Connection staff(Schema::kStaffConnection);
    return Administrators::keys(staff);
}

bool hasTable()
{
    // Asking sqlite_master gives 0 for a missing table, where a query on the table itself would be
    // an error.
    return RawSql::scalar(Schema::kStaffFile,
                          QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Администраторы'"))
               .toInt() == 1;
}

// Compared whole, for «Персонал» and for «Продукция», so both buttons must refuse in exactly these
// words.
const QString kRefused = QStringLiteral("Доступ в этот раздел имеет только Администратор!");

} // namespace

// Who opens «Персонал»: the café's own administrators once it lists any, the
// two built-in names while it lists none; granted and revoked by the tool and
// in the staff window, and passwords set there.
class TestAdministrators : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    RecordingScript &script() { return m_app->script(); }
    // Builds the application for one test. Prompts recorded while it started are cleared, so later
    // counts such as prompts().size() == 1 begin at the test's own clicks.
    void start(AppFixture::Options options = {})
    {
        // The new fixture is constructed before the assignment destroys an old one. cleanup() has
        // emptied m_app by then, so two applications do not overlap.
        m_app = std::make_unique<AppFixture>(std::move(options));
        QVERIFY2(m_app->started(), qPrintable(script().report()));
        script().clear();
    }
    void verifyScripted() { QVERIFY2(!script().unexpected(), qPrintable(script().report())); }

    // The login as a person does it: the name from the list, the password, «Войти».
    static void logIn(const QString &name, const QString &password)
    {
        // findText gives -1 for a name that is not listed; the check stops here with that name as
        // the message instead of logging in as nobody.
        const int entry = Form2->ComboBox1->findText(name);
        QVERIFY2(entry >= 0, qPrintable(name));
        Form2->ComboBox1->setCurrentIndex(entry);
        Form2->Edit2->setText(password);
        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    }

    // Finds the employee's row in the dataset and makes the same row current in the grid, which
    // relies on both having the same row order. The comparison then proves that the dataset's
    // cursor followed the grid.
    static void selectKey(qint64 key)
    {
        Dataset *staff = Form8->ADOQuery1;
        const int column = staff->fieldIndex(Schema::kKey);
        for (int row = 0; row < staff->recordCount(); ++row)
            if (staff->value(row, column).toLongLong() == key) {
                Form8->DBGrid1->setCurrentIndex(Form8->DBGrid1->model()->index(row, 0));
                QCOMPARE(staff->fieldValue(Schema::kKey).toLongLong(), key);
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no employee %1 in the grid").arg(key)));
    }

    // «Персонал» from the main menu as the logged-in employee.
    static void openStaff()
    {
        Form1->show();
        QTest::mouseClick(Form1->SpeedButton3, Qt::LeftButton);
    }

private Q_SLOTS:
    // Patterns given to failOnWarning last for one test function only, so they are set again
    // before each.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void cleanup() { m_app.reset(); }

    // Each row gives its values in the order of the addColumn calls. The key serves twice: it
    // picks the demo password for the login, and it is the number looked for among the granted
    // ones.
    void gate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QList<qint64>>("granted");
        QTest::addColumn<bool>("noTable");
        QTest::addColumn<bool>("opens");
        const QList<qint64> none;
        QTest::newRow("empty table: first built-in name") << "Ravozad Dozov" << qint64(1) << none << false << true;
        QTest::newRow("empty table: second built-in name") << "Dadad Dava" << qint64(2) << none << false << true;
        QTest::newRow("empty table: a cashier") << "Иванов Сергей" << qint64(3) << none << false << false;
        // A file without the table must behave like one with an empty table: key 2 gets in by
        // name, while key 3 in the next row does not.
        QTest::newRow("old file: built-in name") << "Dadad Dava" << qint64(2) << none << true << true;
        QTest::newRow("old file: a cashier") << "Иванов Сергей" << qint64(3) << none << true << false;
        QTest::newRow("granted cashier") << "Иванов Сергей" << qint64(3) << QList<qint64>{3} << false << true;
        // The list {3} is not empty, so names no longer count; 1 is not in it, and the login that
        // opened the window in the first row is refused here.
        QTest::newRow("built-in name once others are granted")
            << "Ravozad Dozov" << qint64(1) << QList<qint64>{3} << false << false;
        QTest::newRow("built-in name granted by number")
            << "Ravozad Dozov" << qint64(1) << QList<qint64>{1, 3} << false << true;
    }
    // Prepares the file, logs in, clicks «Персонал» and compares the window's visibility with the
    // expected result. The login itself succeeds in each row; only the section is refused.
    void gate()
    {
        QFETCH(QString, name);
        QFETCH(qint64, key);
        QFETCH(QList<qint64>, granted);
        QFETCH(bool, noTable);
        QFETCH(bool, opens);
        AppFixture::Options options;
        // Captures by reference, which holds because noTable and granted live until gate()
        // returns, after start() is done. The rows that drop the table grant nothing, so the loop
        // never meets a missing table.
        options.prepare = [&] {
            if (noTable)
                RawSql::exec(Schema::kStaffFile, QStringLiteral("DROP TABLE Администраторы"));
            for (const qint64 k : granted)
                grant(k);
        };
        start(options);
        logIn(name, DbTool::demoPassword(int(key)));
        QVERIFY(Form1->isVisible());
        // Queued before the click, because the warning is shown and answered while the click is
        // still being handled.
        if (!opens)
            script().pushButton(Button::Ok);
        QTest::mouseClick(Form1->SpeedButton3, Qt::LeftButton);
        verifyScripted();
        QCOMPARE(Form8->isVisible(), opens);
        if (!opens) {
            QCOMPARE(script().prompts().size(), 1);
            QCOMPARE(script().lastPrompt().kind, Kind::Warning);
            QCOMPARE(script().lastPrompt().text, kRefused);
            // «Продукция» asks the same gate.
            script().clear();
            script().pushButton(Button::Ok);
            QTest::mouseClick(Form1->SpeedButton6, Qt::LeftButton);
            verifyScripted();
            QCOMPARE(script().lastPrompt().text, kRefused);
        }
        // Opening never writes the table into a file made before it.
        QCOMPARE(hasTable(), !noTable);
    }

    // A café's own files: converted from Access and given an administrator by
    // the tool, who then opens «Персонал».
    void toolGrantOnConvertedAccessFilesOpensStaff()
    {
        AppFixture::Options options;
        options.prepare = [] {
            for (const QString &name : {Schema::kStaffFile, Schema::kAssortmentFile}) {
                // QFile::copy does not overwrite, so a file already there must go first.
                QFile::remove(name);
                QVERIFY(QFile::copy(TestSupport::fixture(QStringLiteral("jet/") + name), name));
                // A copy takes over the permissions of its source, which may be read-only; the
                // tool needs to write to the file it converts.
                QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner);
            }
            const Run converted = tool({QStringLiteral("import-access"), QStringLiteral(".")});
            QVERIFY2(converted.exitCode == 0, qPrintable(converted.err));
            // An empty list is a normal answer with exit code 0, told in words on standard output.
            const Run before = tool({QStringLiteral("admin"), QStringLiteral("--list")});
            QCOMPARE(before.exitCode, 0);
            QVERIFY2(before.out.contains(QStringLiteral("Администраторы не назначены")), qPrintable(before.out));
            const Run granted = tool({QStringLiteral("admin"), QStringLiteral("--grant"), QStringLiteral("1")});
            QVERIFY2(granted.exitCode == 0, qPrintable(granted.err));
            QCOMPARE(granted.out, QStringLiteral("Сотрудник № 1 назначен администратором.\n"));
            const Run list = tool({QStringLiteral("admin"), QStringLiteral("--list")});
            QCOMPARE(list.out, QStringLiteral("Администраторы (1):\n  № 1: Иванов Иван\n"));
        };
        start(options);
        // Read by the test's own process, which shows that the tool's grant reached the file the
        // application has open.
        QCOMPARE(listed(), QList<qint64>{1});
        // Nobody of that café is called by a built-in name; its own administrator gets in.
        logIn(QStringLiteral("Иванов Иван"), QStringLiteral("пароль1"));
        verifyScripted();
        QVERIFY(Form1->isVisible());
        openStaff();
        verifyScripted();
        QVERIFY(Form8->isVisible());
        QVERIFY(script().prompts().isEmpty());
    }

    // Follows the list from empty to {3}, through three refused attempts to lose its last member,
    // then by way of a second grant to {4}. The window stays usable throughout, although the first
    // grant ends the right of the very employee who opened it.
    void staffWindowGrantsAndRevokesButNeverTheLastOne()
    {
        start();
        logIn(QStringLiteral("Ravozad Dozov"), DbTool::demoPassword(1));
        openStaff();
        QVERIFY(Form8->isVisible());
        selectKey(3);
        // Button7 both grants and revokes; its caption follows the selected employee and tells
        // which of the two a click will do.
        QCOMPARE(Form8->Button7->text(), TForm8::kGrantText);

        // The first one granted: the built-in names are told to lose their right.
        script().pushButton(Button::Ok);
        QTest::mouseClick(Form8->Button7, Qt::LeftButton);
        verifyScripted();
        QCOMPARE(script().lastPrompt().kind, Kind::Information);
        // Only the beginning is compared, since this first grant adds a sentence naming the two
        // built-in names. The later grant to employee 4 is compared whole.
        QVERIFY2(script().lastPrompt().text.startsWith(
                     QStringLiteral("Сотрудник «Иванов Сергей» назначен администратором.")),
                 qPrintable(script().lastPrompt().text));
        QVERIFY(script().lastPrompt().text.contains(QStringLiteral("«Ravozad Dozov» и «Dadad Dava»")));
        QCOMPARE(listed(), QList<qint64>{3});
        QCOMPARE(Form8->Button7->text(), TForm8::kRevokeText);

        // The last one stays, in words that say why.
        script().clear();
        script().pushButton(Button::Ok);
        QTest::mouseClick(Form8->Button7, Qt::LeftButton);
        verifyScripted();
        QCOMPARE(script().prompts().size(), 1);
        QCOMPARE(script().lastPrompt().kind, Kind::Warning);
        QCOMPARE(script().lastPrompt().text, Administrators::lastOneRefusal(QStringLiteral("Иванов Сергей")));
        QCOMPARE(listed(), QList<qint64>{3});
        QCOMPARE(Form8->Button7->text(), TForm8::kRevokeText);
        // Nor can the last one be dismissed.
        script().clear();
        script().pushButton(Button::Ok);
        QTest::mouseClick(Form8->Button3, Qt::LeftButton);
        verifyScripted();
        // One prompt means that the refusal came instead of the «Уволить сотрудника» question, not
        // after it.
        QCOMPARE(script().prompts().size(), 1);
        QVERIFY2(script().lastPrompt().text.contains(QStringLiteral("последний администратор: уволить его нельзя")),
                 qPrintable(script().lastPrompt().text));
        QVERIFY(RawSql::scalar(Schema::kStaffFile, QStringLiteral("SELECT count(*) FROM Sotr WHERE № = 3")).toInt() ==
                1);
        // Nor by the grid's own Ctrl+Delete, which never gets to ask «Delete record?».
        script().clear();
        script().pushButton(Button::Ok);
        QTest::keyClick(Form8->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        verifyScripted();
        QCOMPARE(script().prompts().size(), 1);
        QCOMPARE(script().lastPrompt().kind, Kind::Warning);
        QVERIFY(script().lastPrompt().text.contains(QStringLiteral("последний администратор")));
        QCOMPARE(RawSql::scalar(Schema::kStaffFile, QStringLiteral("SELECT count(*) FROM Sotr WHERE № = 3")).toInt(),
                 1);

        // With a second one, the first can go.
        selectKey(4);
        QCOMPARE(Form8->Button7->text(), TForm8::kGrantText);
        script().clear();
        script().pushButton(Button::Ok);
        QTest::mouseClick(Form8->Button7, Qt::LeftButton);
        QCOMPARE(script().lastPrompt().text, QStringLiteral("Сотрудник «Нурланова Айгерим» назначен администратором."));
        selectKey(3);
        script().clear();
        script().pushButton(Button::Ok);
        // Now the list holds 3 and 4, so taking 3 away leaves 4 and the revocation goes through.
        QTest::mouseClick(Form8->Button7, Qt::LeftButton);
        verifyScripted();
        QCOMPARE(script().lastPrompt().text,
                 QStringLiteral("С сотрудника «Иванов Сергей» сняты права администратора."));
        QCOMPARE(listed(), QList<qint64>{4});
        QCOMPARE(Form8->Button7->text(), TForm8::kGrantText);
    }

    // Sets a password through Button6, checks what was stored, and then proves it at the login
    // window.
    void passwordSetInTheStaffWindowLogsIn()
    {
        start();
        logIn(QStringLiteral("Dadad Dava"), DbTool::demoPassword(2));
        openStaff();
        QVERIFY(Form8->isVisible());
        selectKey(3);
        const QVariant before =
            RawSql::scalar(Schema::kStaffFile, QStringLiteral("SELECT Пароль FROM Sotr WHERE № = 3"));
        // Two that differ, then nothing: each refused in words, the dialog asked again.
        script().pushText(QStringLiteral("новый 1\nновый 2"));
        script().pushButton(Button::Ok);
        script().pushText(QStringLiteral("\n"));
        script().pushButton(Button::Ok);
        script().pushText(QStringLiteral("Новый пароль 1\nНовый пароль 1"));
        script().pushButton(Button::Ok);
        // One click runs through all three attempts. In a queued text the line break parts the
        // first field from the repeated one, so a lone line break means two empty fields: equal to
        // each other, and refused for being empty.
        QTest::mouseClick(Form8->Button6, Qt::LeftButton);
        verifyScripted();
        const QList<Dialogs::Prompt> &p = script().prompts();
        // Dialog, mismatch warning, dialog, empty warning, dialog, confirmation: the even indexes
        // are the dialog, the odd ones are messages.
        QCOMPARE(p.size(), 6);
        QCOMPARE(p[0].kind, Kind::NewPassword);
        QCOMPARE(p[0].text, QStringLiteral("Новый пароль сотрудника «Иванов Сергей»:"));
        QCOMPARE(p[1].kind, Kind::Warning);
        QCOMPARE(p[1].text, QStringLiteral("Пароли не совпадают: введите новый пароль дважды одинаково."));
        QCOMPARE(p[3].text, QStringLiteral("Введите новый пароль: пустой пароль не сохраняется."));
        QCOMPARE(p[5].kind, Kind::Information);
        QCOMPARE(p[5].text, QStringLiteral("Пароль сотрудника «Иванов Сергей» сохранён."));
        const QString stored =
            RawSql::scalar(Schema::kStaffFile, QStringLiteral("SELECT Пароль FROM Sotr WHERE № = 3")).toString();
        QVERIFY(stored != before.toString());
        // The column holds a hash that names its scheme, not the password; verify() must accept
        // the typed password against it.
        QVERIFY2(stored.startsWith(QStringLiteral("pbkdf2-sha256$120000$")), qPrintable(stored));
        QVERIFY(!stored.contains(QStringLiteral("Новый")));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("Новый пароль 1")));

        // Cancelled: nothing changes.
        script().clear();
        script().pushButton(Button::Cancel);
        QTest::mouseClick(Form8->Button6, Qt::LeftButton);
        verifyScripted();
        QCOMPARE(script().prompts().size(), 1);
        QCOMPARE(RawSql::scalar(Schema::kStaffFile, QStringLiteral("SELECT Пароль FROM Sotr WHERE № = 3")).toString(),
                 stored);

        // The next login takes the new password and no longer the old one.
        script().clear();
        // Back to the login without a new application. ComboBox1 is emptied, so the name that
        // logIn() finds afterwards was filled in anew.
        Form8->hide();
        Form1->hide();
        Form2->ComboBox1->clear();
        Form2->ComboBox2->clear();
        Form2->show();
        // One answer for the one refusal. The second login queues nothing, so verifyScripted()
        // would report a prompt there.
        script().pushButton(Button::Ok);
        logIn(QStringLiteral("Иванов Сергей"), DbTool::demoPassword(3));
        QCOMPARE(script().lastPrompt().text, QStringLiteral("Введен не верный пароль!"));
        QVERIFY(!Form1->isVisible());
        logIn(QStringLiteral("Иванов Сергей"), QStringLiteral("Новый пароль 1"));
        verifyScripted();
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form2->isVisible());
    }

    // The real dialog: both fields hidden, a refusal empties them and stays.
    void newPasswordDialogHidesAndRefuses()
    {
        RecordingScript script;
        // Declared after the script, so it is destroyed first and the script outlives its
        // installation.
        DialogScriptInstaller installed(&script);
        NewPasswordDialog dialog(QStringLiteral("Новый пароль сотрудника «Иванов Сергей»:"));
        QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.againEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.passwordEdit()->contextMenuPolicy(), Qt::NoContextMenu);
        dialog.show();
        dialog.passwordEdit()->setText(QStringLiteral("один"));
        // Differs only in the case of the last letter, so the two entries must be compared
        // case-sensitively.
        dialog.againEdit()->setText(QStringLiteral("одиН"));
        script.pushButton(Button::Ok);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QCOMPARE(script.prompts().size(), 1);
        QCOMPARE(script.lastPrompt().text,
                 QStringLiteral("Пароли не совпадают: введите новый пароль дважды одинаково."));
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.passwordEdit()->text().isEmpty());
        QVERIFY(dialog.againEdit()->text().isEmpty());
        dialog.passwordEdit()->setText(QStringLiteral("один"));
        dialog.againEdit()->setText(QStringLiteral("один"));
        // Enter saves, as the default button.
        QTest::keyClick(dialog.againEdit(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.takePassword(), QStringLiteral("один"));
        // The first call hands the password over and leaves the dialog without it.
        QVERIFY(dialog.takePassword().isEmpty());
        QCOMPARE(script.prompts().size(), 1);
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so its moc output is included below, after the
// class.
SDOBNICA_TEST_MAIN(TestAdministrators)
#include "test_administrators.moc"
