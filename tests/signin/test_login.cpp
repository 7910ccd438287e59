/*
 * Drives the login form through start-up, login, refusal and switch of user, over a staff table
 * that nearly every test writes for itself. A typical test builds an AppFixture from signInWith(),
 * logs in, clicks Form16->sBitBtn1 to return to the login form, and compares both combo boxes, the
 * entry keys and the cashier line. The forms are reached through globals, so the fixture must
 * exist before any of them is touched. Where a message box is expected, its answer is queued in
 * the script before the action that opens it, and the recorded prompt is checked afterwards.
 */
#include "support_signin.h"

#include "catalogue/Unit5.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "recipes/Unit6.h"
#include "signin/Unit1.h"
#include "signin/Unit16.h"
#include "signin/Unit2.h"
#include "signin/base/PasswordHash.h"
#include "staff/Unit8.h"
#include "tools/dbtool/DbTool.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>

// The login window: its lists, the password check with its refusals in their
// order, the administrator gate, switch user and the cashier line.
class LoginTest : public QObject
{
    Q_OBJECT

    static QStringList items(QComboBox *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    // Reads the staff key each entry carries as item data, in list order. toLongLong() gives 0 for
    // an entry without a number, so a missing key shows up as a mismatch.
    static QList<qint64> keys()
    {
        QList<qint64> result;
        for (int i = 0; i < Form2->ComboBox1->count(); ++i)
            result << Form2->ComboBox1->itemData(i).toLongLong();
        return result;
    }
    // The password is a QVariant so that a row can hold a null password as well as a text.
    static StaffRow row(qint64 key, const char *surname, const char *name, const QVariant &password)
    {
        return {key, QString::fromUtf8(surname), QString::fromUtf8(name), password};
    }

private Q_SLOTS:

    // Set before each data row, because Qt Test forgets it at the end of every test function.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void theListsHoldEveryRecordWithItsKey()
    {
        // Two people share a surname and the keys have gaps, so neither the surname nor the
        // position can pass for the key.
        AppFixture app(
            signInWith({row(3, "Петрова", "Мария", "a"), row(7, "Ким", "Олег", "b"), row(12, "Петрова", "Анна", "c")}));
        QVERIFY(app.started());
        QCOMPARE(items(Form2->ComboBox1), (QStringList{"Петрова Мария", "Ким Олег", "Петрова Анна"}));
        QCOMPARE(items(Form2->ComboBox2), (QStringList{"Петрова", "Ким", "Петрова"}));
        QCOMPARE(keys(), (QList<qint64>{3, 7, 12}));
        QCOMPARE(Form2->ComboBox1->currentIndex(), 0);
        QCOMPARE(Form2->ComboBox2->currentIndex(), 0);
        QVERIFY(Form8->ADOQuery1->eof()); // the walk leaves the staff dataset past its end
        QVERIFY(!Form2->ComboBox2->isVisible());
        QCOMPARE(Form2->Edit2->echoMode(), QLineEdit::Password);
        QVERIFY(!Form2->ComboBox1->isEditable());

        // Choosing in the first box has to carry the second along. Entry 2 must give key 12, not
        // its position or its ordinal 3.
        Form2->ComboBox1->setCurrentIndex(2);
        QCOMPARE(Form2->ComboBox2->currentIndex(), 2);
        QCOMPARE(Form2->currentEmployeeKey(), qint64(12));
    }

    void keyboardOrder()
    {
        AppFixture app(signInWith({}));
        QVERIFY(app.started());
        QCOMPARE(Form2->Edit2->nextInFocusChain(), Form2->Button1);
        QCOMPARE(Form2->Button1->nextInFocusChain(), Form2->Button2);
        QCOMPARE(Form2->Button2->nextInFocusChain(), Form2->ComboBox1);
        // Asked of the form, not of the application: a window's focusWidget() names its focused
        // child even while the window is not the active one.
        QCOMPARE(Form2->focusWidget(), Form2->Edit2);
    }

    // staff, the entry chosen (-1: leave as the window selected it), the
    // password typed, and the error shown (empty: the login succeeds).
    void check_data()
    {
        QTest::addColumn<Staff>("staff");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("enter");

        // The same hash serves as the stored password and, in one row, as the typed text: typing
        // the stored value itself has to be refused.
        const QString hashed = PasswordHash::hash(QStringLiteral("Эклер 7"));
        const Staff one{row(1, "Иванова", "Анна", "Торт")};
        const Staff namesakes{row(4, "Смирнов", "Пётр", "пётр1"), row(9, "Смирнов", "Илья", "илья2")};
        // With keys 2, 5 and 11, neither the entry index nor index + 1 equals the key for any
        // entry except the first, where index + 2 would fit; entries 1 and 2 therefore catch a
        // lookup by position.
        const Staff gaps{row(2, "Ким", "Олег", "k2"), row(5, "Ли", "Вера", "l5"), row(11, "Ма", "Ян", "m11")};
        struct Case
        {
            const char *name;
            Staff staff;
            int entry;
            QString typed;
            QString refusal;
        };
        // The first rows also fix which refusal wins: with an empty table and no password the
        // combined message appears, and a placeholder entry is reported before a missing password.
        // That placeholder is an ordinary staff record whose surname and first name together read
        // "Выберите свои данные", and it is refused even with its right password.
        const QList<Case> cases{
            {"empty table, nothing typed", {}, -1, "", "Выберите свои данные и введите пароль!"},
            {"empty table, a password", {}, -1, "Торт", "Такого пользователя не существует!"},
            {"no password", one, 0, "", "Введите пароль!"},
            {"placeholder entry", {row(1, "Выберите", "свои данные", "x")}, 0, "x", "Выберите свои данные!"},
            {"placeholder entry, no password",
             {row(1, "Выберите", "свои данные", "x")},
             0,
             "",
             "Выберите свои данные!"},
            {"right password", one, 0, "Торт", ""},
            {"other case", one, 0, "торт", "Введен не верный пароль!"},
            {"trailing blank", one, 0, "Торт ", "Введен не верный пароль!"},
            {"leading blank", one, 0, " Торт", "Введен не верный пароль!"},
            {"null password", {row(1, "Орлова", "Ева", QVariant())}, 0, "x", "Введен не верный пароль!"},
            {"empty stored password", {row(1, "Орлова", "Ева", QString(""))}, 0, "x", "Введен не верный пароль!"},
            {"namesake 1, own", namesakes, 0, "пётр1", ""},
            {"namesake 1, the other's", namesakes, 0, "илья2", "Введен не верный пароль!"},
            {"namesake 2, own", namesakes, 1, "илья2", ""},
            {"namesake 2, the other's", namesakes, 1, "пётр1", "Введен не верный пароль!"},
            {"gaps in the keys, last", gaps, 2, "m11", ""},
            {"gaps in the keys, middle", gaps, 1, "l5", ""},
            {"gaps, a neighbour's password", gaps, 1, "m11", "Введен не верный пароль!"},
            {"hashed, right", {row(6, "Белова", "Зоя", hashed)}, 0, "Эклер 7", ""},
            {"hashed, other case", {row(6, "Белова", "Зоя", hashed)}, 0, "эклер 7", "Введен не верный пароль!"},
            {"hashed, the stored text", {row(6, "Белова", "Зоя", hashed)}, 0, hashed, "Введен не верный пароль!"},
            {"quote in the surname", {row(1, "О'Нил", "Дэн", "q")}, 0, "q", ""},
        };
        // Each case becomes two rows, one clicking the button and one pressing Enter, so the 22
        // cases give 44 rows and both ways in must behave alike.
        for (const Case &c : cases) {
            QTest::addRow("%s, button", c.name) << c.staff << c.entry << c.typed << c.refusal << false;
            QTest::addRow("%s, enter", c.name) << c.staff << c.entry << c.typed << c.refusal << true;
        }
    }
    // Works the form directly instead of through logIn(), because an entry of -1 must leave the
    // selection alone and the state just before the press has to be kept for the refusal branch.
    void check()
    {
        QFETCH(Staff, staff);
        QFETCH(int, entry);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(bool, enter);
        AppFixture app(signInWith(staff));
        QVERIFY(app.started());
        app.script().clear(); // start-up's own prompts are another test's business
        if (entry >= 0)
            Form2->ComboBox1->setCurrentIndex(entry);
        // The entry and the focus are taken before the press, so that the refusal branch can tell
        // whether either of them moved.
        const int index = Form2->ComboBox1->currentIndex();
        QWidget *focus = QApplication::focusWidget();
        Form2->Edit2->setText(typed);
        // An answer is queued only where a box is expected; a successful login must record no
        // prompt at all.
        if (!refusal.isEmpty())
            app.script().pushButton(Dialogs::Button::Ok);
        if (enter)
            QTest::keyClick(Form2->Edit2, Qt::Key_Return);
        else
            QTest::mouseClick(Form2->Button1, Qt::LeftButton);

        if (refusal.isEmpty()) {
            QVERIFY2(app.script().prompts().isEmpty(), qPrintable(app.script().report()));
            QVERIFY(Form2->Edit2->text().isEmpty());
            QVERIFY(!Form2->isVisible());
            QVERIFY(Form1->isVisible());
            // The cashier line keeps a blank after the name: the entry "Иванова Анна" gives
            // "Кассир: Иванова Анна ".
            QCOMPARE(Form1->Label1->text(), QStringLiteral("Кассир: ") + Form2->ComboBox1->currentText() + " ");
            // The entry index also works as an index into staff because the list keeps the order
            // of the rows. For the last entry of the gapped keys, index 2 has to give key 11.
            QCOMPARE(Form2->currentEmployeeKey(), staff[index].key);
        } else {
            QCOMPARE(app.script().prompts().size(), 1); // exactly one box, also for Enter
            const Dialogs::Prompt prompt = app.script().prompts().first();
            // An ordinary refusal is an Error prompt; a failure to read the data is expected as an
            // Exception prompt in the tests further down.
            QCOMPARE(prompt.kind, Dialogs::Kind::Error);
            QCOMPARE(prompt.text, refusal);
            QCOMPARE(prompt.buttons, QList<Dialogs::Button>{Dialogs::Button::Ok});
            // nothing changed
            QVERIFY(Form2->isVisible());
            QVERIFY(!Form1->isVisible());
            QCOMPARE(Form2->Edit2->text(), typed);
            QCOMPARE(Form2->ComboBox1->currentIndex(), index);
            QCOMPARE(QApplication::focusWidget(), focus);
        }
    }

    // The demo database stores hashed passwords; each demo login works with
    // the plain text the README lists.
    void demoLogins()
    {
        // Built without options, so the fixture keeps its defaults; signInWith() is what turns the
        // demo data off.
        AppFixture app;
        QVERIFY(app.started());
        RecordingScript &script = app.script();
        script.clear();
        // The loop below uses one index for demo employees and list entries, so their counts have
        // to agree first.
        QCOMPARE(Form2->ComboBox1->count(), DbTool::demoEmployeeCount());
        for (int i = 0; i < DbTool::demoEmployeeCount(); ++i) {
            const DbTool::DemoEmployee &employee = DbTool::demoEmployee(i);
            const QString password = DbTool::demoPassword(employee.key);
            // Record numbers count from 1 and entries from 0. The loop relies on demoEmployee(i),
            // record i + 1 and entry i being the same person.
            Form8->ADOQuery1->setRecNo(i + 1);
            const QString stored = Form8->ADOQuery1->fieldValue(Schema::kPassword).toString();
            // The stored text must have the hash format and must not contain the plain password
            // anywhere, so a format that merely wraps the password fails too.
            QVERIFY2(PasswordHash::isHashed(stored) && !stored.contains(password), qPrintable(stored));

            Form2->ComboBox1->setCurrentIndex(i);
            Form2->Edit2->setText(password);
            QTest::keyClick(Form2->Edit2, Qt::Key_Return);
            QVERIFY2(script.prompts().isEmpty(), qPrintable(script.report()));
            QVERIFY(Form1->isVisible());
            QCOMPARE(Form2->currentEmployeeKey(), qint64(employee.key));
            // Switches user, which brings the login form back for the next round.
            Form16->sBitBtn1->click();
        }
    }

    // The selected record was deleted after the list was built while a
    // namesake stays: the namesake's password must not open the session.
    void aDeletedEmployeesNamesakeCannotStandIn()
    {
        AppFixture app(signInWith({row(4, "Смирнов", "Пётр", "пётр1"), row(9, "Смирнов", "Илья", "илья2")}));
        QVERIFY(app.started());
        // Rewrites the table behind the finished list: entry 0 still carries key 4, whose record
        // is gone, while key 9 has the same surname. The password typed next belongs to key 9, so
        // a lookup by surname would let it in.
        writeStaff({row(9, "Смирнов", "Илья", "илья2")});
        app.script().pushButton(Dialogs::Button::Ok);
        logIn(0, QStringLiteral("илья2"));
        QCOMPARE(app.script().prompts().size(), 1);
        // The text is the one for an unknown user, not for a wrong password: the lookup by key 4
        // has to find nothing instead of falling back to the namesake.
        QCOMPARE(app.script().prompts().first().text, QStringLiteral("Такого пользователя не существует!"));
        QVERIFY(Form2->isVisible());
    }

    void aMissingStaffFileIsReportedAndTheWindowStays()
    {
        AppFixture app(signInWith({row(1, "Иванова", "Анна", "Торт")}));
        QVERIFY(app.started());
        // Removed only after start-up, when the list is already filled, so the failure first
        // appears when the login needs the staff record.
        QVERIFY(QFile::remove(app.dir().file(QStringLiteral("sotr.mdb"))));
        app.script().pushButton(Dialogs::Button::Ok);
        logIn(0, QStringLiteral("Торт"));
        QCOMPARE(app.script().prompts().size(), 1);
        QCOMPARE(app.script().prompts().first().kind, Dialogs::Kind::Exception);
        // The user has to learn which file could not be read, so a general error text is not
        // enough.
        QVERIFY2(app.script().prompts().first().text.contains(QStringLiteral("sotr.mdb")),
                 qPrintable(app.script().prompts().first().text));
        QVERIFY(Form2->isVisible() && !Form1->isVisible());
        QCOMPARE(Form2->Edit2->text(), QStringLiteral("Торт"));
    }

    void aClosedStaffDatasetLeavesTheListsEmpty()
    {
        AppFixture app(signInWith({row(1, "Иванова", "Анна", "Торт")}));
        QVERIFY(app.started());
        // Puts the windows where an open session would have them, without a login, so that the
        // switch of user below is the first step to meet the closed dataset.
        Form1->show();
        Form2->hide();
        Form8->ADOQuery1->close();
        app.script().clear();
        app.script().pushButton(Dialogs::Button::Ok);
        Form16->sBitBtn1->click();
        QCOMPARE(app.script().prompts().size(), 1);
        QCOMPARE(app.script().prompts().first().kind, Dialogs::Kind::Exception);
        QVERIFY(Form2->isVisible()); // shown all the same
        QCOMPARE(Form2->ComboBox1->count(), 0);
    }

    // Administrator names as the list shows them; only the exact two pass.
    void administratorGate_data()
    {
        QTest::addColumn<StaffRow>("employee");
        QTest::addColumn<bool>("passes");
        QTest::newRow("Ravozad Dozov") << row(1, "Ravozad", "Dozov", "p") << true;
        QTest::newRow("Dadad Dava") << row(1, "Dadad", "Dava", "p") << true;
        // The blank at the end of the surname becomes a double blank once the first name is joined
        // on, so the shown name is no longer the exact one.
        QTest::newRow("extra blank") << row(1, "Dadad ", "Dava", "p") << false;
        QTest::newRow("trailing blank") << row(1, "Dadad", "Dava ", "p") << false;
        QTest::newRow("other case") << row(1, "dadad", "Dava", "p") << false;
        QTest::newRow("swapped order") << row(1, "Dava", "Dadad", "p") << false;
        QTest::newRow("swapped other") << row(1, "Dozov", "Ravozad", "p") << false;
        QTest::newRow("an employee") << row(1, "Иванова", "Анна", "p") << false;
    }
    void administratorGate()
    {
        QFETCH(StaffRow, employee);
        QFETCH(bool, passes);
        AppFixture app(signInWith({employee}));
        QVERIFY(app.started());
        app.script().clear();
        // Every row logs in, administrator or not; the gate stands at the section buttons, not at
        // the login.
        logIn(0, QStringLiteral("p"));
        QVERIFY(Form1->isVisible());

        struct Section
        {
            QAbstractButton *button;
            QWidget *window;
            QAbstractButton *back;
        };
        // Both guarded sections are tried in one session, each with the button that opens it, its
        // window and the button that leads back.
        for (const Section &s : {Section{Form1->SpeedButton3, Form8, Form8->SpeedButton1},
                                 Section{Form1->SpeedButton6, Form5, Form5->SpeedButton1}}) {
            app.script().clear();
            if (!passes)
                app.script().pushButton(Dialogs::Button::Closed); // whatever closed the box
            s.button->click();
            if (passes) {
                QVERIFY(app.script().prompts().isEmpty());
                QVERIFY(s.window->isVisible());
                QVERIFY(!Form1->isVisible());
                s.back->click();
            } else {
                QCOMPARE(app.script().prompts().size(), 1);
                QCOMPARE(app.script().prompts().first().kind, Dialogs::Kind::Warning);
                QCOMPARE(app.script().prompts().first().text,
                         QStringLiteral("Доступ в этот раздел имеет только Администратор!"));
                QCOMPARE(app.script().prompts().first().buttons, QList<Dialogs::Button>{Dialogs::Button::Ok});
                QVERIFY(!s.window->isVisible());
            }
            // Has to hold on both paths, after coming back from an opened section and after a
            // refusal; the next round clicks a button of this window.
            QVERIFY(Form1->isVisible());
        }
    }

    // A switch of user rebuilds the list from the staff dataset as it then
    // stands, once, and the new login names the new cashier.
    void switchUserRebuildsTheListOnce()
    {
        AppFixture app(
            signInWith({row(1, "Иванова", "Анна", "a"), row(2, "Ким", "Олег", "b"), row(3, "Иванова", "Вера", "c")}));
        QVERIFY(app.started());
        logIn(1, QStringLiteral("b"));
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Кассир: Ким Олег "));

        // meanwhile one employee joins and one leaves
        Dataset *staff = Form8->ADOQuery1;
        // The changes go through the staff window's own dataset, the one the login list is rebuilt
        // from.
        staff->insert();
        staff->setFieldText(QStringLiteral("Фамилия"), QStringLiteral("Орлова"));
        staff->setFieldText(QStringLiteral("Имя"), QStringLiteral("Ева"));
        staff->post();
        // remove() deletes the current record, so the cursor is put on the first one, key 1,
        // beforehand.
        staff->first();
        staff->remove(); // Иванова Анна
        staff->first();

        // Text left in the password field must be gone after the switch, or the next user would
        // find it there.
        Form2->Edit2->setText(QStringLiteral("b"));
        Form16->sBitBtn1->click();
        QVERIFY(Form2->isVisible() && !Form1->isVisible());
        QVERIFY(Form2->Edit2->text().isEmpty());
        QCOMPARE(items(Form2->ComboBox1), (QStringList{"Ким Олег", "Иванова Вера", "Орлова Ева"}));
        QCOMPARE(items(Form2->ComboBox2), (QStringList{"Ким", "Иванова", "Орлова"}));
        QCOMPARE(keys().mid(0, 2), (QList<qint64>{2, 3}));
        // The added record was given no key, so its value is not fixed here; it only has to lie
        // above the existing 3.
        QVERIFY(keys()[2] > 3);
        QCOMPARE(Form2->ComboBox1->currentIndex(), 0);

        // the second Иванова now stands at position 1 with key 3
        logIn(1, QStringLiteral("c"));
        QVERIFY(Form1->isVisible());
        // Before the switch entry 1 was Ким Олег with key 2. Key 3 shows that names and keys were
        // rebuilt together.
        QCOMPARE(Form2->currentEmployeeKey(), qint64(3));
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Кассир: Иванова Вера "));

        // every show refills the list only once
        Form16->sBitBtn1->click();
        // A list that was appended to instead of refilled would hold 6 entries here.
        QCOMPARE(Form2->ComboBox1->count(), 3);
    }

    // A switch of user takes the list built before while the staff records are
    // the same, and builds it again once they change, here or elsewhere.
    void aSwitchBuildsTheListAgainOnlyForChangedRecords()
    {
        AppFixture app(
            signInWith({row(1, "Иванова", "Анна", "a"), row(2, "Ким", "Олег", "b"), row(3, "Ли", "Вера", "c")}));
        QVERIFY(app.started());
        const QStringList first{"Иванова Анна", "Ким Олег", "Ли Вера"};
        logIn(1, QStringLiteral("b"));

        // what the list showed was changed by hand: the records still name the same people
        Form2->ComboBox1->setItemText(0, QStringLiteral("Другая Анна"));
        Form16->sBitBtn1->click();
        // The earlier list is taken again, yet the hand-made text must not survive in it: the
        // entries have to come back as the records name them.
        QCOMPARE(items(Form2->ComboBox1), first);
        QCOMPARE(items(Form2->ComboBox2), (QStringList{"Иванова", "Ким", "Ли"}));
        QCOMPARE(keys(), (QList<qint64>{1, 2, 3}));
        // Even without a new walk the dataset has to stand where a walk would leave it: past its
        // end, with the current row on the last of the three records, index 2.
        QVERIFY(Form8->ADOQuery1->eof());
        QCOMPARE(Form8->ADOQuery1->currentRow(), 2);

        // a record edited in the staff window
        Dataset *staff = Form8->ADOQuery1;
        // Record 2 is Ким Олег. Only the surname is changed, so the key and the number of records
        // stay the same; a check that compared just those would miss the edit.
        staff->setRecNo(2);
        staff->edit();
        staff->setFieldText(QStringLiteral("Фамилия"), QStringLiteral("Орлов"));
        staff->post();
        // The list is renewed by a switch of user, so a session is opened first, with an entry the
        // edit did not touch.
        logIn(0, QStringLiteral("a"));
        Form16->sBitBtn1->click();
        QCOMPARE(items(Form2->ComboBox1), (QStringList{"Иванова Анна", "Орлов Олег", "Ли Вера"}));
        QCOMPARE(items(Form2->ComboBox2), (QStringList{"Иванова", "Орлов", "Ли"}));

        // a record changed by another counter, seen once the staff window reads again
        {
            // A second dataset on the same connection plays the other counter. Its block ends
            // before reload(), so it no longer exists when the staff window reads again.
            Dataset other(Schema::kStaffConnection, QStringLiteral("select * from Sotr"));
            other.open();
            other.last();
            other.edit();
            other.setFieldText(QStringLiteral("Имя"), QStringLiteral("Вероника"));
            other.post();
        }
        staff->reload();
        logIn(1, QStringLiteral("b"));
        Form16->sBitBtn1->click();
        QCOMPARE(items(Form2->ComboBox1), (QStringList{"Иванова Анна", "Орлов Олег", "Ли Вероника"}));
        QCOMPARE(keys(), (QList<qint64>{1, 2, 3}));

        // the password is the selected record's, found by its key
        logIn(2, QStringLiteral("c"));
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Кассир: Ли Вероника "));
    }

    // The walk that fills the list does not drag the staff grid through every
    // record: it moves once, to the record the walk ends on.
    void theListWalkMovesTheStaffGridOnce()
    {
        AppFixture app(signInWith({row(1, "Иванова", "Анна", "a"), row(2, "Ким", "Олег", "b"),
                                   row(3, "Ли", "Вера", "c"), row(4, "Орлова", "Ева", "d")}));
        QVERIFY(app.started());
        logIn(0, QStringLiteral("a"));
        // Puts the grid on row 0 before the spy is created. This move is then not counted, and the
        // walk has a real distance to cover, from row 0 to row 3.
        Form8->ADOQuery1->first();
        QCOMPARE(Form8->DBGrid1->currentIndex().row(), 0);
        QSignalSpy moves(Form8->DBGrid1->selectionModel(), &QItemSelectionModel::currentChanged);
        Form16->sBitBtn1->click();
        QCOMPARE(Form2->ComboBox1->count(), 4);
        // A grid that followed each step would report three changes, 0 to 1, 1 to 2 and 2 to 3;
        // only the jump from 0 to 3 is allowed.
        QCOMPARE(moves.count(), 1);
        QCOMPARE(Form8->ADOQuery1->currentRow(), 3);
        QCOMPARE(Form8->DBGrid1->currentIndex().row(), 3);
        QCOMPARE(Form8->DBGrid1->indicatorText(3), QStringLiteral("▶"));
    }

    // The staff window's surname search is its own: the login list still
    // names everyone, each with their key, and the search stays in force.
    void aStaffSearchLeavesEveryoneInTheList()
    {
        AppFixture app(signInWith({row(2, "Ким", "Олег", "b"), row(5, "Смирнов", "Пётр", "s5"),
                                   row(8, "Ли", "Вера", "l"), row(13, "Смирнов", "Илья", "s13")}));
        QVERIFY(app.started());
        logIn(0, QStringLiteral("b"));
        // The filter leaves only keys 5 and 13 visible in the dataset, while the login list still
        // has to offer all four people.
        Form8->ADOQuery1->setFilter(QStringLiteral("Фамилия = 'Смирнов'"));
        Form8->ADOQuery1->setFiltered(true);
        // The first round switches user right after the filter is set, the second after a login
        // made under it. Round 0 logs in entry 0 and round 1 entry 2, both of them people the
        // filter hides.
        for (int round = 0; round < 2; ++round) {
            Form16->sBitBtn1->click();
            QCOMPARE(items(Form2->ComboBox1), (QStringList{"Ким Олег", "Смирнов Пётр", "Ли Вера", "Смирнов Илья"}));
            QCOMPARE(items(Form2->ComboBox2), (QStringList{"Ким", "Смирнов", "Ли", "Смирнов"}));
            QCOMPARE(keys(), (QList<qint64>{2, 5, 8, 13}));
            QVERIFY(Form8->ADOQuery1->filtered());
            // Still two records: building the full list must neither drop the search nor widen it.
            QCOMPARE(Form8->ADOQuery1->recordCount(), 2);
            logIn(round == 0 ? 0 : 2, round == 0 ? QStringLiteral("b") : QStringLiteral("l"));
            QVERIFY(Form1->isVisible());
        }
        QCOMPARE(Form2->currentEmployeeKey(), qint64(8));

        Form16->sBitBtn1->click();
        app.script().pushButton(Dialogs::Button::Ok);
        // Entries 1 and 3 are namesakes with keys 5 and 13. The filtered dataset has just two
        // records, so an entry's index does not match a record's position there, and the surname
        // fits both; only the key tells whose password counts.
        logIn(1, QStringLiteral("s13"));
        QCOMPARE(app.script().prompts().size(), 1);
        QCOMPARE(app.script().prompts().first().text, QStringLiteral("Введен не верный пароль!"));
        logIn(3, QStringLiteral("s13"));
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form2->currentEmployeeKey(), qint64(13));
    }

    void theCashierLineFollowsEveryShow()
    {
        AppFixture app(signInWith({row(1, "Иванова", "Анна", "a")}));
        QVERIFY(app.started());
        // Before the first login the line holds its prefix alone, although the list already has an
        // entry selected.
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Кассир: "));
        logIn(0, QStringLiteral("a"));
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Кассир: Иванова Анна "));
        Form1->SpeedButton5->click(); // a section and back
        // Renamed while the section is open. The line must show the new text on return, so it is
        // read from the selected entry at each show and not kept from the login.
        Form2->ComboBox1->setItemText(0, QStringLiteral("Другая Анна"));
        Form6->exit->click();
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Кассир: Другая Анна "));
    }

    // A record missing its surname or first name is listed by the part it
    // has, with no blank before or after it, and that employee logs in.
    void aNameMissingAPartHasNoStrayBlank_data()
    {
        QTest::addColumn<QVariant>("surname");
        QTest::addColumn<QVariant>("firstName");
        QTest::addColumn<QString>("shown");
        // Null and empty are separate rows because the column can hold either, and both have to
        // count as a missing part.
        QTest::newRow("no surname (null)") << QVariant() << QVariant("Пусто") << "Пусто";
        QTest::newRow("no surname (empty)") << QVariant("") << QVariant("Пусто") << "Пусто";
        QTest::newRow("no first name") << QVariant("Петрова") << QVariant() << "Петрова";
        QTest::newRow("both") << QVariant("Петрова") << QVariant("Анна") << "Петрова Анна";
    }
    void aNameMissingAPartHasNoStrayBlank()
    {
        QFETCH(QVariant, surname);
        QFETCH(QVariant, firstName);
        QFETCH(QString, shown);
        // signInWith() writes the plain rows first, and this callback then overwrites the names of
        // record 2: StaffRow keeps names as QString, while the raw statement binds a QVariant that
        // may be null. It runs before the windows are created, so the start-up list already has to
        // cope with the gap. Capturing by reference works because the fetched values live until
        // the test ends.
        AppFixture app(signInWith({row(1, "Иванова", "Анна", "a"), row(2, "x", "x", "b")}, [&] {
            RawSql::exec(Schema::kStaffFile, QStringLiteral("UPDATE Sotr SET Фамилия = ?, Имя = ? WHERE № = 2"),
                         {surname, firstName});
        }));
        QVERIFY(app.started());
        QCOMPARE(items(Form2->ComboBox1), (QStringList{"Иванова Анна", shown}));
        app.script().clear();
        logIn(1, QStringLiteral("b"));
        QVERIFY2(app.script().prompts().isEmpty(), qPrintable(app.script().report()));
        QVERIFY(Form1->isVisible());
        // A missing name part must not disturb the key: entry 1 still has to open the session of
        // record 2.
        QCOMPARE(Form2->currentEmployeeKey(), qint64(2));
        QCOMPARE(Form1->Label1->text(), QStringLiteral("Кассир: ") + shown + u' ');
    }
};

SDOBNICA_TEST_MAIN(LoginTest)
#include "test_login.moc"
