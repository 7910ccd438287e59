#include "TestSupport.h"

#include "data/Dataset.h"
#include "data/Money.h"
#include "data/NumberText.h"
#include "data/Quote.h"
#include "data/Schema.h"

#include <functional>

// Messages repeat at most about sixty characters of what was given, its start
// and its end, however long the input.
class QuoteTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::WorkDir> m_dir;

private Q_SLOTS:
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        m_dir = std::make_unique<TestSupport::WorkDir>();
        m_dir->createDatabases(true);
    }
    void cleanup() { m_dir.reset(); }

    void elided_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString sixty(60, u'я');
        QTest::newRow("short") << "12,5"
                               << "12,5";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("exactly sixty") << sixty << sixty;
        QTest::newRow("sixty-one") << sixty + u'!' << QString(30, u'я') + u'…' + QString(28, u'я') + u'!';
        const QString digits = QStringLiteral("0123456789").repeated(10);
        QTest::newRow("start and end kept") << digits << digits.left(30) + u'…' + digits.right(29);
        // An emoji is two UTF-16 units: cut before it rather than through it.
        const QString cake = QStringLiteral("🎂");
        QTest::newRow("pair at the head cut")
            << QString(29, u'a') + cake + QString(40, u'b') << QString(29, u'a') + u'…' + QString(29, u'b');
        QTest::newRow("pair at the tail cut")
            << QString(40, u'a') + cake + QString(28, u'b') << QString(30, u'a') + u'…' + QString(28, u'b');
    }
    void elided()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Quote::elided(text), shown);
        QVERIFY(Quote::elided(text).size() <= Quote::kMaxChars);
        QCOMPARE(Quote::guillemets(text), u'«' + shown + u'»');
    }

    // Every message that repeats an input, fed a megabyte.
    void messagesQuoteOnlyPartOfAHugeInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<std::function<void(const QString &)>>("operation");
        const QString huge = QStringLiteral("НАЧАЛО") + QString(1 << 20, u'7') + QStringLiteral("КОНЕЦ");
        const QString hugeNumber = QStringLiteral("1") + QString(1 << 20, u'0');
        using Op = std::function<void(const QString &)>;
        QTest::newRow("number") << huge << Op([](const QString &t) { NumberText::parseFloat(t); });
        QTest::newRow("whole number") << huge << Op([](const QString &t) { NumberText::parseInt(t); });
        QTest::newRow("amount") << huge << Op([](const QString &t) { Money::parse(t); });
        QTest::newRow("quantity") << huge << Op([](const QString &t) { Money::product(t, QStringLiteral("5")); });
        QTest::newRow("amount out of range") << hugeNumber << Op([](const QString &t) { Money::parse(t); });
        QTest::newRow("cost out of range")
            << hugeNumber << Op([](const QString &t) { Money::product(t, QStringLiteral("5")); });
        QTest::newRow("date") << huge << Op([](const QString &t) {
            Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
            staff.open();
            staff.convertText(Schema::kBirthDate, t);
        });
        QTest::newRow("filter") << huge << Op([](const QString &t) {
            Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
            staff.open();
            staff.setFilter(t);
            staff.setFiltered(true);
        });
        QTest::newRow("column") << huge << Op([](const QString &t) {
            Dataset staff(Schema::kStaffConnection, Schema::kStaffQuery);
            staff.open();
            staff.fieldText(t);
        });
    }
    void messagesQuoteOnlyPartOfAHugeInput()
    {
        QFETCH(QString, input);
        QFETCH(std::function<void(const QString &)>, operation);
        const QString message = TestSupport::errorOf([&] { operation(input); });
        QVERIFY(!message.isEmpty());
        QVERIFY2(message.size() < 300, qPrintable(QString::number(message.size())));
        QVERIFY2(message.contains(input.left(10)), qPrintable(message));
        QVERIFY2(message.contains(input.right(10)), qPrintable(message));
        QVERIFY2(message.contains(u'…'), qPrintable(message));
    }
};

SDOBNICA_CORE_TEST_MAIN(QuoteTest)
#include "test_quote.moc"
