#include "data/Quote.h"

namespace Quote {

QString elided(const QString &text)
{
    if (text.size() <= kMaxChars)
        return text;
    static const QString ellipsis = QStringLiteral("…");
    const qsizetype keep = kMaxChars - ellipsis.size();
    qsizetype head = (keep + 1) / 2;
    qsizetype tailStart = text.size() - (keep - head);
    // A character outside the basic plane is two units: keep it whole or drop it.
    if (text.at(head - 1).isHighSurrogate())
        --head;
    if (text.at(tailStart).isLowSurrogate())
        ++tailStart;
    return text.left(head) + ellipsis + text.mid(tailStart);
}

QString guillemets(const QString &text)
{
    return QStringLiteral("«%1»").arg(elided(text));
}

} // namespace Quote
