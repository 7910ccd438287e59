#pragma once

#include <QByteArrayView>
#include <QString>

// Text as the files hold it. The program writes UTF-8, but files converted by
// other tools often hold legacy 8-bit Cyrillic (Windows-1251); such text is
// shown decoded from that code page and its bytes are kept as they are.
namespace StoredText {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(QByteArrayView bytes);

// Reading the bytes as UTF-8 and writing the text back gives the same bytes:
// well-formed, and no byte order mark in front (Qt's reading drops it).
bool readsBack(QByteArrayView bytes);

// Every byte is a character: Windows-1251 (the unassigned 0x98 as U+0098).
QString fromWindows1251(QByteArrayView bytes);

// UTF-8 when it is, else Windows-1251.
QString decode(QByteArrayView bytes);

} // namespace StoredText
