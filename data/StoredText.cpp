/*
 * Tells UTF-8 from Windows-1251 by form alone and decodes accordingly. The validator decides:
 * bytes that are well-formed UTF-8 are read as such, and anything else goes through the table,
 * where no byte sequence can fail. No state is kept between calls, so the same bytes give the same
 * text each time.
 */
#include "data/StoredText.h"

#include <cstring>

namespace StoredText {

namespace {

// 0x80..0xFF of Windows-1251.
constexpr char16_t kWindows1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

inline bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

// Checks one character per turn, after skipping any ASCII run. Empty input is well-formed, and a
// sequence cut off by the end of the bytes is not.
bool isUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        // Plain ASCII eight bytes at a time: most stored text is.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            // The mask picks the top bit of each of the eight bytes. One set bit means a non-ASCII
            // byte is among them, and the steps below then go character by character.
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        // A run that ends exactly on a multiple of eight leaves nothing to read, and *p would lie
        // past the end.
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        const qsizetype left = end - p;
        if (c >= 0xC2 && c <= 0xDF) {
            if (left < 2 || !continuation(p[1]))
                return false;
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            // E0 needs A0..BF (no overlong form), ED needs 80..9F (no surrogate).
            const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
            if (left < 3 || p[1] < lo || p[1] > hi || !continuation(p[2]))
                return false;
            p += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // F0 needs 90..BF (no overlong form), F4 needs 80..8F (nothing past U+10FFFF).
            const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
            if (left < 4 || p[1] < lo || p[1] > hi || !continuation(p[2]) || !continuation(p[3]))
                return false;
            p += 4;
        } else {
            return false; // a stray continuation byte, C0, C1 or F5..FF
        }
    }
    return true;
}

bool readsBack(QByteArrayView bytes)
{
    // The mark EF BB BF is itself well-formed UTF-8, so isUtf8() alone would let it pass.
    return !bytes.startsWith("\xef\xbb\xbf") && isUtf8(bytes);
}

QString fromWindows1251(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        *o++ = c < 0x80 ? char16_t(c) : kWindows1251High[c - 0x80];
    }
    return out;
}

// For example, C8 EC FF is not UTF-8, since EC cannot continue C8. The table entries 0x48, 0x6C
// and 0x7F then give "Имя".
QString decode(QByteArrayView bytes)
{
    return isUtf8(bytes) ? QString::fromUtf8(bytes) : fromWindows1251(bytes);
}

} // namespace StoredText
