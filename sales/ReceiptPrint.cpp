/*
 * Turns a recorded sale or return into a printed receipt, either as an A4 table or as one column
 * on roll paper. The entry point that takes a printer reads the workstation settings, wraps the
 * printer in a surface and passes both on; the paper setting then picks the path. A4 hands rows
 * and footer lines to the shared table printing, while the roll path measures and wraps all its
 * lines first, derives the paper length from them and then draws. Both paths share the footer, the
 * total caption and the sign handling for returns.
 */
#include "sales/ReceiptPrint.h"

#include "data/AppError.h"
#include "data/NumberText.h"
#include "data/Quote.h"
#include "sales/ReceiptSurface.h"

#include <QPageSize>
#include <QPrinter>
#include <QSettings>
#include <cmath>

namespace Receipt {

namespace {

// The leading space is part of the suffix, so callers append it straight to the number. The footer
// patterns spell out the currency themselves and have to be changed along with it.
const QString kPriceSuffix = QStringLiteral(" тг.");
const QString kQuantitySuffix = QStringLiteral(" шт.");
const QString kDashes = QStringLiteral("----------");

// The roll: 80 mm paper, 72 mm of it printable, as the common roll printers.
constexpr double kRollWidthMm = 80.0;
// Applied on every side, so the printable width is 80 - 2 * 4 = 72 mm.
constexpr double kRollMarginMm = 4.0;
// A very long receipt goes on in pieces rather than as one page no viewer opens.
constexpr double kRollMaxPageMm = 1000.0;
constexpr int kRollFontSize = 9;

// A return shows how much went back, without the minus the journal keeps.
Money shown(Money amount, bool isReturn)
{
    // Flips the sign rather than taking the absolute value: -1500 cents in a return prints as
    // 1500, and a positive amount there would print with a minus.
    return isReturn ? Money::fromCents(-amount.cents()) : amount;
}

// "1.5" as the journal keeps it -> "1,5" as the counter reads it.
QString quantityText(const QString &exact)
{
    QString text = exact;
    return text.replace(QLatin1Char('.'), NumberText::decimalSeparator());
}

QString totalCaption(const JournalReceipt &receipt)
{
    return receipt.isReturn ? QStringLiteral("Возврат: ") : QStringLiteral("Итог: ");
}

enum class Align { Left, Centre, Right };

// One printed line, already wrapped. The style must be the one its text was measured in, or the
// wrapping no longer fits the width.
struct RollLine
{
    QString text;
    Align align = Align::Left;
    bool bold = false;
    bool rule = false; // a horizontal rule instead of text
};

} // namespace

PrintOptions printOptionsFromSettings()
{
    // Organization and application are named here, so the lookup does not depend on the names set
    // for the running application.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Sdobnica"),
                       QStringLiteral("sdobnica"));
    PrintOptions options;
    // simplified() also turns inner line breaks into single spaces, and a blank name becomes
    // empty, which leaves the shop line out on the roll.
    options.shop = settings.value(QStringLiteral("receipt/shop")).toString().simplified();
    const QString paper = settings.value(QStringLiteral("receipt/paper")).toString().trimmed();
    if (paper.isEmpty() || paper.compare(QStringLiteral("A4"), Qt::CaseInsensitive) == 0)
        options.paper = Paper::A4;
    else if (paper.compare(QStringLiteral("80mm"), Qt::CaseInsensitive) == 0)
        options.paper = Paper::Roll80mm;
    else
        throw AppError(QStringLiteral("Чек не напечатан: в настройках (%1, ключ receipt/paper) указана неизвестная "
                                      "бумага %2. Допустимы «A4» и «80mm».")
                           .arg(settings.fileName(), Quote::guillemets(paper)));
    return options;
}

ReceiptContent journalContent(const JournalReceipt &receipt, const QList<ReceiptColumn> &columns)
{
    ReceiptContent content;
    content.columns = columns;
    // The unit price keeps its sign even in a return; only the cost is flipped.
    for (const ReceiptLine &line : receipt.lines)
        content.rows.append(
            ReceiptRow{line.name,
                       {shown(line.price, false).toText() + kPriceSuffix, quantityText(line.quantity) + kQuantitySuffix,
                        shown(line.cost, receipt.isReturn).toText() + kPriceSuffix}});
    // The total row has the same three sub-items as a goods row. Dashes fill price and quantity so
    // that the sum lands in the cost column.
    content.rows.append(ReceiptRow{totalCaption(receipt),
                                   {kDashes, kDashes, shown(receipt.total, receipt.isReturn).toText() + kPriceSuffix}});
    return content;
}

QStringList footerLines(const JournalReceipt &receipt, bool copy)
{
    QStringList lines;
    lines.append((receipt.isReturn ? QStringLiteral("Чек возврата № %1") : QStringLiteral("Товарный чек № %1"))
                     .arg(receipt.numberText()));
    if (copy)
        lines.append(QStringLiteral("Копия"));
    lines.append(QStringLiteral("Время: %1").arg(momentText(receipt.time)));
    lines.append(QStringLiteral("Кассир: %1").arg(receipt.cashierName));
    // Used by the return branch only. A sale paid in cash prints the received money and the change
    // instead, and any payment other than card counts as cash.
    const QString amount = shown(receipt.total, receipt.isReturn).toText();
    if (receipt.isReturn)
        lines.append(receipt.payment == Payment::Card ? QStringLiteral("Возвращено на карту: %1 тг.").arg(amount)
                                                      : QStringLiteral("Возвращено наличными: %1 тг.").arg(amount));
    else if (receipt.payment == Payment::Card)
        lines.append(QStringLiteral("Картой"));
    else
        lines.append(
            QStringLiteral("Наличными: %1 тг., сдача %2 тг.").arg(receipt.received.toText(), receipt.change.toText()));
    return lines;
}

namespace {

// The same receipt in one column: each name wrapped in full, then its
// quantity, price and cost on a line of their own.
void printRoll(ReceiptSurface &s, const JournalReceipt &receipt, bool copy, const PrintOptions &options)
{
    s.setDocumentTitle(kDocumentTitle);
    s.setCopies(1);
    s.setPortrait();
    // The longest page is only provisional: it gives the printable width needed for wrapping, and
    // the real length is set once the lines are known.
    s.setPaperSize(kRollWidthMm, kRollMaxPageMm, kRollMarginMm);
    s.setFontName(kFontName);
    s.setFontColor(Qt::black);
    s.setFontSize(kRollFontSize);
    s.setFontStyle(ReceiptSurface::FontStyle::Regular);
    const int lineHeight = s.textHeight(QStringLiteral("dummy"));
    const int width = s.pageWidth();
    if (lineHeight <= 0 || width <= 0)
        throw AppError(QStringLiteral("Чек не напечатан: на ленте принтера не помещается ни одной строки."));

    QList<RollLine> lines;
    const auto add = [&](const QString &text, Align align, bool bold) {
        // The style has to be set before wrapText, which measures in the surface's current font.
        s.setFontStyle(bold ? ReceiptSurface::FontStyle::Bold : ReceiptSurface::FontStyle::Regular);
        for (const QString &piece : wrapText(s, text, width))
            lines.append(RollLine{piece, align, bold, false});
    };
    const auto rule = [&] { lines.append(RollLine{QString(), Align::Left, false, true}); };

    if (!options.shop.isEmpty())
        add(options.shop, Align::Centre, true);
    add(dateTimeLine(receipt.time), Align::Left, false);
    rule();
    for (const ReceiptLine &line : receipt.lines) {
        add(line.name, Align::Left, true);
        add(QStringLiteral("%1 × %2 = %3")
                .arg(quantityText(line.quantity) + kQuantitySuffix, line.price.toText() + kPriceSuffix,
                     shown(line.cost, receipt.isReturn).toText() + kPriceSuffix),
            Align::Right, false);
    }
    rule();
    add(totalCaption(receipt) + shown(receipt.total, receipt.isReturn).toText() + kPriceSuffix, Align::Right, true);
    for (const QString &text : footerLines(receipt, copy))
        add(text, Align::Left, false);

    // A rule takes half a line. The paper is as long as the receipt.
    qint64 contentHeight = 0;
    for (const RollLine &line : std::as_const(lines))
        contentHeight += line.rule ? lineHeight / 2 : lineHeight;
    // Pixels to millimetres through the resolution. At 203 dpi, 1000 pixels are 125.1 mm; the
    // spare millimetre and rounding up give 127, and the two margins make 135 mm of paper.
    const double contentMm = double(contentHeight) * 25.4 / s.resolution();
    const double pageMm = std::min(kRollMaxPageMm, std::ceil(contentMm + 1.0) + 2 * kRollMarginMm);
    // Only the length changes, so the wrapping done for the earlier width still holds. The page
    // height must be read after this call.
    s.setPaperSize(kRollWidthMm, pageMm, kRollMarginMm);
    const int pageHeight = s.pageHeight();

    s.beginDocument();
    try {
        int y = 0;
        bool bold = false;
        // Measuring has switched the font back and forth; this brings the surface in step with the
        // bold flag above.
        s.setFontStyle(ReceiptSurface::FontStyle::Regular);
        for (const RollLine &line : std::as_const(lines)) {
            // Must match the heights summed for the paper length, otherwise the last lines could
            // spill onto another page.
            const int height = line.rule ? lineHeight / 2 : lineHeight;
            // A line that ends exactly at the page bottom still fits. The y > 0 test keeps a line
            // taller than the page from starting a new page while the current one is empty.
            if (y > 0 && y + height > pageHeight) {
                s.newPage();
                y = 0;
            }
            if (line.rule) {
                s.moveTo(0, y + height / 2);
                s.lineTo(width, y + height / 2);
            } else {
                // The font is switched only on a change, because PrinterSurface discards its
                // measured texts with each switch.
                if (line.bold != bold) {
                    bold = line.bold;
                    s.setFontStyle(bold ? ReceiptSurface::FontStyle::Bold : ReceiptSurface::FontStyle::Regular);
                }
                int x = 0;
                if (line.align != Align::Left) {
                    // Wrapping keeps at least one character per line, so a text can be wider than
                    // the paper; it then starts at the left edge. With width 560 and text 400,
                    // right alignment gives x = 160 and centring 80.
                    const int free = std::max(0, width - s.textWidth(line.text));
                    x = line.align == Align::Right ? free : free / 2;
                }
                s.textOut(x, y, line.text);
            }
            y += height;
        }
        // Kept inside the try because ending can also throw, and the document is then aborted like
        // any other failed run.
        s.endDocument();
    } catch (...) {
        s.abortDocument();
        throw;
    }
}

} // namespace

void printJournal(ReceiptSurface &surface, const JournalReceipt &receipt, const QList<ReceiptColumn> &columns,
                  bool copy, const PrintOptions &options)
{
    // The roll has no table, so the cart columns are ignored here.
    if (options.paper == Paper::Roll80mm) {
        printRoll(surface, receipt, copy, options);
        return;
    }
    // The table's date line shows when the sale was made, also on a copy.
    const QDateTime moment = receipt.time;
    print(
        surface, journalContent(receipt, columns), [moment] { return moment; },
        Decorations{options.shop, footerLines(receipt, copy)});
}

void printJournalReceipt(QPrinter *printer, const JournalReceipt &receipt, const QList<ReceiptColumn> &columns,
                         bool copy)
{
    if (!printer)
        throw AppError(QStringLiteral("Чек не напечатан: принтер не выбран."));
    // Read before the printer is touched: an unknown paper value throws with the page setup
    // unchanged.
    const PrintOptions options = printOptionsFromSettings();
    // A roll's paper left on the printer by an earlier receipt is not the
    // sheet an A4 receipt is laid out for.
    if (options.paper == Paper::A4 && printer->pageLayout().pageSize().id() == QPageSize::Custom)
        printer->setPageSize(QPageSize(QPageSize::A4));
    PrinterSurface surface(printer);
    printJournal(surface, receipt, columns, copy, options);
}

} // namespace Receipt
