/*
 * Checks the functions of JetValues against bytes and numbers whose meaning is known beforehand:
 * day counts, scaled currency integers, compressed and plain text, code pages and OLE-wrapped
 * pictures. Static builders at the top assemble nested picture data from the inside out, a bitmap
 * first, then optionally a package, then the Access object around it. Most tests are pairs, where
 * a _data function fills a table and the function of the same name runs once for each row. The
 * tests share no state and may run in any order.
 */
#include "TestSupport.h"

#include "data/AppError.h"
#include "data/access/JetValues.h"

#include <QtEndian>

#include <cmath>
#include <cstdint>
#include <iconv.h>
#include <limits>

// How Jet's stored bytes become the program's values, on hand-made bytes.
class JetValuesTest : public QObject
{
    Q_OBJECT

    static QByteArray le32(quint32 v)
    {
        // The bytes come out low one first whatever the host's own order, so the fixtures are the
        // same on every machine.
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    }
    // The stored length counts the closing zero byte: "PBrush" has 6 letters, so it is written as
    // the number 7 followed by 7 bytes.
    static QByteArray oleString(const QByteArray &s) { return le32(quint32(s.size() + 1)) + s + '\0'; }
    static QByteArray bitmap(int bytes)
    {
        // The size field holds the length of the whole bitmap, its own 6 leading bytes included.
        // For 70 that is 2 for "BM", 4 for the size and 64 of filler. The argument must be at
        // least 6, or the filler's length turns negative.
        QByteArray b = "BM" + le32(quint32(bytes)) + QByteArray(bytes - 6, '\x5a');
        return b;
    }
    // Access's object header around an OLE 1.0 embedded object.
    static QByteArray accessObject(const QByteArray &oleClass, const QByteArray &native)
    {
        const QByteArray name = "Bitmap Image";
        const QByteArray cls = "Paint.Picture";
        // Only the first 8 of these 20 bytes are filled in below, the other 12 stay zero.
        QByteArray header(20, '\0');
        qToLittleEndian<quint16>(0x1C15, header.data());
        // The header gives its own full length, both names with their zero bytes included: 20 + 13
        // + 14 = 47. A reader finds the OLE part by this number.
        qToLittleEndian<quint16>(quint16(20 + name.size() + 1 + cls.size() + 1), header.data() + 2);
        qToLittleEndian<quint32>(2, header.data() + 4);
        header += name + '\0' + cls + '\0';
        // The class is the first of three length-prefixed strings, and the native data follows its
        // own length. Eight more bytes come after it, so the data cannot be taken as everything up
        // to the end.
        return header + le32(0x0501) + le32(2) + oleString(oleClass) + oleString("") + oleString("") +
               le32(quint32(native.size())) + native + le32(0x0501) + le32(0);
    }
    // The OLE Packager's native data holding one file.
    static QByteArray package(const QByteArray &file)
    {
        // The lengths 2 and 4 are passed explicitly because these literals contain zero bytes, at
        // which a plain conversion from a C string would stop.
        QByteArray p =
            QByteArray("\x02\x00", 2) + "photo.bmp" + '\0' + "C:\\photo.bmp" + '\0' + QByteArray("\x00\x00\x03\x00", 4);
        // Unlike the two names before it, which only end in a zero byte, this path also carries
        // its length: 17 characters and the zero make 18.
        const QByteArray temp = "C:\\TEMP\\photo.bmp";
        p += le32(quint32(temp.size() + 1)) + temp + '\0';
        return p + le32(quint32(file.size())) + file;
    }

private Q_SLOTS:

    // Qt forgets this setting when a test function ends, so it is made again before each one.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void dates_data()
    {
        // The whole part counts days from 1899-12-30 and the fraction is the time of day: 2.5 is
        // two days on, 1900-01-01, and 0.5 * 86400 = 43200 seconds.
        QTest::addColumn<double>("days");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("seconds");
        QTest::newRow("zero date") << 0.0 << QDate(1899, 12, 30) << 0;
        QTest::newRow("31.12.1899") << 1.0 << QDate(1899, 12, 31) << 0;
        QTest::newRow("1900-01-01 noon") << 2.5 << QDate(1900, 1, 1) << 43200;
        QTest::newRow("day before the epoch") << -1.0 << QDate(1899, 12, 29) << 0;
        // Before the epoch the fraction still counts forward from the day's start.
        QTest::newRow("1899-12-29 06:00") << -1.25 << QDate(1899, 12, 29) << 21600;
        // The whole part is cut toward zero, giving day -18095, and the half is added as noon of
        // that day. Rounding down to -18096 would give 1850-06-14.
        QTest::newRow("1850-06-15 noon") << -18095.5 << QDate(1850, 6, 15) << 43200;
        QTest::newRow("2000-01-01") << 36526.0 << QDate(2000, 1, 1) << 0;
        // Day 2 is 1 January 1900, so day 60 is 58 days later, 28 February, and day 61 is already
        // 1 March.
        QTest::newRow("leap day 1900 does not exist") << 60.0 << QDate(1900, 2, 28) << 0;
        // The gap to midnight is under a ten-thousandth of a second. Rounded to whole seconds it
        // makes 86400, which has to carry into the next day instead of staying as a time of day.
        QTest::newRow("a hair before midnight") << 45291.999999999 << QDate(2024, 1, 1) << 0;
        // The fraction has no exact double, so cutting it off instead of rounding could lose a
        // second.
        QTest::newRow("23:59:59") << 45291.0 + 86399.0 / 86400.0 << QDate(2023, 12, 31) << 86399;
        QTest::newRow("year 100") << -657434.0 << QDate(100, 1, 1) << 0;
        QTest::newRow("year 9999") << 2958465.0 << QDate(9999, 12, 31) << 0;
        // One day past the last accepted date gives a null date, not a five-digit year.
        QTest::newRow("beyond 9999") << 2958466.0 << QDate() << 0;
        QTest::newRow("not a number") << std::nan("") << QDate() << 0;
    }
    void dates()
    {
        QFETCH(double, days);
        QFETCH(QDate, date);
        QFETCH(int, seconds);
        const JetValues::DateTime dt = JetValues::dateTime(days);
        QCOMPARE(dt.date, date);
        // For a null date the seconds column is only filler and is not compared.
        if (date.isValid())
            QCOMPARE(dt.secondsOfDay, seconds);
    }

    void currency_data()
    {
        // Amounts are whole numbers of ten-thousandths: 450005000 / 10000 = 45000.5, written
        // without trailing zeros.
        QTest::addColumn<qint64>("scaled");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exact");
        QTest::newRow("zero") << qint64(0) << "0" << true;
        QTest::newRow("salary") << qint64(450005000) << "45000.5" << true;
        QTest::newRow("four decimals") << qint64(520001234) << "52000.1234" << true;
        // The whole part is zero here, so the minus sign has to come from the amount itself.
        QTest::newRow("smallest step, negative") << qint64(-1) << "-0.0001" << true;
        QTest::newRow("largest a double still tells apart") << qint64(9007199254740991) << "900719925474.0991" << true;
        // Doubles of this size lie 0.125 apart, so the four decimals survive in the text but not
        // in the double.
        QTest::newRow("maximal") << std::numeric_limits<qint64>::max() << "922337203685477.5807" << false;
        // The magnitude of this number does not fit a qint64, so the text cannot be made by simply
        // negating it.
        QTest::newRow("minimal") << std::numeric_limits<qint64>::min() << "-922337203685477.5808" << false;
    }
    void currency()
    {
        QFETCH(qint64, scaled);
        QFETCH(QString, text);
        QFETCH(bool, exact);
        QCOMPARE(JetValues::currencyText(scaled), text);
        const double value = JetValues::currencyValue(scaled);
        QVERIFY(value == text.toDouble()); // the nearest double to the decimal, not merely a close one
        QCOMPARE(JetValues::currencyExact(scaled, value), exact);
        // The extremes are marked inexact, so the addition is not reached for the maximum, where
        // it would overflow.
        if (exact) // one step more is another amount
            QVERIFY(!JetValues::currencyExact(scaled + 1, value));
    }

    void jet4Texts_data()
    {
        // Bytes ff fe announce compressed text. Lengths are explicit because of the zeros inside,
        // and the "mixed" literal is split before its "c", which would otherwise be read as one
        // more hex digit of the escape.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-16") << QByteArray("\x18\x04\x32\x04\x30\x04\x3d\x04", 8) << "Иван";
        QTest::newRow("compressed") << QByteArray("\xff\xfeSmith", 7) << "Smith";
        QTest::newRow("compressed Latin-1") << QByteArray("\xff\xfe\xc4\xd6\xdc", 5) << "ÄÖÜ";
        // A zero byte switches between one byte and two per character.
        QTest::newRow("mixed") << QByteArray("\xff\xfe"
                                             "ab\x00\x16\x04\x00"
                                             "c",
                                             9)
                               << "abЖc";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("compressed empty") << QByteArray("\xff\xfe", 2) << "";
    }
    void jet4Texts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(JetValues::jet4Text(bytes.constData(), bytes.size()), text);
    }

    // Every byte of Windows-1251 against the system's converter.
    void codePage1251MatchesTheSystemConverter()
    {
        iconv_t cd = iconv_open("UTF-8", "CP1251");
        QVERIFY(cd != iconv_t(-1));
        for (int b = 1; b < 256; ++b) {
            char in = char(b);
            char out[8];
            // iconv moves these pointers and lowers the counts, so they are set anew for each
            // byte. The byte in "in" itself stays as it was and is used again below.
            char *inp = &in;
            char *outp = out;
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1))
                continue; // 0x98 has no character
            const QString expected = QString::fromUtf8(out, outp - out);
            QCOMPARE(JetValues::codePageText(&in, 1, 1251), expected);
        }
        iconv_close(cd);
        const QByteArray word("\xc0\xf1\xf1\xee\xf0\xf2\xe8\xec\xe5\xed\xf2");
        // Code page 0 has to decode just as 1251 does, the fallback that codePages() checks by
        // number.
        QCOMPARE(JetValues::codePageText(word.constData(), word.size(), 0), QStringLiteral("Ассортимент"));
    }

    void codePages()
    {
        QCOMPARE(JetValues::effectiveCodePage(0), 1251); // the file says nothing
        QCOMPARE(JetValues::effectiveCodePage(1251), 1251);
        QCOMPARE(JetValues::effectiveCodePage(1252), 1252);
        // A number that is not supported falls back to 1251 as well, while 1252 above is kept.
        QCOMPARE(JetValues::effectiveCodePage(12345), 1251);
        const QByteArray latin("M\xfcller");
        // The same byte fc would be a Cyrillic soft sign under 1251, so this shows that the page
        // passed in is really used.
        QCOMPARE(JetValues::codePageText(latin.constData(), latin.size(), 1252), QStringLiteral("Müller"));
    }

    void pictures_data()
    {
        using F = JetValues::Picture::Form;
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("form");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("oleClass");
        const QByteArray bmp = bitmap(70);
        QTest::newRow("raw BMP") << bmp << int(F::Raw) << bmp << "";
        QTest::newRow("raw JPEG-like bytes")
            << QByteArray("\xff\xd8\xff\xe0 data") << int(F::Raw) << QByteArray("\xff\xd8\xff\xe0 data") << "";
        QTest::newRow("empty") << QByteArray() << int(F::Raw) << QByteArray() << "";
        // The result must be the 70 bytes of the bitmap alone, with nothing of the header before
        // it or the trailer after it.
        QTest::newRow("Paintbrush object") << accessObject("PBrush", bmp) << int(F::Unwrapped) << bmp << "PBrush";
        QTest::newRow("packaged file") << accessObject("Package", package(bmp)) << int(F::Unwrapped) << bmp
                                       << "Package";
        // An object without a bitmap comes back whole, wrapper included, and its class is still
        // reported.
        const QByteArray word = accessObject("Word.Document.8", QByteArray("\xd0\xcf\x11\xe0 compound"));
        QTest::newRow("no bitmap inside") << word << int(F::WrappedWithoutBitmap) << word << "Word.Document.8";
        // The bitmap starts at byte 80 (47 of header, 8 of numbers, 11 of class, 10 of empty
        // strings, 4 of length), so 20 of its 70 bytes remain. The class lies before the cut and
        // is still found.
        const QByteArray cut = accessObject("PBrush", bmp).left(100); // the bitmap cut short
        QTest::newRow("cut short") << cut << int(F::WrappedWithoutBitmap) << cut << "PBrush";
        // The cut falls inside the names, 23 bytes short of the 47 the header promises, so no
        // class can be read.
        const QByteArray header = accessObject("PBrush", bmp).left(24);
        QTest::newRow("header only") << header << int(F::WrappedWithoutBitmap) << header << "";
    }
    void pictures()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, form);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, oleClass);
        const JetValues::Picture p = JetValues::picture(stored);
        QCOMPARE(int(p.form), form);
        QCOMPARE(p.bytes, bytes);
        QCOMPARE(p.oleClass, oleClass);
    }

    // Every cut of a wrapped picture is handled without reading past its end.
    void everyTruncationIsSafe()
    {
        const QByteArray whole = accessObject("Package", package(bitmap(90)));
        for (qsizetype n = 0; n < whole.size(); ++n) {
            const QByteArray part(whole.constData(), n); // a copy the size of the cut, for the sanitizers
            const JetValues::Picture p = JetValues::picture(part);
            // A cut that loses only bytes after the bitmap may still unwrap, but the picture must
            // then be shorter than its input, since the wrapper takes up part of it.
            QVERIFY(p.form != JetValues::Picture::Form::Unwrapped || p.bytes.size() < n);
        }
    }
};

SDOBNICA_CORE_TEST_MAIN(JetValuesTest)
#include "test_jetvalues.moc"
