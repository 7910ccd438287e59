/*
 * Holds the helpers that the sign-in tests share: they rewrite the staff table, wrap that rewrite
 * into fixture options and drive the login form. signInWith() writes nothing itself; the table
 * changes when the returned callback runs, first the staff rows and then the caller's own
 * preparation.
 */
#include "support_signin.h"

#include "data/Dataset.h"
#include "data/Schema.h"
#include "signin/Unit2.h"

void writeStaff(const Staff &rows)
{
    Dataset sql(Schema::kStaffConnection);
    sql.setSql(QStringLiteral("DELETE FROM Sotr"));
    sql.execSql();
    // Keys are inserted explicitly, so a test can choose numbers with gaps.
    sql.setSql(QStringLiteral("INSERT INTO Sotr (№, Фамилия, Имя, Дата_рождения, Пол, Зарплата, Пароль) "
                              "VALUES (:key, :surname, :name, '1990-01-01', 'Жен.', 50000, :password)"));
    for (const StaffRow &row : rows) {
        sql.setParameter(QStringLiteral("key"), row.key);
        sql.setParameter(QStringLiteral("surname"), row.surname);
        sql.setParameter(QStringLiteral("name"), row.name);
        sql.setParameter(QStringLiteral("password"), row.password);
        sql.execSql();
    }
}

AppFixture::Options signInWith(const Staff &staff, const std::function<void()> &prepare)
{
    AppFixture::Options options;
    options.demo = false;
    // Captured by value because the callback runs after this function has returned, when
    // references to its parameters could dangle.
    options.prepare = [staff, prepare] {
        writeStaff(staff);
        if (prepare)
            prepare();
    };
    return options;
}

void logIn(int index, const QString &password, bool enter)
{
    Form2->ComboBox1->setCurrentIndex(index);
    Form2->Edit2->setText(password);
    if (enter)
        QTest::keyClick(Form2->Edit2, Qt::Key_Return);
    else
        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
}
