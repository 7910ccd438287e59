#pragma once

#include <QString>
#include <QVariant>

class Dataset;

// What people type into the counter's boxes, checked before it is used, and
// the Russian sentences that say what to type instead.
namespace TypedText {

// Blanks and control characters at either end, as a trim of typed text removes them.
QString trimBlanks(const QString &text);

// The one rule of a quantity, said whenever a typed quantity is refused.
QString quantityRule();

// Empty when the text is a quantity the counter sells: more than 0, less than
// 1000, at most three digits after the decimal separator (blanks around
// allowed); otherwise quantityRule().
QString quantityRefusal(const QString &typed);

// A number typed with a full stop where the locale writes a comma ("1050.5")
// reads as the comma it means; any other text is returned as it is.
QString pointAsComma(const QString &typed);

// «Цена — число, например 1050 или 1050,5.»
QString numberRule(const QString &caption);
// «Дата рождения — дата в виде ДД.ММ.ГГГГ, например 05.06.1995.»
QString dateRule(const QString &caption);

// The dataset's conversion of a typed value, with a number or date it cannot
// take refused in the words of numberRule() or dateRule() for that caption.
QVariant convert(const Dataset &dataset, const QString &field, const QString &caption, const QString &text);

} // namespace TypedText
