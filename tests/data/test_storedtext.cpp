/*
 * Checks how StoredText tells UTF-8 bytes from Windows-1251 bytes and turns either into text.
 * Decoding takes bytes as UTF-8 when they are valid UTF-8 and falls back to Windows-1251
 * otherwise. A stricter question, readsBack, asks whether the bytes would come out of Qt's
 * decoding and encoding unchanged. The tests answer it with survivesQt, which makes that very
 * round trip, so Qt itself is the reference.
 */
#include "TestSupport.h"

#include "data/StoredText.h"

#include <QTest>

// Stored text that is UTF-8 and text that is legacy Windows-1251.
class TestStoredText : public QObject
{
    Q_OBJECT

    // The bytes survive Qt's UTF-8 decoding and encoding unchanged.
    static bool survivesQt(const QByteArray &bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void isUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("ascii") << QByteArray("Булочка") << true; // the source is UTF-8
        QTest::newRow("long ascii") << QByteArray("Sdobnica bakery, 42 rolls and a cake") << true;
        QTest::newRow("cp1251 word") << QByteArray("\xc1\xf3\xeb\xee\xf7\xea\xe0") << false;
        // The high byte comes after seventeen ASCII ones, so a check that takes several bytes at a
        // time must still look at what is left over.
        QTest::newRow("cp1251 after ascii run") << QByteArray("12345678901234567\xc1") << false;
        QTest::newRow("cp1251 yo") << QByteArray("\xa8\xeb\xea\xe0") << false;
        // 0xD0 announces one more byte and 0xE2 two more; text that ends before they come is not
        // valid.
        QTest::newRow("cut two-byte") << QByteArray("\xd0") << false;
        QTest::newRow("cut three-byte") << QByteArray("\xe2\x82") << false;
        // A slash is 0x2F and fits in one byte. UTF-8 allows only the shortest form, so spelling
        // it in two or three bytes is invalid.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("overlong three-byte") << QByteArray("\xe0\x80\xaf") << false;
        // These bytes would spell U+D800, the first surrogate, which UTF-8 may not contain. The
        // next row is U+D7FF, the last code point below it.
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("last before surrogates") << QByteArray("\xed\x9f\xbf") << true;
        QTest::newRow("euro") << QByteArray("\xe2\x82\xac") << true;
        QTest::newRow("emoji") << QByteArray("\xf0\x9f\x8d\xb0") << true;
        QTest::newRow("overlong four-byte") << QByteArray("\xf0\x8f\xbf\xbf") << false;
        // This is U+10FFFF, the end of Unicode. The next row would be U+110000, so a lead byte of
        // 0xF4 is not enough to accept a sequence.
        QTest::newRow("largest") << QByteArray("\xf4\x8f\xbf\xbf") << true;
        QTest::newRow("past largest") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("f5") << QByteArray("\xf5\x80\x80\x80") << false;
        QTest::newRow("stray continuation") << QByteArray("a\x80") << false;
        // The length is given because the constructor would otherwise stop at the zero byte and
        // keep just the a.
        QTest::newRow("nul inside") << QByteArray("a\0b", 3) << true;
        // The literal is split because a, b and c are hex digits and would be read as part of the
        // \\xbf escape.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf"
                                                       "abc")
                                         << true;
    }
    void isUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, utf8);
        QCOMPARE(StoredText::isUtf8(bytes), utf8);
        // Has no column of its own, since it can differ from isUtf8: the row with a byte order
        // mark is valid UTF-8 but loses three bytes on the way through Qt.
        QCOMPARE(StoredText::readsBack(bytes), survivesQt(bytes));
    }

    // Qt drops a byte order mark in front when it reads UTF-8: such text must
    // keep its bytes too, though it shows as UTF-8.
    void byteOrderMark()
    {
        const QByteArray bytes("\xef\xbb\xbf"
                               "Торт");
        QVERIFY(!StoredText::readsBack(bytes));
        // Without its first three bytes the text survives, and so does a mark that is not in
        // front, on the next line.
        QVERIFY(StoredText::readsBack(bytes.mid(3)));
        QVERIFY(StoredText::readsBack(QByteArray("a\xef\xbb\xbf")));
        QCOMPARE(StoredText::decode(bytes), QStringLiteral("Торт"));
    }

    // Every sequence of one or two bytes, and every three- and four-byte lead
    // with every second byte, agrees with Qt's own reading and writing.
    void agreesWithQtEverywhere()
    {
        for (int a = 0; a < 256; ++a) {
            const QByteArray one(1, char(a));
            QCOMPARE(StoredText::readsBack(one), survivesQt(one));
            for (int b = 0; b < 256; ++b) {
                const QByteArray two = one + char(b);
                // A plain comparison with QFAIL puts the bytes in hex into the message, which a
                // QCOMPARE of two flags would not show.
                if (StoredText::readsBack(two) != survivesQt(two))
                    QFAIL(qPrintable(QStringLiteral("differs for %1").arg(QString::fromLatin1(two.toHex()))));
                if (a < 0xE0)
                    continue;
                // The tails are the lowest and highest continuation bytes and one byte that is
                // none. Leads from 0xF0 get a further 0x80 to reach four bytes: 0xF0 0x9F with the
                // first tail becomes F0 9F 80 80.
                for (const char tail : {'\x80', '\xbf', 'a'}) {
                    const QByteArray longer = two + tail + (a >= 0xF0 ? QByteArray(1, '\x80') : QByteArray());
                    if (StoredText::readsBack(longer) != survivesQt(longer))
                        QFAIL(qPrintable(QStringLiteral("differs for %1").arg(QString::fromLatin1(longer.toHex()))));
                }
            }
        }
    }

    void windows1251_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("word") << QByteArray("\xc1\xf3\xeb\xee\xf7\xea\xe0") << QStringLiteral("Булочка");
        QTest::newRow("whole alphabet ends") << QByteArray("\xc0\xdf\xe0\xff") << QStringLiteral("АЯая");
        QTest::newRow("yo") << QByteArray("\xa8\xb8") << QStringLiteral("Ёё");
        QTest::newRow("kazakh-era letters") << QByteArray("\xb2\xb3\xaa\xba\xaf\xbf") << QStringLiteral("ІіЄєЇї");
        QTest::newRow("punctuation") << QByteArray("\xab\xbb\x96\x97\x85\xb9") << QStringLiteral("«»–—…№");
        QTest::newRow("euro and nbsp") << QByteArray("\x88\xa0") << QStringLiteral("€\u00a0");
        // 0x98 has no character in Windows-1251. It becomes the control character of the same
        // number, so the byte is not lost in the text.
        QTest::newRow("unassigned") << QByteArray("\x98") << QStringLiteral("\u0098");
        QTest::newRow("ascii as is") << QByteArray("Cake 5") << QStringLiteral("Cake 5");
    }
    // The same text is expected from decode because the rows with high bytes are not valid UTF-8,
    // and ASCII reads alike in both encodings. A new row whose bytes happen to be valid UTF-8
    // would fail on the second line.
    void windows1251()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(StoredText::fromWindows1251(bytes), text);
        QCOMPARE(StoredText::decode(bytes), text);
    }

    // UTF-8 is tried first, and that settles bytes which both encodings could read: 0xD0 0x91
    // gives 0x10 * 64 + 0x11 = 0x411, one Cyrillic letter.
    void decodeKeepsUtf8()
    {
        QCOMPARE(StoredText::decode(QByteArray("Булочка")), QStringLiteral("Булочка"));
        // Two cp1251 capitals that happen to be a UTF-8 letter read as UTF-8.
        QCOMPARE(StoredText::decode(QByteArray("\xd0\x91")), QStringLiteral("Б"));
    }
};

QTEST_APPLESS_MAIN(TestStoredText)
#include "test_storedtext.moc"
