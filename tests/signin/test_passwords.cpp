/*
 * Checks how passwords are stored and compared, and how a login judges names, passwords and
 * administrator rights, by calling PasswordHash and LoginCheck directly. QTest pairs a slot with
 * the one of the same name ending in _data: that one fills a table, and the slot then runs once
 * per row, fetching the columns by name. The class holds no data, so no slot depends on another.
 * The rows fix a contract: a stored hash is four fields parted by '$', and other text is compared
 * as a plain password unless it is a hash asking for too much work.
 */
#include "TestSupport.h"

#include "signin/base/LoginCheck.h"
#include "signin/base/PasswordHash.h"

#include <QVariant>

// QTest keeps column values through Qt's meta-type system, and the checkPassword table has a
// column holding a list of this type. The macro has to stand outside the class.
Q_DECLARE_METATYPE(LoginCheck::Candidate)

// The stored password forms and the login's rules, without any window.
class PasswordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // QTest runs this before each test function and each data row. It drops the warning pattern
    // when a test function ends, so setting it once in initTestCase would cover too little.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    // Uses hashWithSalt because it takes the salt and the count as given, even a count of 1, which
    // makes the result repeatable. hash() draws its own salt and raises a low count, so it has no
    // fixed answer to compare with.
    void knownVector()
    {
        // The published PBKDF2-HMAC-SHA256("password", "salt", 1, 32) vector, so
        // the form can be checked by any other PBKDF2 implementation.
        const QString stored = PasswordHash::hashWithSalt(QStringLiteral("password"), "salt", 1);
        // The key is written here as hex but stored as base64, so it is converted before the
        // comparison. Comparing the whole string fixes the prefix, the count and the order of the
        // fields along with the key.
        const QByteArray key = QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QCOMPARE(stored, QStringLiteral("pbkdf2-sha256$1$") + QString::fromLatin1(QByteArray("salt").toBase64()) +
                             QLatin1Char('$') + QString::fromLatin1(key.toBase64()));
        // Non-Latin passwords are hashed as their UTF-8 bytes.
        const QString cyrillic = PasswordHash::hashWithSalt(QStringLiteral("Торт 2024"), "0123456789abcdef", 1000);
        // Counting from 0, the fields are scheme, count, salt and key, so section 3 is the key.
        // The split is unambiguous because '$' is not a base64 character.
        QCOMPARE(QByteArray::fromBase64(cyrillic.section(QLatin1Char('$'), 3).toLatin1()).toHex(),
                 QByteArray("7a1dc47460517b30af7373729f5e48027e7954284a499355640f95c80a6641e7"));
    }

    // Published PBKDF2-HMAC-SHA256 vectors (RFC 7914 and the widely used set
    // after RFC 6070), checked through the login's own path: the stored form
    // made from the vector's salt and key must accept its password and only it.
    void publishedVectorsThroughTheLoginCheck_data()
    {
        // Password and salt are byte arrays because one row has zero bytes inside them. The key is
        // hex text and is decoded only in the test body.
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("1 iteration, 32 bytes")
            << QByteArray("password") << QByteArray("salt") << 1
            << QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
        QTest::newRow("2 iterations") << QByteArray("password") << QByteArray("salt") << 2
                                      << QByteArray("ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43");
        QTest::newRow("4096 iterations") << QByteArray("password") << QByteArray("salt") << 4096
                                         << QByteArray(
                                                "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
        // SHA-256 gives 32 bytes a block, so a 40-byte key takes one whole block and 8 bytes of a
        // second. An implementation that stops after the first block fails here.
        QTest::newRow("long password and salt, 40 bytes: two blocks")
            << QByteArray("passwordPASSWORDpassword") << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096
            << QByteArray("348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9");
        // The lengths 9 and 5 are given because a QByteArray made from a bare literal ends at the
        // first zero byte, which would leave just "pass" and "sa".
        QTest::newRow("zero bytes inside, 16 bytes") << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096
                                                     << QByteArray("89b69d0516f829893c696226650a8687");
        QTest::newRow("RFC 7914, 64 bytes")
            << QByteArray("passwd") << QByteArray("salt") << 1
            << QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                          "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
        // The costliest row: 80000 iterations for two 32-byte blocks make 160000 rounds. Since
        // verify must accept it, PasswordHash::kMaxCost cannot be lowered below that without
        // breaking this row.
        QTest::newRow("RFC 7914, 80000 iterations, 64 bytes")
            << QByteArray("Password") << QByteArray("NaCl") << 80000
            << QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                          "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
    }
    void publishedVectorsThroughTheLoginCheck()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        // Still hex here, two characters for each key byte. That is why the last check of this
        // test compares its size with 2 * kKeyBytes; rows with keys of another length skip that
        // check.
        QFETCH(QByteArray, key);
        // The prefix already ends with the '$' before the count, so only the two later separators
        // are added by hand.
        const QString stored = PasswordHash::kPrefix + QString::number(iterations) + QLatin1Char('$') +
                               QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
                               QString::fromLatin1(QByteArray::fromHex(key).toBase64());
        // Without this check, a form that was not recognised would be compared as plain text, and
        // the refusals below would pass for the wrong reason.
        QVERIFY(PasswordHash::isHashed(stored));
        const QString typed = QString::fromUtf8(password);
        QVERIFY(PasswordHash::verify(stored, typed));
        // One character off, one missing, one more: each refused.
        QString other = typed;
        // Flipping the lowest bit always gives a different character, and a neighbouring one: 'p'
        // (0x70) becomes 'q' (0x71).
        other[0] = QChar(other[0].unicode() ^ 1);
        QVERIFY(!PasswordHash::verify(stored, other));
        QVERIFY(!PasswordHash::verify(stored, typed.chopped(1)));
        QVERIFY(!PasswordHash::verify(stored, typed + QLatin1Char('x')));
        // And what the program stores for it, when the key is the length it writes.
        if (key.size() == 2 * PasswordHash::kKeyBytes)
            QCOMPARE(PasswordHash::hashWithSalt(typed, salt, iterations), stored);
    }

    void freshHashesAreSaltedAndSlow()
    {
        // The same password is hashed twice with the default count. Equal results would mean a
        // repeated salt, and two employees with one password could then be told from the stored
        // values.
        const QString a = PasswordHash::hash(QStringLiteral("Пирог1"));
        const QString b = PasswordHash::hash(QStringLiteral("Пирог1"));
        QVERIFY(a != b); // a random salt each time
        for (const QString &stored : {a, b}) {
            QVERIFY(PasswordHash::isHashed(stored));
            // Exactly four parts must come out before parts[1] to parts[3] are read; QCOMPARE
            // leaves the function on a mismatch, so the indexes below stay in range.
            const QStringList parts = stored.split(QLatin1Char('$'));
            QCOMPARE(parts.size(), 4);
            QCOMPARE(parts[0], QStringLiteral("pbkdf2-sha256"));
            QVERIFY(parts[1].toInt() >= 100000);
            // Sizes are taken after decoding, because base64 text is longer than its bytes: 16
            // bytes take 24 characters and 32 bytes take 44.
            QCOMPARE(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
            QCOMPARE(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
            QVERIFY(!stored.contains(QStringLiteral("Пирог1")));
        }
        // A lower count asked for is raised to the floor.
        QVERIFY(PasswordHash::hash(QStringLiteral("x"), 10).split(QLatin1Char('$'))[1].toInt() >= 100000);
    }

    void verify_data()
    {
        // The stored side is a QVariant because a database field can be null or a number as well
        // as text, and verify has to cope with each.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // One hash made with a fixed salt and a count of 1000 serves all the hashed rows. The
        // count is far below the floor of hash(), yet verify must still accept it.
        const QString hashed = PasswordHash::hashWithSalt(QStringLiteral("Торт 2024"), "0123456789abcdef", 1000);
        QTest::newRow("plain, same") << QVariant(QStringLiteral("Торт")) << "Торт" << true;
        // Plain passwords are compared exactly: case counts, and blanks are not trimmed on either
        // side. The next rows also rule out a match on a shared beginning, whichever side is
        // longer.
        QTest::newRow("plain, other case") << QVariant(QStringLiteral("Торт")) << "торт" << false;
        QTest::newRow("plain, trailing blank typed") << QVariant(QStringLiteral("Торт")) << "Торт " << false;
        QTest::newRow("plain, trailing blank stored") << QVariant(QStringLiteral("Торт ")) << "Торт" << false;
        QTest::newRow("plain, prefix only") << QVariant(QStringLiteral("Торт")) << "Тор" << false;
        QTest::newRow("plain, longer") << QVariant(QStringLiteral("Тор")) << "Торт" << false;
        QTest::newRow("null, something typed") << QVariant() << "x" << false;
        // A null field counts as an empty password, so an empty entry matches it. The checkInput
        // rows further down turn an empty password away whatever the name, before any comparison
        // is made.
        QTest::newRow("null, nothing typed") << QVariant() << "" << true;
        QTest::newRow("empty stored, something typed") << QVariant(QString()) << "x" << false;
        // A number is compared by its text, so the stored 1234 equals the typed "1234".
        QTest::newRow("number stored") << QVariant(1234) << "1234" << true;
        QTest::newRow("hashed, same") << QVariant(hashed) << "Торт 2024" << true;
        QTest::newRow("hashed, other case") << QVariant(hashed) << "торт 2024" << false;
        QTest::newRow("hashed, trailing blank") << QVariant(hashed) << "Торт 2024 " << false;
        // Typing the stored text must not work. Once a value is recognised as a hash, there is no
        // second attempt to compare it as plain text.
        QTest::newRow("hashed, the stored text itself") << QVariant(hashed) << hashed << false;
        // Not the hashed form after all: compared as the plain text it is.
        const QString odd = QStringLiteral("pbkdf2-sha256$many$x$y");
        QTest::newRow("malformed form, as plain") << QVariant(odd) << odd << true;
        QTest::newRow("malformed form, other") << QVariant(odd) << "many" << false;
    }
    void verify()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QCOMPARE(PasswordHash::verify(stored, typed), accepted);
    }

    // A stored value may not ask for more work than a login can wait for; what
    // the program writes, and everything up to the bound, is still accepted.
    void boundedWork_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        const QByteArray salt = "0123456789abcdef";
        // Builds a well-formed value with a chosen count and key length. The key is filler, so
        // verify is expected to answer false for it; these rows are about whether it answers or
        // reports an error. The count is a qint64 to leave room for sums past the bound.
        const auto form = [&](qint64 iterations, int keyBytes) {
            return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                .arg(iterations)
                .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(QByteArray(keyBytes, 'k').toBase64()));
        };
        QTest::newRow("what hash() writes") << PasswordHash::hash(QStringLiteral("Торт")) << false;
        // The work is the count times the number of 32-byte blocks in the key. A 32-byte key may
        // use the whole bound, a 64-byte key only half of it, as the next row shows.
        QTest::newRow("the bound, 32-byte key") << form(PasswordHash::kMaxCost, 32) << false;
        QTest::newRow("half the bound, 64-byte key") << form(PasswordHash::kMaxCost / 2, 64) << false;
        QTest::newRow("one past the bound") << form(PasswordHash::kMaxCost + 1, 32) << true;
        // Two blocks double the count, so kMaxCost / 2 + 1 comes out past the bound whether
        // kMaxCost is even or odd.
        QTest::newRow("one past, 64-byte key") << form(PasswordHash::kMaxCost / 2 + 1, 64) << true;
        QTest::newRow("ten million") << form(10000000, 32) << true;
        // A million iterations for two blocks make 2000000 rounds, so kMaxCost has to stay below
        // that for this row to hold.
        QTest::newRow("a million, 64-byte key") << form(1000000, 64) << true;
        // 1000 iterations for three blocks are only 3000 rounds, so it is the key length that is
        // refused here, not the work.
        QTest::newRow("key too long") << form(1000, 96) << true;
        // The count has 23 digits and fits no 64-bit integer. A failed number conversion must
        // still end in the refusal and not in the plain-text comparison used for a count such as
        // "many".
        QTest::newRow("count beyond any integer")
            << QStringLiteral("pbkdf2-sha256$99999999999999999999999$") + QString::fromLatin1(salt.toBase64()) +
                   QLatin1Char('$') + QString::fromLatin1(QByteArray(32, 'k').toBase64())
            << true;
    }
    void boundedWork()
    {
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        // Set inside the lambda, so it stays false when verify ends in an error instead of
        // returning.
        bool accepted = false;
        const QString error =
            TestSupport::errorOf([&] { accepted = PasswordHash::verify(stored, QStringLiteral("Торт")); });
        if (refused) {
            QVERIFY2(error.contains(QStringLiteral("слишком много времени")), qPrintable(error));
            // Where the administrator sets it anew, without a terminal.
            QVERIFY2(error.contains(QStringLiteral("в окне «Персонал» (кнопка «Задать пароль»)")), qPrintable(error));
            // isHashed says no to these values although their shape is right. Code that needs to
            // tell an excessive hash from a plain password therefore cannot rely on isHashed
            // alone; verify makes that difference by its error.
            QVERIFY(!PasswordHash::isHashed(stored));
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QVERIFY(PasswordHash::isHashed(stored));
        }
        // Only this row holds a real hash of the typed password. The other accepted rows carry a
        // filler key, for which a plain false is the right answer.
        if (QTest::currentDataTag() == QLatin1String("what hash() writes"))
            QVERIFY(accepted);
    }
    void hashNeverWritesWhatVerifyRefuses()
    {
        // The request lies 100000 above the limit and must be cut down to kMaxIterations, just as
        // a count of 10 is raised to the floor.
        const QString stored = PasswordHash::hash(QStringLiteral("x"), PasswordHash::kMaxIterations + 100000);
        QCOMPARE(stored.section(QLatin1Char('$'), 1, 1).toInt(), PasswordHash::kMaxIterations);
        // Ties the two limits together: if kMaxIterations were raised past what kMaxCost allows,
        // hash() would write a password that verify then refuses.
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("x")));
    }

    void isHashed_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("hashed");
        QTest::newRow("fresh") << PasswordHash::hashWithSalt("a", "salt", 100000) << true;
        QTest::newRow("plain") << "secret" << false;
        // each row below differs from this one in one part
        QTest::newRow("valid") << "pbkdf2-sha256$1000$c2FsdA==$AAAAAAAAAAAAAAAAAAAAAA==" << true;
        QTest::newRow("other scheme") << "pbkdf2-sha1$1000$c2FsdA==$AAAAAAAAAAAAAAAAAAAAAA==" << false;
        QTest::newRow("three parts") << "pbkdf2-sha256$1000$c2FsdA==" << false;
        // "1e5" is a number to a floating-point parser but not to an integer one. The count has to
        // be plain digits, and above zero as the next row adds.
        QTest::newRow("count not a number") << "pbkdf2-sha256$1e5$c2FsdA==$AAAAAAAAAAAAAAAAAAAAAA==" << false;
        QTest::newRow("count zero") << "pbkdf2-sha256$0$c2FsdA==$AAAAAAAAAAAAAAAAAAAAAA==" << false;
        QTest::newRow("count huge") << "pbkdf2-sha256$999999999$c2FsdA==$AAAAAAAAAAAAAAAAAAAAAA==" << false;
        QTest::newRow("bad base64") << "pbkdf2-sha256$1000$***$AAAAAAAAAAAAAAAAAAAAAA==" << false;
        QTest::newRow("empty salt") << "pbkdf2-sha256$1000$$AAAAAAAAAAAAAAAAAAAAAA==" << false;
        // Four base64 characters carry at most three bytes. A very short key would match many
        // passwords by chance, so it does not count as a hash.
        QTest::newRow("short key") << "pbkdf2-sha256$1000$c2FsdA==$AAAA" << false;
        QTest::newRow("huge key") << "pbkdf2-sha256$1000$c2FsdA==$" + QString(QByteArray(4096, 'x').toBase64())
                                  << false;
    }
    void isHashed()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hashed);
        QCOMPARE(PasswordHash::isHashed(stored), hashed);
    }

    void constantTimeEquals_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("abc") << QByteArray("abc") << true;
        // A null and an empty byte array have to count as equal, although Qt tells them apart with
        // isNull().
        QTest::newRow("both empty") << QByteArray() << QByteArray("") << true;
        QTest::newRow("last differs") << QByteArray("abc") << QByteArray("abd") << false;
        QTest::newRow("first differs") << QByteArray("abc") << QByteArray("xbc") << false;
        QTest::newRow("prefix") << QByteArray("ab") << QByteArray("abc") << false;
        // The explicit length 3 keeps the zero byte. Padding the shorter value with zeros to
        // compare equal lengths would wrongly make these two equal.
        QTest::newRow("padded with nul") << QByteArray("ab") << QByteArray("ab\0", 3) << false;
    }
    void constantTimeEquals()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(PasswordHash::constantTimeEquals(a, b), equal);
        // The swapped order matters for the rows of unequal length: a loop bounded by the first
        // argument alone would find "ab" equal to "abc" in one direction.
        QCOMPARE(PasswordHash::constantTimeEquals(b, a), equal);
    }

    void wipeClearsTheBuffer()
    {
        QString text = QStringLiteral("секрет");
        const QString shared = text; // a copy someone else holds stays intact
        // QString copies share one buffer until one of them is written to. The wipe has to work on
        // a buffer of its own, or overwriting it would change the other copy too.
        PasswordHash::wipe(text);
        QVERIFY(text.isEmpty());
        QCOMPARE(shared, QStringLiteral("секрет"));
    }

    // The checks made before the file is read, in their order.
    void checkInput_data()
    {
        using R = LoginCheck::Result;
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        // The result travels as an int, which QTest can store and print without the enum being
        // registered.
        QTest::addColumn<int>("result");
        QTest::newRow("nothing") << ""
                                 << "" << int(R::NothingGiven);
        // An empty name with a password passes this stage; only both fields empty give
        // NothingGiven. The name is then left to the later lookup.
        QTest::newRow("no name, a password") << ""
                                             << "x" << int(R::Accepted);
        // The placeholder is tested before the password, so the user is told to choose a name
        // first even when both are missing. It is matched exactly: one trailing blank makes it an
        // ordinary name.
        QTest::newRow("placeholder, no password") << "Выберите свои данные"
                                                  << "" << int(R::NoSelection);
        QTest::newRow("placeholder, a password") << "Выберите свои данные"
                                                 << "x" << int(R::NoSelection);
        QTest::newRow("placeholder with a blank") << "Выберите свои данные "
                                                  << "x" << int(R::Accepted);
        QTest::newRow("a name, no password") << "Иванов Иван"
                                             << "" << int(R::NoPassword);
        // A single blank counts as a password, because nothing is trimmed.
        QTest::newRow("a name, a blank password") << "Иванов Иван"
                                                  << " " << int(R::Accepted);
        QTest::newRow("a name, a password") << "Иванов Иван"
                                            << "x" << int(R::Accepted);
    }
    void checkInput()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, result);
        QCOMPARE(int(LoginCheck::checkInput(name, password)), result);
    }

    void checkPassword_data()
    {
        using R = LoginCheck::Result;
        using C = LoginCheck::Candidate;
        QTest::addColumn<QList<C>>("candidates");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        // Two records that share a shown name, each with its key and stored password. The selected
        // key decides which one is compared.
        const QList<C> namesakes{{4, QStringLiteral("первый")}, {9, QStringLiteral("второй")}};
        QTest::newRow("none") << QList<C>{} << qint64(1) << "x" << int(R::NoSuchUser);
        QTest::newRow("only one, right") << QList<C>{{1, QStringLiteral("x")}} << qint64(1) << "x" << int(R::Accepted);
        QTest::newRow("only one, wrong") << QList<C>{{1, QStringLiteral("x")}} << qint64(1) << "y"
                                         << int(R::WrongPassword);
        QTest::newRow("namesake 1, own") << namesakes << qint64(4) << "первый" << int(R::Accepted);
        // The password belongs to record 9 but record 4 is selected, so the answer is
        // WrongPassword. Trying each namesake in turn would let one log in as the other.
        QTest::newRow("namesake 1, the other's") << namesakes << qint64(4) << "второй" << int(R::WrongPassword);
        QTest::newRow("namesake 2, own") << namesakes << qint64(9) << "второй" << int(R::Accepted);
        QTest::newRow("namesake 2, the other's") << namesakes << qint64(9) << "первый" << int(R::WrongPassword);
        // Key 5 is not among 4 and 9, so there is no such user, even though the typed password
        // fits record 4. The key is looked up before any password is compared.
        QTest::newRow("selected record gone") << namesakes << qint64(5) << "первый" << int(R::NoSuchUser);
        QTest::newRow("no key on the entry") << namesakes << qint64(-1) << "первый" << int(R::NoSuchUser);
        // The record exists, so a null password gives WrongPassword and not NoSuchUser.
        QTest::newRow("null password") << QList<C>{{2, QVariant()}} << qint64(2) << "x" << int(R::WrongPassword);
    }
    void checkPassword()
    {
        QFETCH(QList<LoginCheck::Candidate>, candidates);
        QFETCH(qint64, selected);
        QFETCH(QString, typed);
        QFETCH(int, result);
        QCOMPARE(int(LoginCheck::checkPassword(candidates, selected, typed)), result);
    }

    void messages_data()
    {
        using R = LoginCheck::Result;
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << int(R::NothingGiven) << "Выберите свои данные и введите пароль!";
        QTest::newRow("no selection") << int(R::NoSelection) << "Выберите свои данные!";
        QTest::newRow("no password") << int(R::NoPassword) << "Введите пароль!";
        QTest::newRow("no such user") << int(R::NoSuchUser) << "Такого пользователя не существует!";
        QTest::newRow("wrong") << int(R::WrongPassword) << "Введен не верный пароль!";
        // Success has no text, so an empty message can stand for nothing to show.
        QTest::newRow("accepted") << int(R::Accepted) << "";
    }
    void messages()
    {
        QFETCH(int, result);
        QFETCH(QString, text);
        QCOMPARE(LoginCheck::message(LoginCheck::Result(result)), text);
    }

    // Names must match in full, with case, word order and each blank as written. These rows run
    // with an empty list, the one case in which the built-in names count.
    void administrators_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("administrator");
        QTest::newRow("Ravozad Dozov") << "Ravozad Dozov" << true;
        QTest::newRow("Dadad Dava") << "Dadad Dava" << true;
        QTest::newRow("extra blank inside") << "Dadad  Dava" << false;
        QTest::newRow("trailing blank") << "Dadad Dava " << false;
        QTest::newRow("leading blank") << " Ravozad Dozov" << false;
        QTest::newRow("lower case") << "dadad dava" << false;
        QTest::newRow("upper case") << "RAVOZAD DOZOV" << false;
        QTest::newRow("first name first") << "Dava Dadad" << false;
        QTest::newRow("swapped other") << "Dozov Ravozad" << false;
        QTest::newRow("surname only") << "Dadad" << false;
        QTest::newRow("empty") << "" << false;
    }
    void administrators()
    {
        QFETCH(QString, name);
        QFETCH(bool, administrator);
        // Nobody listed: the built-in names, whatever their record's number.
        for (const qint64 key : {qint64(1), qint64(2), qint64(7), qint64(-1)})
            QCOMPARE(LoginCheck::isAdministrator(name, key, {}), administrator);
    }

    // The two parts are joined by one blank only when both are present, so a missing part leaves
    // no stray blank. A blank ending the surname adds to the joining one, and the double blank is
    // a form the administrator rows refuse.
    void shownName_data()
    {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both") << "Иванов"
                              << "Сергей"
                              << "Иванов Сергей";
        QTest::newRow("no surname") << ""
                                    << "Пусто"
                                    << "Пусто";
        QTest::newRow("no first name") << "Иванов"
                                       << ""
                                       << "Иванов";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
        // Blanks of the record itself stay: the gate compares names exactly.
        QTest::newRow("blank kept") << "Dadad "
                                    << "Dava"
                                    << "Dadad  Dava";
    }
    void shownName()
    {
        QFETCH(QString, surname);
        QFETCH(QString, firstName);
        QFETCH(QString, shown);
        QCOMPARE(LoginCheck::shownName(surname, firstName), shown);
    }

    // As soon as the list has an entry, only the record's key counts: a built-in name with key 1
    // is refused when just 3 is listed, and accepted when 1 is.
    void listedAdministrators_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QList<qint64>>("listed");
        QTest::addColumn<bool>("administrator");
        const QList<qint64> three{3};
        QTest::newRow("listed employee") << "Иванов Сергей" << qint64(3) << three << true;
        QTest::newRow("built-in name, not listed") << "Ravozad Dozov" << qint64(1) << three << false;
        QTest::newRow("other built-in name") << "Dadad Dava" << qint64(2) << three << false;
        QTest::newRow("same name, other record") << "Иванов Сергей" << qint64(4) << three << false;
        // -1 marks an entry without a record. It is refused even though the list contains it, so a
        // stray -1 in the settings gives nobody administrator rights.
        QTest::newRow("no selection") << "" << qint64(-1) << QList<qint64>{-1, 3} << false;
        QTest::newRow("second of two") << "Ким Виктория" << qint64(5) << QList<qint64>{3, 5} << true;
        QTest::newRow("built-in listed by number") << "Ravozad Dozov" << qint64(1) << QList<qint64>{1} << true;
    }
    void listedAdministrators()
    {
        QFETCH(QString, name);
        QFETCH(qint64, key);
        QFETCH(QList<qint64>, listed);
        QFETCH(bool, administrator);
        QCOMPARE(LoginCheck::isAdministrator(name, key, listed), administrator);
    }
};

// The moc include has to follow the class, since the generated code needs its full definition.
// QTest finds the slots to run through that generated code.
SDOBNICA_CORE_TEST_MAIN(PasswordsTest)
#include "test_passwords.moc"
