/*
 * Supplies the parts of a position lookup: the address, the request headers and the cutting of
 * both coordinates out of the reply. The reply is searched as plain text, not parsed as JSON, so
 * extraction relies on latitude directly following longitude. Making addresses in messages
 * unbreakable is independent of this.
 */
#include "LocationLookup.h"

#include "toolkit/HttpClient.h"

QString Pars(const QString &T_, const QString &ForS, const QString &T_end)
{
    if (T_.isEmpty() || ForS.isEmpty() || T_end.isEmpty())
        return {};
    const qsizetype start = ForS.indexOf(T_, 0, Qt::CaseSensitive);
    if (start < 0)
        return {};
    // The end marker is sought only after the start marker, so an earlier occurrence does not
    // matter.
    const QString rest = ForS.mid(start + T_.size());
    const qsizetype end = rest.indexOf(T_end, 0, Qt::CaseSensitive);
    if (end < 0)
        return {};
    return rest.left(end);
}

namespace LocationLookup {

QUrl requestUrl(const QString &host)
{
    return QUrl(QStringLiteral("http://%1/2.0/?load=package.full&lang=ru-RU").arg(host));
}

void configure(HttpClient &client)
{
    client.setHeader("Accept", AcceptHeader);
    client.setHeader("User-Agent", UserAgentHeader);
}

Position extract(const QString &reply)
{
    Position position;
    // A reply holding longitude":37.6,"latitude":55.7,"isHighA gives "37.6" and "55.7".
    position.longitude = Pars(QLatin1String(LongitudeStart), reply, QLatin1String(LongitudeEnd));
    position.latitude = Pars(QLatin1String(LatitudeStart), reply, QLatin1String(LatitudeEnd));
    return position;
}

QString keepAddressesWhole(const QString &message)
{
    // An address is a run of Latin letters, digits and the punctuation of
    // host names and URLs that holds a dot or a slash.
    const auto inAddress = [](QChar c) {
        return (c.unicode() < 0x80 && (c.isLetterOrNumber() || QStringView(u"-._~:/?#[]@!$&'()*+,;=%").contains(c)));
    };
    QString out;
    out.reserve(message.size() + 32);
    qsizetype i = 0;
    while (i < message.size()) {
        qsizetype end = i;
        while (end < message.size() && inAddress(message[end]))
            ++end;
        if (end == i) {
            out += message[i++];
            continue;
        }
        const QStringView run = QStringView(message).mid(i, end - i);
        // A run without either, such as "well-known", is copied unchanged and may still wrap.
        const bool address = run.contains(u'.') || run.contains(u'/');
        for (qsizetype k = 0; k < run.size(); ++k) {
            // No joiner goes before the first character, so a line can still break in front of the
            // address.
            if (address && k > 0)
                out += QChar(WordJoiner);
            out += run[k];
        }
        i = end;
    }
    return out;
}

} // namespace LocationLookup
