#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <optional>

class ExactAmount;

// An exact amount of tenge in whole hundredths. Amounts come from number text
// (NumberText's rules: locale decimal separator, optional sign and exponent,
// blanks around) and are computed without binary floating point, so that
// 0,1 + 0,2 is 0,3 and 1,5 x 75 is 112,5. Whatever leaves the range throws
// AppError with a clear message instead of wrapping around.
class Money
{
public:
    // 9 999 999 999 999,99 tenge: every amount then prints exactly in the
    // general format of 15 significant digits.
    static constexpr qint64 kMaxCents = 999'999'999'999'999;

    Money() = default;

    static Money fromCents(qint64 cents); // throws when out of range

    // Number text rounded half away from zero to the hundredth. Text that is no
    // number throws the conversion error "'<text>' is not a valid floating
    // point value".
    static Money parse(const QString &text);

    // quantity x price from their texts, exactly, then rounded half away from
    // zero to the hundredth.
    static Money product(const QString &quantity, const QString &price);

    qint64 cents() const { return m_cents; }
    bool isZero() const { return m_cents == 0; }

    Money operator+(Money other) const; // throws when the sum leaves the range
    Money &operator+=(Money other);
    Money operator-(Money other) const; // throws when the difference leaves the range
    Money &operator-=(Money other);
    Money operator-() const;
    // This amount shared out over count parts, rounded half away from zero to
    // the hundredth: an average receipt. count must be above 0.
    Money dividedBy(qint64 count) const;
    friend bool operator==(Money, Money) = default;

    // General format with the locale's separator: "300", "112,5", "-0,05".
    QString toText() const;
    double toDouble() const; // the nearest double

    // One tenth, exact to the thousandth: 125 -> "12,5" and 12.5.
    QString tenthText() const;
    double tenthValue() const;
    ExactAmount tenth() const;

    static QString maxText();

    // The exact value of number text as a plain decimal with a full stop, the
    // form the journal keeps quantities in: " 1,5 " -> "1.5", "2e3" -> "2000",
    // "-0,50" -> "-0.5". Text that is no number throws the conversion error; a
    // value that takes more than kMaxDecimalDigits digits throws AppError.
    static constexpr int kMaxDecimalDigits = 30;
    static QString plainDecimal(const QString &text);

private:
    explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

// An exact decimal as a numeric column of the server holds it (11.255 is
// 11255 units at scale 3): read, compared and written back digit for digit,
// never through a double. Amounts the program computes reach it from Money.
// Small enough to sit inside a QVariant without an allocation.
class ExactAmount
{
public:
    ExactAmount() = default;
    // The engine's decimal text ("12.50", "-3", "0.1"); nullopt when it has
    // more than 18 digits or is no plain decimal ("NaN").
    static std::optional<ExactAmount> fromStored(const char *text, int bytes);
    static ExactAmount fromMoney(Money money);

    QByteArray stored() const; // "12.5"
    QString toText() const;    // the locale's separator: "12,5"
    double toDouble() const;   // the nearest double, for highlighting and filters
    friend bool operator==(const ExactAmount &, const ExactAmount &) = default;

private:
    friend class Money;
    ExactAmount(qint64 units, int scale);
    qint64 m_units = 0;
    int m_scale = 0; // no trailing zero digits at a scale above 0
};

Q_DECLARE_METATYPE(ExactAmount)
