/*
 * Lets receipt printing be tested without a printer: drawing and set-up calls become lines in
 * `calls`, in the order they arrive. The setters also keep their values, because later calls use
 * them: textOut() and textRect() add the font size and a "b" for bold, and widthOf() computes from
 * both. record() is the one place where a call can be made to fail, and it throws before the line
 * is added, so a failed call leaves no trace in the list.
 */
#pragma once

#include "data/AppError.h"
#include "sales/ReceiptSurface.h"

#include <QStringList>

// Records every call of a receipt print run as one line of text, with page
// metrics and text widths fixed so that the expected numbers can be worked out
// by hand: a character is 2 x the font size wide, plus 1 when bold.
class RecordingSurface : public ReceiptSurface
{
public:
    // These page metrics hold until setPaperSize() replaces them; lineHeight stays the same for
    // every font size.
    int width = 4760;
    int height = 6816;
    int offsetX = 100;
    int offsetY = 100;
    int lineHeight = 116;
    // Compared with the first word of the recorded line, not with the method's name: setFontSize()
    // is "size" and beginDocument() is "begin".
    QString failOn;    // the call ("newPage", "textOut", ...) that throws
    // Counted down by record(): with 2, two calls pass and the third throws. It then stays at 0,
    // so later calls of that name throw as well.
    int failAfter = 0; // how many of those calls succeed first

    QStringList calls;

    int fontSize = 0;
    bool bold = false;
    QString fontName;
    QColor fontColor;
    int page = 0;
    bool begun = false;

    void setDocumentTitle(const QString &title) override { record("title " + title); }
    void setCopies(int copies) override { record(QStringLiteral("copies %1").arg(copies)); }
    void setPortrait() override { record("portrait"); }
    void setPaperSize(double widthMm, double heightMm, double marginMm) override
    {
        // 600 dots an inch, as the recorded numbers assume.
        const auto px = [](double mm) { return int(mm * 600 / 25.4 + 0.5); };
        // The margin comes off both sides before rounding: 80 mm with a margin of 5 leaves 70 mm,
        // 1653.5 dots, stored as 1654.
        width = px(widthMm - 2 * marginMm);
        height = px(heightMm - 2 * marginMm);
        offsetX = offsetY = px(marginMm);
        record(QStringLiteral("paper %1 x %2 mm, margin %3").arg(widthMm).arg(heightMm).arg(marginMm));
    }
    int resolution() const override { return 600; }

    int pageWidth() const override { return width; }
    int pageHeight() const override { return height; }
    int physicalOffsetX() const override { return offsetX; }
    int physicalOffsetY() const override { return offsetY; }

    void setFontSize(int points) override
    {
        fontSize = points;
        record(QStringLiteral("size %1").arg(points));
    }
    void setFontStyle(FontStyle style) override
    {
        bold = style == FontStyle::Bold;
        record(bold ? "bold" : "regular");
    }
    void setFontName(const QString &name) override
    {
        fontName = name;
        record("font " + name);
    }
    void setFontColor(const QColor &color) override
    {
        fontColor = color;
        record("colour " + color.name());
    }
    int textHeight(const QString &text) override
    {
        record("height " + text);
        return lineHeight;
    }
    // Not recorded, unlike textHeight(), so measuring a width adds no line and cannot be made to
    // fail.
    int textWidth(const QString &text) override { return widthOf(text); }
    // Four characters at size 10 in bold are 4 x (20 + 1) = 84 wide.
    int widthOf(const QString &text) const { return int(text.size()) * (2 * fontSize + (bold ? 1 : 0)); }

    void beginDocument() override
    {
        // Recorded before the state changes, so a failure here leaves begun false and the page at
        // 0.
        record("begin");
        begun = true;
        page = 1;
    }
    void endDocument() override { record("end"); }
    // Goes round record(), since an exception leaving a noexcept function would end the program.
    void abortDocument() noexcept override { calls.append("abort"); }
    void newPage() override
    {
        // A page that fails to start is not counted.
        record("newPage");
        ++page;
    }
    int pageNumber() const override { return page; }

    void moveTo(int x, int y) override { record(QStringLiteral("moveTo %1 %2").arg(x).arg(y)); }
    void lineTo(int x, int y) override { record(QStringLiteral("lineTo %1 %2").arg(x).arg(y)); }
    void textRect(const CellRect &c, int x, int y, const QString &text) override
    {
        record(QStringLiteral("textRect %1 %2 %3 %4 at %5 %6 [%7] %8%9")
                   .arg(c.left)
                   .arg(c.top)
                   .arg(c.right)
                   .arg(c.bottom)
                   .arg(x)
                   .arg(y)
                   .arg(text)
                   .arg(fontSize)
                   .arg(bold ? "b" : ""));
    }
    void textOut(int x, int y, const QString &text) override
    {
        record(QStringLiteral("textOut %1 %2 [%3] %4%5").arg(x).arg(y).arg(text).arg(fontSize).arg(bold ? "b" : ""));
    }

    QStringList callsStartingWith(const QString &prefix) const
    {
        // Matches plain text from the start of the line, so "text" finds both textOut and
        // textRect.
        QStringList out;
        for (const QString &c : calls)
            if (c.startsWith(prefix))
                out.append(c);
        return out;
    }

private:
    void record(const QString &call)
    {
        const QString name = call.section(QLatin1Char(' '), 0, 0);
        if (!failOn.isEmpty() && name == failOn) {
            if (failAfter == 0)
                throw AppError(QStringLiteral("Принтер отключён"));
            --failAfter;
        }
        calls.append(call);
    }
};
