/*
 * Turns the raw bytes and scaled integers of Jet columns into dates, exact decimal texts, Unicode
 * strings and pictures. No state is kept between calls. Currency conversions share one exact
 * decimal text, from which the double is parsed. Unwrapping a picture walks nested headers with a
 * moving offset: each stored length is compared with the bytes left before the offset passes it,
 * and a header that does not fit ends the walk with the stored bytes as the result. The
 * little-endian readers check no bounds, so their callers must do it first.
 */
#include "data/access/JetValues.h"

#include "data/AppError.h"

#include <QStringDecoder>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>

namespace JetValues {

namespace {

const QDate kEpoch(1899, 12, 30);

// Windows-1251 from 0x80 to 0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

QString cp1251(const char *data, qsizetype size)
{
    // Uninitialized is fine because the loop writes exactly one character for each input byte.
    QString out(size, Qt::Uninitialized);
    QChar *dst = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b < 0x80)
            dst[i] = QLatin1Char(static_cast<char>(b));
        else if (b < 0xC0)
            dst[i] = QChar(kCp1251High[b - 0x80]);
        else
            dst[i] = QChar(char16_t(0x0410 + (b - 0xC0)));
    }
    return out;
}

void appendUtf16(QString &out, const char *data, qsizetype bytes)
{
    // An odd last byte is dropped: 5 bytes give 2 units.
    const qsizetype units = bytes / 2;
    const qsizetype at = out.size();
    out.resize(at + units);
    qFromLittleEndian<char16_t>(data, units, out.data() + at);
}

void appendLatin1(QString &out, const char *data, qsizetype bytes)
{
    out.append(QLatin1StringView(data, bytes));
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

bool isBitmap(const QByteArray &b)
{
    // 14 bytes is the size of the BMP file header; an empty array fails here too.
    return b.size() >= 14 && b.startsWith("BM");
}

// An OLE 1.0 length-prefixed ANSI string: a 32-bit length counting the
// terminating zero, then the characters.
bool readOleString(const QByteArray &b, qsizetype &at, QByteArray *text)
{
    if (at + 4 > b.size())
        return false;
    const quint32 n = le32(b, at);
    at += 4;
    // Checked against the bytes left before the offset moves. On failure it already stands past
    // the length field, so the caller has to give up, not retry.
    if (n > quint32(b.size() - at))
        return false;
    if (text) {
        // The counted terminator is cut off so that the class name can be compared with a plain
        // literal: a length of 7 yields "Package" only if no zero is among the 7, and 8 with the
        // zero yields it as well.
        QByteArray s = b.mid(at, n);
        while (s.endsWith('\0'))
            s.chop(1);
        *text = s;
    }
    at += n;
    return true;
}

bool readCString(const QByteArray &b, qsizetype &at)
{
    // An unterminated text fails and leaves the offset where it was.
    const qsizetype end = b.indexOf('\0', at);
    if (end < 0)
        return false;
    at = end + 1;
    return true;
}

// The file inside an OLE Packager object: a 2-byte mark, the label and the
// original path as zero-terminated texts, 4 bytes, the temporary path with a
// 32-bit length, then the file's bytes with a 32-bit length.
QByteArray packagedFile(const QByteArray &native)
{
    qsizetype at = 2;
    if (!readCString(native, at) || !readCString(native, at))
        return {};
    at += 4;
    if (at + 4 > native.size())
        return {};
    const quint32 pathLength = le32(native, at);
    at += 4;
    if (pathLength > quint32(native.size() - at))
        return {};
    at += pathLength;
    if (at + 4 > native.size())
        return {};
    const quint32 size = le32(native, at);
    at += 4;
    if (size > quint32(native.size() - at))
        return {};
    // Bytes after the counted file contents are ignored.
    return native.mid(at, size);
}

} // namespace

DateTime dateTime(double days)
{
    // Jet's own calendar runs from the year 100 to 9999.
    if (!std::isfinite(days) || days < -657434.0 || days >= 2958466.0)
        return {};
    // Truncation, not floor: for -1.25 floor would give day -2, while the stored whole part means
    // day -1. The fraction is then taken without its sign, so 2.5 is 1900-01-01 12:00.
    const double whole = std::trunc(days);
    auto day = static_cast<qint64>(whole);
    auto seconds = static_cast<qint64>(std::llround(std::fabs(days - whole) * 86400.0));
    // For example 0.999999 of a day is 86399.91 seconds, which rounds to 86400 and would break the
    // 0 .. 86399 range.
    if (seconds >= 86400) { // a time a hair before midnight rounds to the next day
        seconds -= 86400;
        ++day;
    }
    return {kEpoch.addDays(day), int(seconds)};
}

QString currencyText(std::int64_t scaled)
{
    const bool negative = scaled < 0;
    // Magnitude in unsigned arithmetic, so the smallest value has one too.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(scaled) : std::uint64_t(scaled);
    QString text = QString::number(magnitude / 10000);
    const unsigned fraction = unsigned(magnitude % 10000);
    if (fraction) {
        // The padding keeps the zeros after the point: 10500 leaves the fraction 500, which
        // becomes "0500", then "05", and the text is "1.05". A nonzero fraction guarantees that
        // the chopping stops at a digit.
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

double currencyValue(std::int64_t scaled)
{
    // Through the exact decimal text: the parse rounds once, correctly.
    const QByteArray text = currencyText(scaled).toLatin1();
    double value = 0;
    // from_chars ignores the locale, so the point is read as a point everywhere.
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

bool currencyExact(std::int64_t scaled, double value)
{
    // The largest 64-bit currency is about 9.22e14, so nothing above this limit can match. The
    // limit also keeps the fixed notation far shorter than the buffer.
    if (!std::isfinite(value) || std::fabs(value) > 9.3e14)
        return false;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    // With four decimals, removing the point leaves the count of ten-thousandths: 0.3 is printed
    // as "0.3000", becomes "03000" and reads back as 3000. A number just past the 64-bit range
    // makes the parse report an error, which counts as no match.
    std::string digits(buf, r.ptr);
    digits.erase(digits.find('.'), 1);
    std::int64_t back = 0;
    const auto p = std::from_chars(digits.data(), digits.data() + digits.size(), back);
    return p.ec == std::errc() && back == scaled;
}

QString doubleText(double value)
{
    char buf[64];
    // With no format given, to_chars takes the shorter notation, so 1e30 becomes "1e+30".
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString jet4Text(const char *data, qsizetype size)
{
    QString out;
    if (size >= 2 && static_cast<unsigned char>(data[0]) == 0xFF && static_cast<unsigned char>(data[1]) == 0xFE) {
        out.reserve(size);
        bool compressed = true;
        qsizetype start = 2;
        // The loop runs one step past the data so that the last run, which has no closing zero, is
        // appended too; the size test comes first and keeps that step from reading a byte. After
        // the mark, 41 00 10 04 00 42 gives "A", then U+0410 from the two-byte run, then "B".
        for (qsizetype i = 2; i <= size; ++i) {
            if (i == size || data[i] == '\0') {
                if (compressed)
                    appendLatin1(out, data + start, i - start);
                else
                    appendUtf16(out, data + start, i - start);
                compressed = !compressed;
                start = i + 1;
            }
        }
        return out;
    }
    appendUtf16(out, data, size);
    return out;
}

int effectiveCodePage(int declared)
{
    switch (declared) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        return declared;
    default:
        return 1251;
    }
}

QString codePageText(const char *data, qsizetype size, int codePage)
{
    const int page = effectiveCodePage(codePage);
    // Windows-1251 is decoded by the table above and so does not depend on which 8-bit pages the
    // Qt build supports.
    if (page == 1251)
        return cp1251(data, size);
    QStringDecoder decoder(QStringLiteral("windows-%1").arg(page).toLatin1().constData());
    if (!decoder.isValid())
        throw AppError(QStringLiteral("Тексты файла записаны в кодовой странице %1, которую программа не умеет читать.")
                           .arg(page));
    return decoder.decode(QByteArrayView(data, size));
}

Picture picture(const QByteArray &stored)
{
    Picture result;
    // Set first, so that each early return below hands back the stored bytes unchanged.
    result.bytes = stored;
    // Access's object header: mark 0x1C15, its own size, then the OLE 1.0 object.
    if (stored.size() < 20 || le16(stored, 0) != 0x1C15)
        return result;
    // From here on the object counts as wrapped; only a bitmap found at the end changes the form.
    result.form = Picture::Form::WrappedWithoutBitmap;
    const quint16 headerSize = le16(stored, 2);
    // The 12 bytes cover the version, the format and the length of the first string. With a header
    // of 20 the format is read at 24 and the strings start at 28.
    if (headerSize < 20 || headerSize + 12 > stored.size())
        return result;
    qsizetype at = headerSize + 8; // OLE version, format (2: embedded)
    if (le32(stored, headerSize + 4) != 2)
        return result;
    QByteArray oleClass;
    // Three strings precede the data; the last two are read only to move past them.
    if (!readOleString(stored, at, &oleClass) || !readOleString(stored, at, nullptr) ||
        !readOleString(stored, at, nullptr) || at + 4 > stored.size())
        return result;
    result.oleClass = QString::fromLatin1(oleClass);
    const quint32 nativeSize = le32(stored, at);
    at += 4;
    if (nativeSize > quint32(stored.size() - at))
        return result;
    const QByteArray native = stored.mid(at, nativeSize);
    QByteArray bitmap;
    if (isBitmap(native))
        bitmap = native;
    else if (oleClass == "Package")
        bitmap = packagedFile(native);
    // Also true when neither branch above found anything, since the bitmap is then empty.
    if (!isBitmap(bitmap))
        return result;
    result.form = Picture::Form::Unwrapped;
    result.bytes = bitmap;
    return result;
}

} // namespace JetValues
