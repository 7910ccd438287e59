/*
 * Checks what TypedText accepts from a person typing and the sentences it answers with when it
 * refuses. Quantities are judged by quantityRefusal, whose empty result means accepted; accepted
 * ones are then converted through Money to see that the number is usable. Field values go through
 * convert together with an open staff dataset, and a refusal arrives there as an AppError. The
 * sentences are compared word for word, so a change of wording has to be made here as well.
 */
#include "TestSupport.h"
#include "support_data.h"

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/Money.h"
#include "data/Schema.h"
#include "data/TypedText.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Spelled out here and not taken from TypedText::quantityRule, so that the tests do not compare
// the function with itself.
const QString kQuantityRule =
    u"Количество — число больше 0 и меньше 1000, не более трёх знаков после запятой, например 2 или 1,5."_s;

} // namespace

// Typed quantities and numbers with what the counter says about them, under
// the pinned comma locale.
class TestTypedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void quantity_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("whole") << u"2"_s << true;
        QTest::newRow("one and a half") << u"1,5"_s << true;
        QTest::newRow("three decimals") << u"0,125"_s << true;
        // The smallest and largest quantities that three decimals allow between the open bounds 0
        // and 1000.
        QTest::newRow("smallest") << u"0,001"_s << true;
        QTest::newRow("largest") << u"999,999"_s << true;
        QTest::newRow("blanks around") << u" 3 "_s << true;
        // Leading zeros do not count towards the size, so 0007 is 7. In the same way 01000 further
        // down is a thousand and is refused.
        QTest::newRow("leading zeros") << u"0007"_s << true;
        QTest::newRow("trailing zeros in three decimals") << u"2,500"_s << true;
        QTest::newRow("zero") << u"0"_s << false;
        QTest::newRow("zero with decimals") << u"0,000"_s << false;
        QTest::newRow("negative") << u"-3"_s << false;
        // Signs are refused as such, even where the number would be harmless: -0 is zero, and +2
        // would be in range.
        QTest::newRow("minus zero") << u"-0"_s << false;
        QTest::newRow("plus sign") << u"+2"_s << false;
        QTest::newRow("a thousand") << u"1000"_s << false;
        QTest::newRow("a thousand with leading zero") << u"01000"_s << false;
        QTest::newRow("a salary's worth") << u"99999999"_s << false;
        // A fourth decimal is refused rather than rounded to 1,001 or cut to 1,000.
        QTest::newRow("four decimals") << u"1,0005"_s << false;
        QTest::newRow("letter for a zero") << u"1o"_s << false;
        QTest::newRow("full stop") << u"1.5"_s << false;
        // The value would be 200 and in range, but digits with at most one comma are the only form
        // taken.
        QTest::newRow("exponent") << u"2e2"_s << false;
        QTest::newRow("no whole part") << u",5"_s << false;
        QTest::newRow("no decimals after the comma") << u"4,"_s << false;
        QTest::newRow("blank inside") << u"1 000"_s << false;
        QTest::newRow("words") << u"два"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("not a number") << u"nan"_s << false;
        // Unicode counts this character as a digit, so a test such as QChar::isDigit would let it
        // through; only 0 to 9 are meant.
        QTest::newRow("arabic-indic digits") << u"٣"_s << false;
    }
    void quantity()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        const QString refusal = TypedText::quantityRefusal(typed);
        // An accepted quantity must give an empty text, and any refusal gives the same full rule
        // whatever was wrong.
        QCOMPARE(refusal, accepted ? QString() : kQuantityRule);
        if (!accepted)
            return;
        // What is accepted is a number the cart can count with, within the range.
        const QString exact = Money::plainDecimal(typed);
        bool ok = false;
        const double value = exact.toDouble(&ok);
        QVERIFY2(ok, qPrintable(exact));
        QVERIFY(value > 0 && value < 1000);
    }

    void quantityRuleNamesTheSeparator() { QCOMPARE(TypedText::quantityRule(), kQuantityRule); }

    // The point is replaced only where it is the single separator in the text. Elsewhere the text
    // stays as typed.
    void pointAsComma_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        QTest::newRow("price with a point") << u"1050.5"_s << u"1050,5"_s;
        QTest::newRow("point at the start") << u".5"_s << u",5"_s;
        QTest::newRow("already a comma") << u"1050,5"_s << u"1050,5"_s;
        QTest::newRow("whole") << u"1050"_s << u"1050"_s;
        // Turning either point into a comma would still leave a text that is no number; left
        // alone, it can be refused and shown just as it was typed.
        QTest::newRow("two points stay wrong") << u"1.050.5"_s << u"1.050.5"_s;
        QTest::newRow("point and comma stay wrong") << u"1.050,5"_s << u"1.050,5"_s;
        QTest::newRow("a date is not a number") << u"21.12.2026"_s << u"21.12.2026"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void pointAsComma()
    {
        QFETCH(QString, typed);
        QFETCH(QString, read);
        QCOMPARE(TypedText::pointAsComma(typed), read);
    }

    // The caption is put in front of the rule, so the person reads the name of the field they were
    // filling in.
    void rules()
    {
        QCOMPARE(TypedText::numberRule(u"Цена"_s), u"Цена — число, например 1050 или 1050,5."_s);
        QCOMPARE(TypedText::dateRule(u"Дата рождения"_s),
                 u"Дата рождения — дата в виде ДД.ММ.ГГГГ, например 05.06.1995."_s);
    }

    // A staff record's columns, typed wrong, refused in words; typed right,
    // converted as the dataset converts them.
    void convert_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message"); // empty: accepted
        const QString salary = u"Зарплата — число, например 1050 или 1050,5."_s;
        const QString born = u"Дата рождения — дата в виде ДД.ММ.ГГГГ, например 05.06.1995."_s;
        QTest::newRow("salary") << Schema::kSalary << u"30000,5"_s << QString();
        QTest::newRow("salary in words") << Schema::kSalary << u"много"_s << salary;
        QTest::newRow("salary with a letter") << Schema::kSalary << u"1o"_s << salary;
        QTest::newRow("salary with a blank") << Schema::kSalary << u"1 500"_s << salary;
        QTest::newRow("date") << Schema::kBirthDate << u"05.06.1995"_s << QString();
        QTest::newRow("date partly typed") << Schema::kBirthDate << u"21.12.    "_s << born;
        // An untouched date mask is refused like a wrong date and is not quietly taken as an empty
        // value.
        QTest::newRow("date not filled in") << Schema::kBirthDate << u"  .  .    "_s << born;
        QTest::newRow("no such day") << Schema::kBirthDate << u"31.02.2000"_s << born;
        // The text that is refused as a salary two fields earlier is fine here: the rule follows
        // from the field's type, not from the text.
        QTest::newRow("text") << Schema::kSurname << u"1o"_s << QString();
    }
    void convert()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // Declared before the dataset, and so destroyed after it: the dataset works on what the
        // store sets up.
        DataTestSupport::Store store;
        store.reset(true);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        // The surname row gets the birth date's caption too, which does no harm, since that row
        // expects no message.
        const QString caption = field == Schema::kSalary ? u"Зарплата"_s : u"Дата рождения"_s;
        // Either path can fail the row: a value where a message was expected stops at QVERIFY2,
        // and an exception where none was expected compares its text with an empty one.
        try {
            const QVariant value = TypedText::convert(staff, field, caption, typed);
            QVERIFY2(message.isEmpty(), qPrintable(u"accepted: "_s + value.toString()));
            // The accepted value must equal the dataset's own conversion, so convert adds words to
            // a refusal but does not change what is stored.
            QCOMPARE(value, staff.convertText(field, typed));
        } catch (const AppError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    // A field the dataset does not have is not a typing mistake.
    void unknownFieldIsSaidAsSuch()
    {
        DataTestSupport::Store store;
        store.reset(true);
        Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
        staff.open();
        try {
            // The text 1o would be refused in a number field. Here the missing field has to win,
            // and its message must come through without being replaced by a typing rule.
            TypedText::convert(staff, u"Нет такого"_s, u"Нет такого"_s, u"1o"_s);
            QFAIL("no error");
        } catch (const AppError &e) {
            QCOMPARE(e.message(), u"Поле «Нет такого» не найдено."_s);
        }
    }
};

SDOBNICA_CORE_TEST_MAIN(TestTypedText)
#include "test_typedtext.moc"
