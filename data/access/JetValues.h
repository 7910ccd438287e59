#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>

// Values as a Jet (Microsoft Access) file stores them, turned into what this
// program stores. Pure functions over bytes, so they are tested without a file.
namespace JetValues {

// A Jet date is a count of days since 1899-12-30; the fraction is the time of
// day, and for dates before that day it counts forward from the day's start
// (-1.25 is 1899-12-29 06:00).
struct DateTime
{
    QDate date;           // invalid when the day count is outside the calendar
    int secondsOfDay = 0; // 0 .. 86399
};
DateTime dateTime(double days);

// Currency: a 64-bit count of ten-thousandths.
QString currencyText(std::int64_t scaled); // exact decimal, "-0.0001"
double currencyValue(std::int64_t scaled); // the nearest double
// True when the double reads back as the same currency value.
bool currencyExact(std::int64_t scaled, double value);
// Shortest text that reads back as the same double, with a point: "0.3".
QString doubleText(double value);

// Jet 4 text: UTF-16LE, or, after the mark FF FE, "compressed" runs of one
// byte per character switched with a zero byte.
QString jet4Text(const char *data, qsizetype size);
// Jet 3 text: 8-bit in the file's code page; 0 or an unknown page means
// Windows-1251. Throws AppError for a code page that cannot be decoded here.
QString codePageText(const char *data, qsizetype size, int codePage);
// The code page a Jet 3 file's text is decoded with.
int effectiveCodePage(int declared);

// OLE object column: Access wraps a picture pasted into a form in an OLE
// header; a picture loaded as a file is stored as its bytes.
struct Picture
{
    enum class Form { Raw, Unwrapped, WrappedWithoutBitmap };
    Form form = Form::Raw;
    QByteArray bytes; // the BMP for Unwrapped, else the stored bytes
    QString oleClass; // the OLE class of a wrapped object ("PBrush", "Package")
};
Picture picture(const QByteArray &stored);

} // namespace JetValues
