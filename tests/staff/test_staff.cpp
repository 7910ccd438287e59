/*
 * Runs the staff window (Form8), the add dialog (Form7) and the edit dialog (Form15) on a staff
 * table with known contents. The tests act through the widgets and compare three views: the shared
 * dataset behind the grid, the file as read by a separate dataset, and the login list in Form2.
 * init() seeds the table and starts a new application for each test or data row, so keys and
 * values written into the tests hold regardless of order. Prompts are answered from the script,
 * whose answers must be queued before the click that needs them.
 */
#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "DialogScript.h"
#include "data/Dataset.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "sales/Unit3.h"
#include "signin/Unit1.h"
#include "signin/Unit16.h"
#include "signin/Unit2.h"
#include "staff/Employee.h"
#include "staff/Unit15.h"
#include "staff/Unit7.h"
#include "staff/Unit8.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QHeaderView>
#include <QImage>

using Dialogs::Button;
using Dialogs::Kind;

namespace {

// One employee as the tests compare it. Dates and numbers are kept as the dataset's display text,
// so a stored 1988-11-11 reads 11.11.1988 and 25000.5 reads 25000,5. Password and photo stay
// variants, so that NULL can be told from an empty value.
struct Row
{
    // Stays 0 in the Row that fileRow() returns for an absent employee; seeded keys begin at 1.
    qint64 key = 0;
    QString surname, firstName, birthDate, sex, salary;
    QVariant password, photo;
};

// The staff table as it stands in the file, read by a dataset of its own.
QList<Row> fileRows()
{
    // A separate dataset has its own cursor and no filter, so a search in the window does not hide
    // rows here and reading does not move the grid. Callers count on key order: the last row is
    // the newest employee, and index 1 is key 2 in the seeded table.
    Dataset table(Schema::kStaffConnection, QStringLiteral("select * from Sotr"));
    table.open();
    QList<Row> rows;
    for (; !table.eof(); table.next()) {
        Row r;
        r.key = table.fieldValue(Schema::kKey).toLongLong();
        r.surname = table.fieldText(Schema::kSurname);
        r.firstName = table.fieldText(Schema::kFirstName);
        r.birthDate = table.fieldText(Schema::kBirthDate);
        r.sex = table.fieldText(Schema::kSex);
        r.salary = table.fieldText(Schema::kSalary);
        r.password = table.fieldValue(Schema::kPassword);
        r.photo = table.fieldValue(Schema::kPhoto);
        rows << r;
    }
    return rows;
}

// Reads the whole table again at each call, so it gives the state after the latest command, not a
// remembered one.
Row fileRow(qint64 key)
{
    for (const Row &r : fileRows())
        if (r.key == key)
            return r;
    return {};
}

// Turns the table into one text, so a single comparison proves that nothing was added, removed or
// changed, and a failure prints the differing lines. A photo counts by its size only and the
// password is left out; tests about those compare the columns themselves.
QString describe(const QList<Row> &rows)
{
    QStringList lines;
    for (const Row &r : rows)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 photo=%7")
                     .arg(r.key)
                     .arg(r.surname, r.firstName, r.birthDate, r.sex, r.salary)
                     .arg(r.photo.toByteArray().size());
    return lines.join(u'\n');
}

// Known staff, keys 1..6 without gaps. Two employees share the surname with a
// quote in it; "OBrien" differs from it only by that quote.
void seedStaff()
{
    Dataset exec(Schema::kStaffConnection);
    exec.setSql(QStringLiteral("DELETE FROM Sotr"));
    exec.execSql();
    // SQLite keeps the last key given out by an AUTOINCREMENT column in sqlite_sequence, and
    // deleting the rows does not reset it. Without this the new rows would not start at 1, and the
    // fixed keys in the tests would miss.
    exec.setSql(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'Sotr'"));
    exec.execSql();
    // Surname, first name, birth date, sex, salary, password. Employee 3 earns exactly the
    // highlighting threshold, and employee 5 has neither sex nor password and a salary with a
    // fraction. The passwords are stored as they stand here, and dismiss() logs in with one of
    // them.
    const QList<QStringList> staff{
        {"Ravozad", "Dozov", "1985-03-12", "Муж.", "45000", "admin"},
        {"O'Brien", "Kate", "1990-07-01", "Жен.", "30000", "kate"},
        {"Иванова", "Анна", "1992-01-20", "Жен.", "40000", "anna"},
        {"O'Brien", "Sean", "1988-11-11", "Муж.", "41000", "sean"},
        {"OBrien", "Tom", "1979-05-30", "", "25000.5", ""},
        {"Dadad", "Dava", "1970-02-02", "Муж.", "50000", "dava"},
    };
    for (const QStringList &s : staff) {
        exec.setSql(QStringLiteral("INSERT INTO Sotr (Фамилия, Имя, Дата_рождения, Пол, Зарплата, Пароль) "
                                   "VALUES (:f, :i, :d, :p, :z, :w)"));
        exec.setParameter(QStringLiteral(":f"), s[0]);
        exec.setParameter(QStringLiteral(":i"), s[1]);
        exec.setParameter(QStringLiteral(":d"), s[2]);
        // An empty text becomes NULL, not an empty string; emptySexKeepsTheRadioPair() uses that
        // record.
        exec.setParameter(QStringLiteral(":p"), s[3].isEmpty() ? QVariant() : QVariant(s[3]));
        exec.setParameter(QStringLiteral(":z"), s[4].toDouble());
        exec.setParameter(QStringLiteral(":w"), s[5].isEmpty() ? QVariant() : QVariant(s[5]));
        exec.execSql();
    }
}

// Makes a real BMP file in memory, which the tests store as it is, cut short or alter. A failure
// ends the program, since without its fixture no photo test would mean anything.
QByteArray bmpBytes(int width, int height, QColor colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        qFatal("cannot make a BMP fixture");
    return bytes;
}

// Writes into the current directory and returns the absolute path, as a file dialog would. The
// file is flushed and closed when the QFile goes out of scope on return. Empty contents are
// accepted too: zero bytes written equals the size zero.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a fixture");
    return QFileInfo(file).absoluteFilePath();
}

} // namespace

// The staff window, the add- and edit-employee dialogs, and what they do to
// the shared staff dataset as the login list sees it.
class StaffTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Points into m_app and is not owned; usable from init() until cleanup() resets both.
    RecordingScript *m_script = nullptr;

    // The dataset shared by the grid, the picture box and the dialogs. Its cursor, filter and
    // state are what the window's commands work on.
    static Dataset *staff() { return Form8->ADOQuery1; }

    // Lists what the grid shows, in its order: under a search, recordCount() covers only the
    // employees found. Rows are read by number, so the cursor stays where the window put it.
    static QStringList gridSurnames()
    {
        QStringList names;
        const int column = staff()->fieldIndex(Schema::kSurname);
        for (int row = 0; row < staff()->recordCount(); ++row)
            names << staff()->text(row, column);
        return names;
    }

    // Moves the staff grid to the employee with this key.
    static void selectKey(qint64 key)
    {
        const int column = staff()->fieldIndex(Schema::kKey);
        for (int row = 0; row < staff()->recordCount(); ++row)
            if (staff()->value(row, column).toLongLong() == key) {
                DBGrid *grid = Form8->DBGrid1;
                grid->setCurrentIndex(grid->model()->index(row, 0));
                // Commands act on the dataset's current record, so the test goes on only when the
                // cursor has really followed the grid.
                QCOMPARE(staff()->fieldValue(Schema::kKey).toLongLong(), key);
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no employee %1 in the grid").arg(key)));
    }

    // The administrator in the staff window, as the main menu leaves it.
    static void openStaffWindow()
    {
        Form2->hide();
        Form1->hide();
        Form8->show();
    }

    // "Сменить пользователя": the login list is rebuilt from the staff dataset.
    static void switchUser()
    {
        // Hidden first, so that the visibility check below proves the button brought the login
        // back.
        Form2->hide();
        // click() works on a button whose window was never shown, so Form16 need not be opened.
        Form16->sBitBtn1->click();
        QVERIFY(Form2->isVisible());
    }

    // A name in the login list, together with the key Form2 reports while that name is selected.
    struct LoginEntry
    {
        QString name;
        qint64 key;
    };
    // Form2 tells the key of its current entry only, so each entry is selected in turn. The
    // selection ends on the first entry, not on the one that was current before; an empty list is
    // left alone.
    static QList<LoginEntry> loginEntries()
    {
        QList<LoginEntry> entries;
        for (int i = 0; i < Form2->ComboBox1->count(); ++i) {
            Form2->ComboBox1->setCurrentIndex(i);
            entries.append({Form2->ComboBox1->currentText(), Form2->currentEmployeeKey()});
        }
        if (!entries.isEmpty())
            Form2->ComboBox1->setCurrentIndex(0);
        return entries;
    }
    static QStringList loginNames()
    {
        QStringList names;
        for (const LoginEntry &e : loginEntries())
            names << e.name;
        return names;
    }
    // Every login entry carries the key of the record with that name.
    static void verifyLoginKeys()
    {
        const QList<Row> rows = fileRows();
        for (const LoginEntry &e : loginEntries()) {
            bool found = false;
            for (const Row &r : rows)
                if (r.surname + u' ' + r.firstName == e.name) {
                    QCOMPARE(e.key, r.key);
                    found = true;
                }
            QVERIFY2(found, qPrintable(e.name));
        }
    }

    // Counts from the latest clear() of the script; init() has already cleared what came up at the
    // start.
    void verifyNoPrompts() { QVERIFY2(m_script->prompts().isEmpty(), qPrintable(m_script->report())); }
    void verifyOnePrompt(Kind kind, const QString &text)
    {
        // Checked first, because its message is the script's report, which says more than a wrong
        // count would.
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        QCOMPARE(m_script->prompts().size(), 1);
        QCOMPARE(m_script->prompts().first().kind, kind);
        QCOMPARE(m_script->prompts().first().text, text);
    }

    // Fills the add dialog; sex is 1 for «Муж.», 2 for «Жен.» and 0 for neither.
    static void fillForm7(const QString &surname, const QString &firstName, const QString &date, const QString &salary,
                          int sex)
    {
        Form7->Edit1->setText(surname);
        Form7->Edit2->setText(firstName);
        Form7->sDateEdit1->setMaskText(date);
        Form7->Edit3->setText(salary);
        // A checked button in an exclusive pair cannot be unchecked by setChecked(false), so sex 0
        // would leave an earlier choice standing. The pair is made independent, set, and tied
        // together again.
        Form7->RadioButton1->setAutoExclusive(false);
        Form7->RadioButton2->setAutoExclusive(false);
        Form7->RadioButton1->setChecked(sex == 1);
        Form7->RadioButton2->setChecked(sex == 2);
        Form7->RadioButton1->setAutoExclusive(true);
        Form7->RadioButton2->setAutoExclusive(true);
    }

private Q_SLOTS:
    // The table is seeded through the prepare callback, so the login list and the staff dataset
    // are filled from the six known employees.
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        AppFixture::Options options;
        options.prepare = seedStaff;
        m_app = std::make_unique<AppFixture>(options);
        m_script = &m_app->script();
        QVERIFY2(m_app->started(), qPrintable(m_script->report()));
        m_script->clear();
    }
    void cleanup()
    {
        m_app.reset();
        m_script = nullptr;
    }

    // Fixes what a user sees before doing anything: columns, captions, hidden controls and the
    // empty add dialog.
    void windowLayout()
    {
        openStaffWindow();
        const QList<DBGridColumn> columns = Form8->DBGrid1->columns();
        const QStringList fields{"Фамилия", "Имя", "Дата_рождения", "Пол", "Зарплата"};
        const QList<int> widths{94, 105, 120, 54, 95};
        // Compared before the loop, which uses one index for the columns and both expected lists.
        QCOMPARE(columns.size(), fields.size());
        for (int i = 0; i < columns.size(); ++i) {
            QCOMPARE(columns[i].field, fields[i]);
            QCOMPARE(columns[i].width, widths[i]);
            QVERIFY(columns[i].boldTitle);
            QVERIFY(columns[i].alignment & Qt::AlignHCenter);
            QVERIFY(columns[i].titleAlignment & Qt::AlignHCenter);
            // The description of the column and the width the grid really gives it are separate
            // values; both must agree.
            QCOMPARE(Form8->DBGrid1->columnWidth(i), widths[i]);
        }
        QCOMPARE(Form8->DBImage1->size(), QSize(150, 149));
        QCOMPARE(Form8->Label1->text(), QStringLiteral("Поиск по фамилии:"));
        const QList<QPair<QAbstractButton *, QString>> captions{{Form8->Button1, "Найти"},
                                                                {Form8->Button2, "Добавить сотрудника"},
                                                                {Form8->Button3, "Уволить сотрудника"},
                                                                {Form8->Button4, "Добавить фото"},
                                                                {Form8->Button5, "Удалить фото"},
                                                                {Form7->Button1, "Ok"},
                                                                {Form7->Button2, "Cancel"},
                                                                {Form7->RadioButton1, "Муж."},
                                                                {Form7->RadioButton2, "Жен."},
                                                                {Form15->SpeedButton1, "Применить"},
                                                                {Form15->SpeedButton2, "Выход"},
                                                                {Form15->RadioButton1, "Муж."},
                                                                {Form15->RadioButton2, "Жен."}};
        for (const auto &[button, caption] : captions)
            QCOMPARE(button->text(), caption);
        // isVisibleTo() asks whether the control would show if its window did. isVisible() would
        // be false here in any case, as Form15 has not been opened.
        QVERIFY(!Form15->Edit4->isVisibleTo(Form15));
        QVERIFY(!Form8->CbLine->isVisibleTo(Form8) && Form8->CbLine->isChecked());
        QVERIFY(!Form8->CheckLarge->isVisibleTo(Form8) && Form8->CheckLarge->isChecked());
        // Form7 starts empty, with the blank date pattern and no sex chosen.
        QCOMPARE(Form7->sDateEdit1->maskText(), QStringLiteral("  .  .    "));
        QVERIFY(Form7->Edit1->text().isEmpty() && Form7->Edit3->text().isEmpty());
        QVERIFY(!Form7->RadioButton1->isChecked() && !Form7->RadioButton2->isChecked());
        QCOMPARE(gridSurnames().size(), 6);
        verifyNoPrompts();
    }

    // The shared highlighting rules (tested as a table in the catalogue) are
    // installed on Зарплата with this window's threshold, 40000: at it the
    // cell is pale, not bold.
    void salaryHighlighting()
    {
        // The function is called directly on a made-up cell and surface, so its result is read
        // from the surface and no painting or screen is needed.
        QVERIFY(Form8->DBGrid1->drawColumnCell());
        DrawCellInfo cell;
        cell.fieldName = "Зарплата";
        // Exactly the threshold, which tells "at least" from "more than": bold type must not
        // appear yet.
        cell.value = 40000.0;
        cell.recNo = 2; // an even row: no stripe
        DrawSurface surface;
        surface.background = Qt::white;
        surface.textColor = Qt::black;
        Form8->DBGrid1->drawColumnCell()(cell, surface);
        QVERIFY(!surface.font.bold());
        QCOMPARE(surface.background, QColor(245, 245, 220));
    }

    // Expected surnames are in the order of the keys. The two spellings of O'Brien show that the
    // quote counts as an ordinary letter of the name.
    void surnameSearch_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("quote in the surname") << "O'Brien" << QStringList{"O'Brien", "O'Brien"};
        QTest::newRow("the same without the quote") << "OBrien" << QStringList{"OBrien"};
        QTest::newRow("cyrillic") << "Иванова" << QStringList{"Иванова"};
        QTest::newRow("nobody") << "Петров" << QStringList{};
        // Put between quotes in a condition, this text would end the literal and add ''='', which
        // is true for everyone. As a plain value it matches no surname, so nobody may be found.
        QTest::newRow("quote that would close the literal") << "O' OR ''='" << QStringList{};
        QTest::newRow("lone quote") << "'" << QStringList{};
        // An empty search removes the filter, so all six come back and filtered() is false.
        QTest::newRow("empty: everyone") << ""
                                         << QStringList{"Ravozad", "O'Brien", "Иванова", "O'Brien", "OBrien", "Dadad"};
    }
    // Follows one search through the grid, the login list, a reopening of the staff window and the
    // double-click that ends it. The filter belongs to the dataset shared with the login, so each
    // of these could lose it or be cut short by it.
    void surnameSearch()
    {
        QFETCH(QString, surname);
        QFETCH(QStringList, found);
        openStaffWindow();
        Form8->Edit1->setText(surname);
        Form8->Button1->click();
        verifyNoPrompts();
        QCOMPARE(gridSurnames(), found);
        QCOMPARE(staff()->filtered(), !surname.isEmpty());
        if (found.isEmpty()) {
            // With nobody found there is no current record: the photo box is empty and the row id
            // is -1, the value the commands take for no employee.
            QVERIFY(Form8->DBImage1->isBlank());
            QCOMPARE(staff()->currentRowId(), qint64(-1));
        } else {
            QCOMPARE(staff()->recNo(), 1); // the cursor on the first found
        }

        // Never seen by the login list, which names everyone at the next
        // switch of user; kept through the staff window's reload on its next
        // show.
        Form8->SpeedButton1->click();
        switchUser();
        QStringList everyone;
        // The full list comes from the file, so it does not depend on the filter being tested.
        for (const Row &r : fileRows())
            everyone << r.surname + u' ' + r.firstName;
        QCOMPARE(loginNames(), everyone);
        verifyLoginKeys();
        // Building the login list must also put the filter back as it was.
        QCOMPARE(staff()->filtered(), !surname.isEmpty());
        openStaffWindow();
        QCOMPARE(gridSurnames(), found);

        // A double-click in the search box brings everyone back.
        QTest::mouseDClick(Form8->Edit1, Qt::LeftButton);
        QVERIFY(Form8->Edit1->text().isEmpty());
        QVERIFY(!staff()->filtered());
        QCOMPARE(gridSurnames().size(), 6);
        Form8->SpeedButton1->click();
        switchUser();
        QCOMPARE(loginNames().size(), 6);
        verifyNoPrompts();
    }

    // Salaries are compared as display text, so both ways of typing the fraction must come back as
    // 35000,5.
    void addEmployee_data()
    {
        QTest::addColumn<int>("sex");
        QTest::addColumn<QString>("storedSex");
        QTest::addColumn<QString>("salary");
        QTest::addColumn<QString>("storedSalary");
        QTest::newRow("male") << 1 << "Муж."
                              << "35000,5"
                              << "35000,5";
        // A point is the comma it means.
        QTest::newRow("female, salary with a point") << 2 << "Жен."
                                                     << "35000.5"
                                                     << "35000,5";
        // The stored sex is expected to read as empty, with neither button pressed and no
        // complaint.
        QTest::newRow("none chosen") << 0 << ""
                                     << "35000"
                                     << "35000";
    }
    // Adds one employee through Form7, then checks the record, what is left in the boxes and the
    // login list.
    void addEmployee()
    {
        QFETCH(int, sex);
        QFETCH(QString, storedSex);
        QFETCH(QString, salary);
        QFETCH(QString, storedSalary);
        openStaffWindow();
        Form8->Button2->click();
        QVERIFY(Form7->isVisible());
        // The dialog is not modal, so click() returns at once and the test can fill the boxes
        // itself.
        QVERIFY(!Form7->isModal());
        QVERIFY(Form8->isVisible());

        fillForm7(QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("05.06.1995"), salary, sex);
        Form7->Button1->click();
        verifyNoPrompts();
        QVERIFY(!Form7->isVisible());

        const QList<Row> rows = fileRows();
        QCOMPARE(rows.size(), 7);
        const Row added = rows.last();
        // The seeded keys end at 6 and numbering was restarted, so the next key is 7.
        QCOMPARE(added.key, qint64(7));
        QCOMPARE(added.surname, QStringLiteral("Петров"));
        QCOMPARE(added.firstName, QStringLiteral("Иван"));
        QCOMPARE(added.birthDate, QStringLiteral("05.06.1995"));
        QCOMPARE(added.sex, storedSex);
        QCOMPARE(added.salary, storedSalary);
        // The add dialog has no password box, and the column stays NULL, as does the photo.
        QVERIFY(added.password.isNull());
        QVERIFY(added.photo.isNull());
        // Browse means that the insert was posted and no half-made record waits in the shared
        // dataset.
        QCOMPARE(staff()->state(), Dataset::State::Browse);

        // Only surname, first name and date are emptied.
        QVERIFY(Form7->Edit1->text().isEmpty());
        QVERIFY(Form7->Edit2->text().isEmpty());
        QCOMPARE(Form7->sDateEdit1->maskText(), QStringLiteral("  .  .    "));
        QCOMPARE(Form7->Edit3->text(), salary);
        QCOMPARE(Form7->RadioButton1->isChecked(), sex == 1);
        QCOMPARE(Form7->RadioButton2->isChecked(), sex == 2);

        // Listed at the next switch of user, with its own key.
        switchUser();
        const QList<LoginEntry> entries = loginEntries();
        QCOMPARE(entries.size(), 7);
        QCOMPARE(entries.last().name, QStringLiteral("Петров Иван"));
        QCOMPARE(entries.last().key, qint64(7));
        verifyLoginKeys();
    }

    // Contrast to addEmployee(): «Ok» empties the name and date boxes, while cancelling leaves
    // them filled for the next opening and writes nothing.
    void cancelKeepsTheBoxes()
    {
        openStaffWindow();
        Form8->Button2->click();
        fillForm7(QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("05.06.1995"),
                  QStringLiteral("35000"), 1);
        Form7->Button2->click();
        QVERIFY(!Form7->isVisible());
        QCOMPARE(fileRows().size(), 6);
        Form8->Button2->click();
        QCOMPARE(Form7->Edit1->text(), QStringLiteral("Петров"));
        QCOMPARE(Form7->sDateEdit1->maskText(), QStringLiteral("05.06.1995"));
        QVERIFY(Form7->RadioButton1->isChecked());
        verifyNoPrompts();
    }

    // A value its column cannot take stops the command before a record is
    // started: nothing is written, nothing is left pending, the dialog stays.
    void badValues_data()
    {
        // Each row is run through both dialogs, which must refuse it with the same message.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("salary");
        QTest::addColumn<QString>("message");
        const QString date = QStringLiteral("Дата рождения — дата в виде ДД.ММ.ГГГГ, например 05.06.1995.");
        const QString salary = QStringLiteral("Зарплата — число, например 1050 или 1050,5.");
        QTest::newRow("empty date") << "  .  .    "
                                    << "30000" << date;
        // The mask keeps blanks for digits not typed yet, so an unfinished date still has its dots
        // and its full length.
        QTest::newRow("partly typed date") << "12.03.    "
                                           << "30000" << date;
        // Has the right shape but is not in the calendar, so checking the pattern alone would let
        // it through.
        QTest::newRow("no such day") << "31.02.2000"
                                     << "30000" << date;
        QTest::newRow("salary not a number") << "05.06.1995"
                                             << "много" << salary;
        QTest::newRow("a letter for a zero") << "05.06.1995"
                                             << "30o00" << salary;
        // One point is accepted as the decimal comma; with two the text is no number, and they are
        // not taken for thousands separators.
        QTest::newRow("two points") << "05.06.1995"
                                    << "30.000.5" << salary;
    }
    void badValues()
    {
        QFETCH(QString, date);
        QFETCH(QString, salary);
        QFETCH(QString, message);
        openStaffWindow();
        const QList<Row> before = fileRows();

        // Form7 "Ok"
        Form8->Button2->click();
        fillForm7(QStringLiteral("Петров"), QStringLiteral("Иван"), date, salary, 1);
        m_script->pushButton(Button::Ok);
        Form7->Button1->click();
        // These refusals arrive as Kind::Exception, unlike the warnings the windows show for a
        // missing employee or an empty box.
        verifyOnePrompt(Kind::Exception, message);
        QCOMPARE(staff()->state(), Dataset::State::Browse);
        QVERIFY(Form7->isVisible());
        QCOMPARE(Form7->Edit1->text(), QStringLiteral("Петров"));
        QCOMPARE(Form7->sDateEdit1->maskText(), date);

        // Form15 "Применить" on employee 3
        m_script->clear();
        selectKey(3);
        Form8->DBGrid1DblClick();
        QVERIFY(Form15->isVisible());
        Form15->Edit1->setText(QStringLiteral("Сидорова"));
        Form15->sDateEdit1->setMaskText(date);
        Form15->Edit3->setText(salary);
        m_script->pushButton(Button::Ok);
        Form15->SpeedButton1->click();
        verifyOnePrompt(Kind::Exception, message);
        QCOMPARE(staff()->state(), Dataset::State::Browse);
        QVERIFY(Form15->isVisible());

        // Moving the cursor would post a half-filled record; there is none.
        staff()->first();
        staff()->last();
        Form8->SpeedButton1->click();
        QCOMPARE(describe(fileRows()), describe(before));
    }

    // The three salary rows show that Enter in Edit3 looks at the first name and not at the
    // salary: 30000 with no first name is warned about, while an empty salary with a first name
    // moves on to the date.
    void enterInForm7_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("salary");
        QTest::addColumn<QString>("focusAfter"); // empty: warned, focus stays
        QTest::newRow("surname filled") << "Edit1"
                                        << "Петров"
                                        << ""
                                        << ""
                                        << "Edit2";
        QTest::newRow("surname empty") << "Edit1"
                                       << ""
                                       << "Иван"
                                       << ""
                                       << "";
        QTest::newRow("first name filled") << "Edit2"
                                           << ""
                                           << "Иван"
                                           << ""
                                           << "sDateEdit1";
        QTest::newRow("first name empty") << "Edit2"
                                          << "Петров"
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("salary, first name empty") << "Edit3"
                                                  << "Петров"
                                                  << ""
                                                  << "30000"
                                                  << "";
        QTest::newRow("salary, first name filled") << "Edit3"
                                                   << ""
                                                   << "Иван"
                                                   << ""
                                                   << "sDateEdit1";
        QTest::newRow("salary, all filled") << "Edit3"
                                            << "Петров"
                                            << "Иван"
                                            << "30000"
                                            << "sDateEdit1";
    }
    void enterInForm7()
    {
        QFETCH(QString, box);
        QFETCH(QString, surname);
        QFETCH(QString, firstName);
        QFETCH(QString, salary);
        QFETCH(QString, focusAfter);
        openStaffWindow();
        Form8->Button2->click();
        fillForm7(surname, firstName, QStringLiteral("05.06.1995"), salary, 1);
        // The data rows name the boxes by object name, so findChild() turns the text into the
        // widget; an unknown name gives null and stops the test.
        auto *edit = Form7->findChild<QLineEdit *>(box);
        QVERIFY(edit);
        // The main Enter key and the one on the number pad are different key codes, and both must
        // work. The second pass sets the focus again, since the first may have moved it.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            m_script->clear();
            edit->setFocus();
            QCOMPARE(Form7->focusWidget(), edit);
            // An answer is queued only where a warning is expected, so a warning in another row is
            // not quietly answered.
            if (focusAfter.isEmpty())
                m_script->pushButton(Button::Ok);
            QTest::keyClick(edit, key);
            if (focusAfter.isEmpty()) {
                verifyOnePrompt(Kind::Warning, QStringLiteral("Заполните поле!"));
                QCOMPARE(Form7->focusWidget(), edit);
            } else {
                verifyNoPrompts();
                QCOMPARE(Form7->focusWidget()->objectName(), focusAfter);
            }
            // Enter never adds anyone and never closes the dialog.
            QVERIFY(Form7->isVisible());
            QCOMPARE(fileRows().size(), 6);
            QCOMPARE(staff()->state(), Dataset::State::Browse);
        }
    }

    // Opens the edit dialog by a double-click on the cell, where other tests call
    // DBGrid1DblClick() directly, and changes each editable field.
    void editEmployee()
    {
        openStaffWindow();
        selectKey(4);
        Form8->DBGrid1->viewport()->setFocus();
        // selectKey(4) made this cell current, so its rectangle gives a point that surely lies in
        // the right row.
        const QRect cell = Form8->DBGrid1->visualRect(Form8->DBGrid1->currentIndex());
        QTest::mouseClick(Form8->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(Form8->DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(Form15->isVisible());
        QVERIFY(!Form15->isModal());
        QCOMPARE(Form15->boundRowId(), staff()->currentRowId());
        QCOMPARE(Form15->Edit1->text(), QStringLiteral("O'Brien"));
        QCOMPARE(Form15->Edit2->text(), QStringLiteral("Sean"));
        QCOMPARE(Form15->sDateEdit1->maskText(), QStringLiteral("11.11.1988"));
        QCOMPARE(Form15->Edit3->text(), QStringLiteral("41000"));
        // Edit4 holds the stored sex as text and stays hidden; the radio buttons are what the user
        // sees of it.
        QCOMPARE(Form15->Edit4->text(), QStringLiteral("Муж."));
        QVERIFY(Form15->RadioButton1->isChecked());
        QCOMPARE(Form15->focusWidget(), Form15->Edit1);

        Form15->Edit1->setText(QStringLiteral("O'Neil"));
        Form15->Edit2->setText(QStringLiteral("Shane"));
        Form15->sDateEdit1->setMaskText(QStringLiteral("01.12.1987"));
        Form15->Edit3->setText(QStringLiteral("42000,75"));
        // The pair is exclusive, so this also unchecks «Муж.», which was loaded with the record.
        Form15->RadioButton2->setChecked(true);
        Form15->SpeedButton1->click();
        verifyNoPrompts();
        QVERIFY(!Form15->isVisible());
        const Row edited = fileRow(4);
        QCOMPARE(edited.surname, QStringLiteral("O'Neil"));
        QCOMPARE(edited.firstName, QStringLiteral("Shane"));
        QCOMPARE(edited.birthDate, QStringLiteral("01.12.1987"));
        QCOMPARE(edited.sex, QStringLiteral("Жен."));
        QCOMPARE(edited.salary, QStringLiteral("42000,75"));
        QCOMPARE(edited.password.toString(), QStringLiteral("sean")); // untouched
        QCOMPARE(fileRows().size(), 6);
    }

    // «Выход» drops the typed text: the whole table reads the same before and after.
    void exitWritesNothing()
    {
        openStaffWindow();
        selectKey(2);
        const QString before = describe(fileRows());
        Form8->DBGrid1DblClick();
        Form15->Edit1->setText(QStringLiteral("Другая"));
        Form15->Edit3->setText(QStringLiteral("1"));
        Form15->SpeedButton2->click();
        QVERIFY(!Form15->isVisible());
        QCOMPARE(describe(fileRows()), before);
        verifyNoPrompts();
    }

    // An employee without a sex leaves the radio buttons as the previous one set them. Employee 2
    // checks «Жен.»; employee 5 has nothing stored, so the choice stays, and «Применить» then
    // stores it for employee 5.
    void emptySexKeepsTheRadioPair()
    {
        openStaffWindow();
        selectKey(2); // Жен.
        Form8->DBGrid1DblClick();
        QVERIFY(Form15->RadioButton2->isChecked());
        Form15->SpeedButton2->click();
        selectKey(5); // no sex stored
        Form8->DBGrid1DblClick();
        QVERIFY(Form15->Edit4->text().isEmpty());
        QVERIFY(Form15->RadioButton2->isChecked());
        QCOMPARE(Form15->Edit3->text(), QStringLiteral("25000,5"));
        Form15->SpeedButton1->click();
        verifyNoPrompts();
        QCOMPARE(fileRow(5).sex, QStringLiteral("Жен."));
    }

    // The dialog writes the employee it loaded, wherever the grid went since.
    void editDialogStaysBound()
    {
        openStaffWindow();
        selectKey(2);
        Form8->DBGrid1DblClick();
        Form15->Edit3->setText(QStringLiteral("31000"));
        selectKey(3);
        // A second double-click only brings the dialog to the front.
        Form8->DBGrid1DblClick();
        QCOMPARE(Form15->Edit2->text(), QStringLiteral("Kate"));
        QCOMPARE(Form15->Edit3->text(), QStringLiteral("31000"));
        // Leaving and reopening the staff window reloads the dataset.
        Form8->SpeedButton1->click();
        openStaffWindow();
        selectKey(6);
        Form15->SpeedButton1->click();
        verifyNoPrompts();
        QCOMPARE(fileRow(2).salary, QStringLiteral("31000"));
        QCOMPARE(fileRow(2).firstName, QStringLiteral("Kate"));
        QCOMPARE(fileRow(3).salary, QStringLiteral("40000"));
        QCOMPARE(fileRow(6).salary, QStringLiteral("50000"));
        // Applying also moves the cursor to the record written: it stood on 6 and is now on 2.
        QCOMPARE(staff()->fieldValue(Schema::kKey).toLongLong(), qint64(2));
    }

    // Two ways for a bound record to leave the dataset: deleted from the file, or still there but
    // outside the filter. The dialog must refuse both with the same message.
    void editDialogBoundToAGoneEmployee_data()
    {
        QTest::addColumn<bool>("dismissed");
        QTest::newRow("dismissed meanwhile") << true;
        QTest::newRow("hidden by a search") << false;
    }
    void editDialogBoundToAGoneEmployee()
    {
        QFETCH(bool, dismissed);
        openStaffWindow();
        selectKey(3);
        Form8->DBGrid1DblClick();
        Form15->Edit3->setText(QStringLiteral("99999"));
        if (dismissed) {
            m_script->pushButton(Button::Yes);
            Form8->Button3->click();
        } else {
            // Employee 3 is Иванова, so a search for O'Brien leaves the bound record out.
            Form8->Edit1->setText(QStringLiteral("O'Brien"));
            Form8->Button1->click();
        }
        // Drops the dismissal question from the count. The snapshot below is likewise taken after
        // the dismissal, so it isolates what «Применить» does.
        m_script->clear();
        const QString before = describe(fileRows());
        m_script->pushButton(Button::Ok);
        Form15->SpeedButton1->click();
        verifyOnePrompt(Kind::Warning, TForm15::kEmployeeGone);
        QCOMPARE(describe(fileRows()), before);
        QCOMPARE(staff()->state(), Dataset::State::Browse);
        QVERIFY(Form15->isVisible());
    }

    // A salary typed with a point in the edit dialog is the comma it means.
    void editedSalaryWithAPoint()
    {
        openStaffWindow();
        selectKey(3);
        Form8->DBGrid1DblClick();
        QVERIFY(Form15->isVisible());
        Form15->Edit3->setText(QStringLiteral("41250.75"));
        Form15->SpeedButton1->click();
        verifyNoPrompts();
        QVERIFY(!Form15->isVisible());
        // Gathering the salaries in a list also proves that exactly one record has key 3.
        QStringList salaries;
        for (const Row &r : fileRows())
            if (r.key == 3)
                salaries << r.salary;
        QCOMPARE(salaries, QStringList{QStringLiteral("41250,75")});
    }

    void dismiss_data()
    {
        QTest::addColumn<Button>("answer");
        QTest::newRow("yes") << Button::Yes;
        QTest::newRow("no") << Button::No;
    }
    // Dismisses employee 2, or declines to, then follows the effects as far as the login and a
    // sale. Employee 2 is chosen because her surname is shared with employee 4 and because her
    // leaving makes a gap in the keys.
    void dismiss()
    {
        QFETCH(Button, answer);
        openStaffWindow();
        selectKey(2);
        const Row dismissed = fileRows().at(1);
        QCOMPARE(dismissed.key, qint64(2));
        m_script->pushButton(answer);
        Form8->Button3->click();
        QVERIFY(!m_script->unexpected());
        QCOMPARE(m_script->prompts().size(), 1);
        QCOMPARE(m_script->prompts().first().kind, Kind::Confirmation);
        // Index 1 is the second record in the file: key 3 if employee 2 is gone, and still key 2
        // if the answer was no.
        const Row gone = fileRows().at(1);
        QCOMPARE(gone.key, qint64(answer == Button::Yes ? 3 : 2));
        QCOMPARE(m_script->prompts().first().text,
                 QStringLiteral("Уволить сотрудника «%1 %2»?")
                     .arg(answer == Button::Yes ? dismissed.surname : gone.surname,
                          answer == Button::Yes ? dismissed.firstName : gone.firstName));
        // The order counts as well: Yes comes first, then No, and there is no third choice.
        QCOMPARE(m_script->prompts().first().buttons, (QList<Button>{Button::Yes, Button::No}));
        QList<qint64> keys;
        for (const Row &r : fileRows())
            keys << r.key;
        const QList<qint64> expected =
            answer == Button::Yes ? QList<qint64>{1, 3, 4, 5, 6} : QList<qint64>{1, 2, 3, 4, 5, 6};
        QCOMPARE(keys, expected);
        QCOMPARE(gridSurnames().size(), keys.size());

        // The login list and every remaining employee's commission key stay
        // right although the keys now have a gap.
        Form8->SpeedButton1->click();
        switchUser();
        const QList<LoginEntry> entries = loginEntries();
        QCOMPARE(entries.size(), keys.size());
        QCOMPARE(entries.last().name, QStringLiteral("Dadad Dava"));
        // After a dismissal this is the fifth entry but still key 6, so a key worked out from the
        // position in the list, 4 + 1 = 5, would be wrong.
        QCOMPARE(entries.last().key, qint64(6));
        verifyLoginKeys();

        // The namesake of the dismissed employee logs in with their own password.
        m_script->clear();
        // Found by the full name: the surname alone would fit both O'Briens as long as employee 2
        // is there.
        Form2->ComboBox1->setCurrentIndex(Form2->ComboBox1->findText(QStringLiteral("O'Brien Sean")));
        Form2->Edit2->setText(QStringLiteral("sean"));
        Form2->Button1->click();
        verifyNoPrompts();
        QVERIFY(Form1->isVisible());
        QCOMPARE(Form2->currentEmployeeKey(), qint64(4));

        // A sale credits their commission to their own record and nobody else's.
        QList<Row> before = fileRows();
        Form1->hide();
        Form3->show();
        QVERIFY(Form3->ADOQuery1->recordCount() > 0);
        Form3->ADOQuery1->setRecNo(1);
        // Answers are used in the order they are queued, so this one goes to the prompt that the
        // double-click brings up.
        m_script->pushText(QStringLiteral("2"));
        Q_EMIT Form3->DBGrid1->dblClick();
        Form3->SpeedButton3->click();
        m_script->push({Button::Cash, QString()}); // paid in cash, the total
        m_script->pushButton(Button::No);          // no receipt
        m_script->pushButton(Button::Ok);          // thanks
        Form3->SpeedButton2->click();
        // No answer may be left over either: an answer still pending would mean that an expected
        // question was not asked.
        QVERIFY2(!m_script->unexpected() && m_script->pendingAnswers() == 0, qPrintable(m_script->report()));
        QVERIFY(Form3->p > 0);
        // The expected table is the earlier one with employee 4 raised from 41000 by Form3->p. The
        // point becomes a comma, because describe() uses the display text.
        for (Row &r : before)
            if (r.key == 4)
                r.salary = QString::number(41000 + Form3->p).replace(u'.', u',');
        QCOMPARE(describe(fileRows()), describe(before));
    }

    // The refusal is a warning with a single button; the Yes or No question must not appear, as
    // there is no name to put into it.
    void dismissWithNobodyListed()
    {
        openStaffWindow();
        Form8->Edit1->setText(QStringLiteral("Петров"));
        Form8->Button1->click();
        // Nobody to name, so nobody to ask about: only said.
        m_script->pushButton(Button::Ok);
        Form8->Button3->click();
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        QCOMPARE(m_script->prompts().size(), 1);
        QCOMPARE(m_script->prompts().last().kind, Kind::Warning);
        QCOMPARE(m_script->prompts().last().text, Employee::kNoEmployee);
        QCOMPARE(fileRows().size(), 6);
    }

    // Takes one photo through loading, moving between rows, a cancelled replacement and removal.
    void photoLoadAndClear()
    {
        openStaffWindow();
        selectKey(3);
        const QByteArray bytes = bmpBytes(40, 30, Qt::red);
        const QString path = writeFile(QStringLiteral("anna.bmp"), bytes);
        m_script->pushText(path);
        Form8->Button4->click();
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        QCOMPARE(m_script->prompts().size(), 1);
        QCOMPARE(m_script->prompts().first().kind, Kind::OpenPicture);
        QCOMPARE(m_script->prompts().first().text, QStringLiteral("Bitmaps|*.bmp"));
        // The file's own bytes are stored, not a picture decoded and saved again, so they must
        // match exactly.
        QCOMPARE(fileRow(3).photo.toByteArray(), bytes); // byte for byte
        QVERIFY(fileRow(2).photo.isNull());
        QCOMPARE(staff()->state(), Dataset::State::Browse);
        QVERIFY(!Form8->DBImage1->isBlank());
        QCOMPARE(Form8->DBImage1->picture().size(), QSize(40, 30));
        // A pixel proves that the box shows this picture and not merely one of the same size.
        QCOMPARE(Form8->DBImage1->picture().pixelColor(5, 5), QColor(Qt::red));

        // The picture box follows the grid's row.
        selectKey(2);
        QVERIFY(Form8->DBImage1->isBlank());
        selectKey(3);
        QVERIFY(!Form8->DBImage1->isBlank());

        // Cancelling the dialog changes nothing.
        m_script->clear();
        // With the empty text the script answers as a user who closes the file dialog: one prompt,
        // no message after it.
        m_script->pushText(QString(), Button::Cancel);
        Form8->Button4->click();
        QCOMPARE(m_script->prompts().size(), 1);
        QCOMPARE(fileRow(3).photo.toByteArray(), bytes);

        // "Удалить фото" asks nothing.
        m_script->clear();
        Form8->Button5->click();
        verifyNoPrompts();
        QVERIFY(fileRow(3).photo.isNull());
        QVERIFY(Form8->DBImage1->isBlank());
        QCOMPARE(staff()->state(), Dataset::State::Browse);
        QCOMPARE(fileRows().size(), 6);
    }

    // A file the picture box could not show is refused before anything is
    // stored; the employee keeps the photo they had.
    void photoRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("messageStart");
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&png, "PNG");
        const QByteArray bmp = bmpBytes(20, 20, Qt::green);
        // A sound picture in the wrong format, so being readable as an image is not enough.
        QTest::newRow("PNG named .bmp") << png.data() << "Файл «%1» не является рисунком BMP";
        QTest::newRow("text") << QByteArray("not a picture at all\n") << "Файл «%1» не является рисунком BMP";
        QTest::newRow("empty file") << QByteArray() << "Файл «%1» не является рисунком BMP";
        // The BMP headers take 54 bytes, so 30 bytes end in the middle of them, before any pixel.
        QTest::newRow("cut-off BMP") << bmp.left(30) << "Файл «%1» не является рисунком BMP";
        // A valid header asking for 10000 x 10000 points: 400 MB in memory,
        // more than the photo box can decode, however small the file.
        QByteArray huge = bmpBytes(4, 4, Qt::blue);
        const qint32 side = 10000;
        // A BMP header keeps the width at byte 18 and the height at byte 22, four bytes each. Only
        // these are changed; the file stays as small as a 4 x 4 picture.
        memcpy(huge.data() + 18, &side, 4);
        memcpy(huge.data() + 22, &side, 4);
        QTest::newRow("picture too large to show")
            << huge
            << "Рисунок в файле «%1» слишком большой для фото (10000 × 10000 точек): рамка фото показывает "
               "рисунки, которые занимают в памяти до 128 МБ";
    }
    void photoRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, messageStart);
        openStaffWindow();
        selectKey(3);
        // The employee gets a good photo first; otherwise "nothing stored" could not be told from
        // "the old one lost".
        const QByteArray kept = bmpBytes(10, 10, Qt::red);
        m_script->pushText(writeFile(QStringLiteral("kept.bmp"), kept));
        Form8->Button4->click();
        m_script->clear();

        const QString path = writeFile(QStringLiteral("chosen.bmp"), content);
        m_script->pushText(path);
        m_script->pushButton(Button::Ok);
        Form8->Button4->click();
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        // The file dialog and then the refusal. The user is not sent back to the dialog.
        QCOMPARE(m_script->prompts().size(), 2);
        const Dialogs::Prompt refusal = m_script->prompts().last();
        QCOMPARE(refusal.kind, Kind::Warning);
        // The middle of the message is left unchecked, because it may differ from case to case;
        // its start and its end are fixed.
        QVERIFY2(refusal.text.startsWith(messageStart.arg(QDir::toNativeSeparators(path))), qPrintable(refusal.text));
        QVERIFY(refusal.text.endsWith(QStringLiteral("Фото не загружено.")));
        QCOMPARE(fileRow(3).photo.toByteArray(), kept);
        QCOMPARE(staff()->state(), Dataset::State::Browse);
        // The box must still show the 10 x 10 picture, not a blank or the refused one.
        QCOMPARE(Form8->DBImage1->picture().size(), QSize(10, 10));
    }

    // What the photo box can show is what may be stored: a camera-sized BMP
    // is taken, a file larger than any picture the box can show is not read.
    void photoSizeLimit()
    {
        openStaffWindow();
        selectKey(3);
        // 2400 x 2400 at 24 bits is about 17.3 MB.
        const QByteArray large = bmpBytes(2400, 2400, Qt::blue, QImage::Format_RGB888);
        m_script->pushText(writeFile(QStringLiteral("large.bmp"), large));
        Form8->Button4->click();
        QVERIFY2(m_script->prompts().size() == 1, qPrintable(m_script->report()));
        // 2400 x 2400 points at 3 bytes are 17,280,000 bytes, plus the headers. Comparing the
        // sizes is enough to show that the column did not cut the data short.
        QCOMPARE(fileRow(3).photo.toByteArray().size(), large.size());
        QCOMPARE(Form8->DBImage1->picture().size(), QSize(2400, 2400));

        m_script->clear();
        const QString path = writeFile(QStringLiteral("enormous.bmp"), bmpBytes(4, 4, Qt::red));
        // One byte over the limit, on a file that is otherwise a valid 4 x 4 BMP, so its length is
        // the only ground for refusing it.
        QVERIFY(QFile::resize(path, Employee::maxPhotoBytes() + 1)); // sparse: nothing is really written
        m_script->pushText(path);
        m_script->pushButton(Button::Ok);
        Form8->Button4->click();
        QCOMPARE(m_script->prompts().size(), 2);
        // The path goes through the same shortening as in the message, so the comparison also
        // holds where the temporary directory has a long name.
        QCOMPARE(m_script->prompts().last().text,
                 QStringLiteral("Файл «%1» слишком большой для фото (больше 128 МБ): рамка фото показывает рисунки "
                                "BMP размером до 128 МБ. Фото не загружено.")
                     .arg(Quote::elided(QDir::toNativeSeparators(path))));
        QCOMPARE(fileRow(3).photo.toByteArray().size(), large.size());
    }

    // "Применить" writes back only what the user changed; a surname longer
    // than its box is refused for editing with a message and kept whole.
    void form15CarriesUntouchedFieldsThroughUnchanged()
    {
        const QString longSurname = QString(40000, u'ж');
        const double salary = 41500.123456789012; // more digits than the box shows
        // Written with bound parameters straight into the file, as neither value could be typed in
        // the dialog. This happens before the window is shown, so its reload brings the new values
        // in.
        RawSql::exec(Schema::kStaffFile,
                     QStringLiteral("UPDATE Sotr SET Фамилия = ?, Зарплата = ?, Дата_рождения = '05.01.1990' "
                                    "WHERE № = 3"),
                     {longSurname, salary});
        openStaffWindow();
        selectKey(3);
        // Here opening the dialog already brings a prompt, so the answer must be waiting before
        // the double-click.
        m_script->pushButton(Button::Ok);
        Form8->DBGrid1DblClick();
        QCOMPARE(m_script->prompts().size(), 1);
        QCOMPARE(m_script->lastPrompt().kind, Kind::Warning);
        QVERIFY2(m_script->lastPrompt().text.contains(QStringLiteral("«Фамилия»")),
                 qPrintable(m_script->lastPrompt().text));
        QVERIFY(Form15->Edit1->isReadOnly());

        Form15->Edit2->setText(QStringLiteral("Новое имя"));
        Form15->SpeedButton1->click();
        QVERIFY(!Form15->isVisible());
        const auto stored = [](const char *column) {
            // The column name has to be part of the statement, as a name cannot be bound like a
            // value; the callers pass fixed literals.
            return RawSql::scalar(Schema::kStaffFile,
                                  QStringLiteral("SELECT %1 FROM Sotr WHERE № = 3").arg(QString::fromUtf8(column)));
        };
        QCOMPARE(stored("Фамилия").toString(), longSurname);
        // QCOMPARE allows doubles a relative difference of about one in 10^12, here roughly
        // 0.00000004. A salary read back from a box with only a few decimals would be further off
        // and fail.
        QCOMPARE(stored("Зарплата").toDouble(), salary);
        QCOMPARE(stored("Дата_рождения").toString(), QStringLiteral("05.01.1990"));
        QCOMPARE(stored("Имя").toString(), QStringLiteral("Новое имя"));
    }

    // A path inside the fixture's directory that nothing has created. The file dialog is answered
    // with it, the warning must name it, and the column stays NULL.
    void photoFileMissing()
    {
        openStaffWindow();
        selectKey(3);
        const QString path = m_app->dir().file(QStringLiteral("gone.bmp"));
        m_script->pushText(path);
        m_script->pushButton(Button::Ok);
        Form8->Button4->click();
        QCOMPARE(m_script->prompts().size(), 2);
        QCOMPARE(m_script->prompts().last().kind, Kind::Warning);
        QVERIFY2(m_script->prompts().last().text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(m_script->prompts().last().text));
        QVERIFY(fileRow(3).photo.isNull());
    }

    // With nobody listed the commands would otherwise write a nameless record.
    void commandsWithoutACurrentEmployee()
    {
        openStaffWindow();
        Form8->Edit1->setText(QStringLiteral("Петров"));
        Form8->Button1->click();
        QCOMPARE(staff()->currentRowId(), qint64(-1));
        const QString before = describe(fileRows());

        m_script->pushButton(Button::Ok);
        Form8->Button4->click(); // no file dialog either
        verifyOnePrompt(Kind::Warning, Employee::kNoEmployee);

        m_script->clear();
        m_script->pushButton(Button::Ok);
        Form8->Button5->click();
        verifyOnePrompt(Kind::Warning, Employee::kNoEmployee);

        m_script->clear();
        Form8->DBGrid1DblClick();
        QVERIFY(Form15->isVisible());
        // The dialog does open, empty and bound to -1; the refusal comes only with «Применить».
        QCOMPARE(Form15->boundRowId(), qint64(-1));
        QVERIFY(Form15->Edit1->text().isEmpty());
        Form15->Edit1->setText(QStringLiteral("Никто"));
        // A valid date, so the warning below is about the missing employee and not about the blank
        // date pattern.
        Form15->sDateEdit1->setMaskText(QStringLiteral("01.01.2000"));
        m_script->pushButton(Button::Ok);
        Form15->SpeedButton1->click();
        verifyOnePrompt(Kind::Warning, Employee::kNoEmployee);

        QCOMPARE(staff()->state(), Dataset::State::Browse);
        QCOMPARE(describe(fileRows()), before);
    }
};

// Supplies the program's entry point for this class; the moc output included after it is needed
// because the Q_OBJECT class is defined in a .cpp.
SDOBNICA_TEST_MAIN(StaffTest)
#include "test_staff.moc"
