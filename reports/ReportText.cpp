/*
 * Turns one set of report figures into two texts: a fixed-width one for narrow paper and a
 * semicolon-separated one for spreadsheets. reportText lays out its lines through Paper and
 * reportCsv builds its rows through Csv; both collectors only append, so the order of the calls is
 * the order on paper and in the file. Amounts in both outputs pass through reportAmount and
 * commissions through mills, which keeps their number format alike. The figures arrive ready: the
 * only sums done here are the payment balances of the CSV.
 */
#include "reports/ReportText.h"

#include "sales/JournalCheck.h"

#include <QStringList>

namespace {

// A period leaves the switch by its break and takes the last return. With no default case, a
// compiler can warn when a new ReportKind is not handled here.
QString title(const ReportFigures &f)
{
    switch (f.kind) {
    case ReportKind::X:
        return QStringLiteral("X-ОТЧЁТ");
    case ReportKind::Z:
        return QStringLiteral("Z-ОТЧЁТ");
    case ReportKind::Period:
        break;
    }
    return QStringLiteral("ОТЧЁТ ЗА ПЕРИОД");
}

QString day(QDate d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString moment(const QDateTime &t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// The scale of 3 makes m a count of thousandths, so 105250 stands for 105.25. The point then
// becomes a comma, as in the other amounts.
QString mills(qint64 m)
{
    QString t = QString::fromLatin1(JournalCheck::decimalText(m, 3));
    t.replace(u'.', u',');
    return t;
}

// The quantity is already text and is not parsed; only its point changes, so its digits stay
// exactly as given.
QString commaQuantity(const QString &q)
{
    QString t = q;
    t.replace(u'.', u',');
    return t;
}

// Lines no wider than the paper: a label on the left, its value on the right.
class Paper
{
public:
    // Smaller widths are raised to 24, so the step of the loop in line() is positive and the loop
    // ends.
    explicit Paper(int columns) : m_columns(qMax(24, columns)) {}

    // The test from == 0 lets an empty text through once, which gives a bare line end. On 42
    // columns, 100 characters make pieces of 42, 42 and 16, cut at the column even inside a word;
    // 84 characters make two pieces with no empty line after them.
    void line(const QString &text)
    {
        // A text wider than the paper goes on over the next lines.
        for (qsizetype from = 0; from < text.size() || from == 0; from += m_columns) {
            m_out += text.mid(from, m_columns) + u'\n';
            if (text.size() <= m_columns)
                break;
        }
    }
    // Half of the free width goes to the left, rounded down: 7 characters on 42 columns get 17
    // spaces. A text wider than the paper gets none and is broken by line().
    void centre(const QString &text)
    {
        const qsizetype pad = qMax<qsizetype>(0, (m_columns - text.size()) / 2);
        line(QString(pad, u' ') + text);
    }
    // The value is kept whole and the label gives way, with one column reserved as a gap. On 42
    // columns a value of 8 characters leaves the label 33, and a longer label is cut there. A
    // value of 38 or more leaves fewer than 4, so the label and the right-aligned value take
    // separate lines.
    void row(const QString &label, const QString &value)
    {
        const qsizetype room = m_columns - value.size() - 1;
        if (room < 4) {
            line(label);
            line(QString(qMax<qsizetype>(0, m_columns - value.size()), u' ') + value);
            return;
        }
        QString left = label.size() > room ? label.left(room) : label;
        line(left + QString(m_columns - left.size() - value.size(), u' ') + value);
    }
    void rule() { line(QString(m_columns, u'-')); }
    void blank() { m_out += u'\n'; }
    QString text() const { return m_out; }

private:
    int m_columns;
    QString m_out;
};

// The apostrophe is added before the quoting, so it ends up inside the quotes. Amounts must come
// with text false: -45,00 would otherwise gain an apostrophe and stop being a number.
QByteArray csvField(const QString &value, bool text)
{
    QByteArray v = value.toUtf8();
    // A text a spreadsheet would take for a formula stays text.
    if (text && !v.isEmpty() && QByteArrayView("=+-@\t\r").contains(v.front()))
        v.prepend('\'');
    if (v.contains(';') || v.contains('"') || v.contains('\n') || v.contains('\r')) {
        // Inner quotes are doubled before the outer pair is added; the other way round, the outer
        // pair would be doubled too.
        v.replace('"', "\"\"");
        return '"' + v + '"';
    }
    return v;
}

class Csv
{
public:
    // Texts are guarded; numbers and amounts go as they are.
    void row(const QList<std::pair<QString, bool>> &fields)
    {
        QList<QByteArray> parts;
        for (const auto &[value, text] : fields)
            parts << csvField(value, text);
        m_out += parts.join(';');
        m_out += "\r\n";
    }
    void blank() { m_out += "\r\n"; }
    QByteArray bytes() const { return m_out; }

private:
    // The UTF-8 byte order mark lets a spreadsheet recognise the encoding of the Cyrillic text. It
    // has to stay the very first bytes, so rows are only ever appended.
    QByteArray m_out = "\xEF\xBB\xBF";
};

// The flag in the pair is the text argument of csvField: true for words and dates, false for
// counts and amounts.
std::pair<QString, bool> t(const QString &s)
{
    return {s, true};
}
std::pair<QString, bool> n(qint64 v)
{
    return {QString::number(v), false};
}
std::pair<QString, bool> a(Money m)
{
    return {reportAmount(m), false};
}

} // namespace

// Starts from whole cents, so nothing is rounded here: 123450 with a scale of 2 stands for
// 1234.50.
QString reportAmount(Money amount)
{
    QString out = QString::fromLatin1(JournalCheck::decimalText(amount.cents(), 2));
    out.replace(u'.', u',');
    return out;
}

// The shift, its closing time, the counted cash, the difference and the amount left for the next
// shift may be absent. Each is tested before it is read, and its row is left out rather than
// printed as zero.
QString reportText(const ReportFigures &f, int columns)
{
    Paper p(columns);
    p.centre(title(f));
    p.row(QStringLiteral("Касса:"), f.counter.isEmpty() ? QStringLiteral("все") : f.counter);
    if (f.shift) {
        p.row(QStringLiteral("Смена №"), QString::number(f.shift->number));
        p.row(QStringLiteral("Открыта:"), moment(f.shift->opened));
        if (f.shift->closed)
            p.row(QStringLiteral("Закрыта:"), moment(*f.shift->closed));
    } else if (f.kind == ReportKind::Period) {
        p.row(QStringLiteral("Период:"),
              f.from == f.to ? day(f.from) : day(f.from) + QStringLiteral(" – ") + day(f.to));
    } else {
        p.line(QStringLiteral("Смена не открыта: документов после Z-отчёта нет."));
    }
    p.row(QStringLiteral("Составлен:"), moment(f.made));
    p.rule();
    p.row(QStringLiteral("Продажи: %1").arg(f.receipts), reportAmount(f.receiptsAmount));
    p.row(QStringLiteral("Возвраты: %1").arg(f.returns), reportAmount(f.returnsAmount));
    p.row(QStringLiteral("Выручка"), reportAmount(f.net));
    p.row(QStringLiteral("Средний чек"), reportAmount(f.average));
    p.rule();
    p.row(QStringLiteral("Наличными: продажи"), reportAmount(f.cashSales));
    p.row(QStringLiteral("Наличными: возвраты"), reportAmount(f.cashReturns));
    p.row(QStringLiteral("Картой: продажи"), reportAmount(f.cardSales));
    p.row(QStringLiteral("Картой: возвраты"), reportAmount(f.cardReturns));
    p.rule();
    // The opening balance is left out for a period here, while reportCsv writes it for every kind.
    if (f.kind != ReportKind::Period)
        p.row(QStringLiteral("Остаток на начало"), reportAmount(f.leftAtStart));
    p.row(QStringLiteral("Ожидается в кассе"), reportAmount(f.cashExpected));
    if (f.counted)
        p.row(QStringLiteral("Пересчитано"), reportAmount(*f.counted));
    if (f.difference)
        p.row(QStringLiteral("Расхождение"), reportAmount(*f.difference));
    if (f.shift && f.shift->leftForNext)
        p.row(QStringLiteral("Оставлено в кассе"), reportAmount(*f.shift->leftForNext));
    if (!f.cashiers.isEmpty()) {
        p.rule();
        p.line(QStringLiteral("По кассирам:"));
        for (const ReportCashierRow &c : f.cashiers) {
            p.line(QStringLiteral("%1 (№ %2)").arg(c.name).arg(c.cashier));
            p.row(QStringLiteral("  чеков %1, выручка").arg(c.receipts), reportAmount(c.net));
            p.row(QStringLiteral("  комиссия"), mills(c.commissionMills));
        }
    }
    if (!f.products.isEmpty()) {
        p.rule();
        p.line(QStringLiteral("По товарам:"));
        for (const ReportProductRow &r : f.products) {
            p.line(r.maker.isEmpty() ? r.name : QStringLiteral("%1 (%2)").arg(r.name, r.maker));
            p.row(QStringLiteral("  %1").arg(commaQuantity(r.quantity)), reportAmount(r.net));
        }
    }
    // A first pass looks for an hour worth printing, so that the heading never stands over an
    // empty list. An hour without receipts still counts when its net is not zero, as with returns
    // alone. The loop below uses the same test, and the two must stay in step.
    bool anyHour = false;
    for (const ReportHourRow &h : f.hours)
        anyHour = anyHour || h.receipts != 0 || !h.net.isZero();
    if (anyHour) {
        p.rule();
        p.line(QStringLiteral("По часам:"));
        for (const ReportHourRow &h : f.hours)
            if (h.receipts != 0 || !h.net.isZero())
                p.row(QStringLiteral("%1:00  чеков %2").arg(h.hour, 2, 10, QLatin1Char('0')).arg(h.receipts),
                      reportAmount(h.net));
    }
    if (!f.counters.isEmpty()) {
        p.rule();
        p.line(QStringLiteral("По кассам:"));
        for (const ReportCounterRow &c : f.counters)
            p.row(QStringLiteral("%1: чеков %2, возвратов %3").arg(c.counter).arg(c.receipts).arg(c.returns),
                  reportAmount(c.net));
    }
    if (f.shift && !f.shift->zHash.isEmpty()) {
        p.rule();
        p.line(QStringLiteral("Хеш Z-отчёта:"));
        // A hash wider than the paper goes on over the next lines; joined together, they give it
        // whole.
        p.line(f.shift->zHash);
    }
    return p.text();
}

// Unlike the text, the CSV writes the title and heading of each section even when its list is
// empty.
QByteArray reportCsv(const ReportFigures &f)
{
    Csv c;
    c.row({t(QStringLiteral("Отчёт")), t(f.kind == ReportKind::X   ? QStringLiteral("X-отчёт")
                                         : f.kind == ReportKind::Z ? QStringLiteral("Z-отчёт")
                                                                   : QStringLiteral("за период"))});
    c.row({t(QStringLiteral("Касса")), t(f.counter.isEmpty() ? QStringLiteral("все") : f.counter)});
    if (f.shift) {
        c.row({t(QStringLiteral("Смена")), n(f.shift->number)});
        c.row({t(QStringLiteral("Открыта")), t(f.shift->opened.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))});
        if (f.shift->closed)
            c.row({t(QStringLiteral("Закрыта")), t(f.shift->closed->toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))});
        if (!f.shift->zHash.isEmpty())
            c.row({t(QStringLiteral("Хеш Z")), t(f.shift->zHash)});
    }
    c.row({t(QStringLiteral("С")), t(day(f.from))});
    c.row({t(QStringLiteral("По")), t(day(f.to))});
    c.row({t(QStringLiteral("Составлен")), t(f.made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))});
    c.blank();

    c.row({t(QStringLiteral("Итоги"))});
    c.row({t(QStringLiteral("Показатель")), t(QStringLiteral("Количество")), t(QStringLiteral("Сумма"))});
    c.row({t(QStringLiteral("Продажи")), n(f.receipts), a(f.receiptsAmount)});
    c.row({t(QStringLiteral("Возвраты")), n(f.returns), a(f.returnsAmount)});
    // The empty count cell keeps the amount in the third column, under its heading.
    c.row({t(QStringLiteral("Выручка")), t(QString()), a(f.net)});
    c.row({t(QStringLiteral("Средний чек")), t(QString()), a(f.average)});
    c.row({t(QStringLiteral("Остаток на начало")), t(QString()), a(f.leftAtStart)});
    c.row({t(QStringLiteral("Ожидается в кассе")), t(QString()), a(f.cashExpected)});
    if (f.counted)
        c.row({t(QStringLiteral("Пересчитано")), t(QString()), a(*f.counted)});
    if (f.difference)
        c.row({t(QStringLiteral("Расхождение")), t(QString()), a(*f.difference)});
    if (f.shift && f.shift->leftForNext)
        c.row({t(QStringLiteral("Оставлено в кассе")), t(QString()), a(*f.shift->leftForNext)});
    c.blank();

    c.row({t(QStringLiteral("Оплата"))});
    c.row({t(QStringLiteral("Способ")), t(QStringLiteral("Продажи")), t(QStringLiteral("Возвраты")),
           t(QStringLiteral("Итого"))});
    // Returns are subtracted, not added: sales of 1000,00 and returns of 150,00 give a total of
    // 850,00.
    c.row({t(QStringLiteral("Наличными")), a(f.cashSales), a(f.cashReturns), a(f.cashSales - f.cashReturns)});
    c.row({t(QStringLiteral("Картой")), a(f.cardSales), a(f.cardReturns), a(f.cardSales - f.cardReturns)});
    c.blank();

    c.row({t(QStringLiteral("Кассиры"))});
    c.row({t(QStringLiteral("№")), t(QStringLiteral("Кассир")), t(QStringLiteral("Чеки")), t(QStringLiteral("Выручка")),
           t(QStringLiteral("Комиссия"))});
    // The commission has no shorthand of its own, so its pair is spelt out with false to keep a
    // leading minus as part of the number.
    for (const ReportCashierRow &r : f.cashiers)
        c.row({n(r.cashier), t(r.name), n(r.receipts), a(r.net), {mills(r.commissionMills), false}});
    c.blank();

    c.row({t(QStringLiteral("Товары"))});
    c.row({t(QStringLiteral("Наименование")), t(QStringLiteral("Изготовитель")), t(QStringLiteral("Количество")),
           t(QStringLiteral("Выручка"))});
    for (const ReportProductRow &r : f.products)
        c.row({t(r.name), t(r.maker), {commaQuantity(r.quantity), false}, a(r.net)});
    c.blank();

    c.row({t(QStringLiteral("Часы"))});
    c.row({t(QStringLiteral("Час")), t(QStringLiteral("Чеки")), t(QStringLiteral("Выручка"))});
    // Hours without sales are written too, with no filter like the one in reportText.
    for (const ReportHourRow &h : f.hours)
        c.row({n(h.hour), n(h.receipts), a(h.net)});
    c.blank();

    c.row({t(QStringLiteral("Кассы"))});
    c.row({t(QStringLiteral("Касса")), t(QStringLiteral("Чеки")), t(QStringLiteral("Возвраты")),
           t(QStringLiteral("Выручка")), t(QStringLiteral("Наличными")), t(QStringLiteral("Картой"))});
    for (const ReportCounterRow &r : f.counters)
        c.row({t(r.counter), n(r.receipts), n(r.returns), a(r.net), a(r.cash), a(r.card)});
    return c.bytes();
}
