#include "signin/base/PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace PasswordHash {

namespace {

// Upper bound against a corrupted or hostile value making the login hang.
constexpr qint64 kMaxIterations = 10000000;

struct Parsed
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parse(const QString &stored, Parsed &out)
{
    if (!stored.startsWith(kPrefix))
        return false;
    const QStringList parts = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const qint64 iterations = parts[0].toLongLong(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations || parts[0] != QString::number(iterations))
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Every key block costs the full iteration count: bound the sizes too.
    if (!salt || !key || salt.decoded.isEmpty() || salt.decoded.size() > 256 || key.decoded.size() < 16 ||
        key.decoded.size() > 64)
        return false;
    out.iterations = int(iterations);
    out.salt = salt.decoded;
    out.key = key.decoded;
    return true;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations, int keyBytes)
{
    QByteArray utf8 = password.toUtf8();
    QByteArray key = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, utf8, salt, iterations, keyBytes);
    wipe(utf8);
    return key;
}

} // namespace

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty() && !bytes.isDetached())
        bytes.detach(); // never scribble over a buffer someone else shares
    volatile char *p = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = 0;
    bytes.clear();
}

void wipe(QString &text)
{
    if (!text.isEmpty() && !text.isDetached())
        text.detach();
    volatile char16_t *p = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Fold every byte of the longer one so the time does not reveal where
    // the first difference is.
    const qsizetype n = qMax(a.size(), b.size());
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a[i]) : 0;
        const unsigned char y = i < b.size() ? uchar(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

QString hashWithSalt(const QString &password, const QByteArray &salt, int iterations)
{
    QByteArray key = derive(password, salt, iterations, kKeyBytes);
    const QString stored = kPrefix + QString::number(iterations) + QLatin1Char('$') +
                           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') +
                           QString::fromLatin1(key.toBase64());
    wipe(key);
    return stored;
}

QString hash(const QString &password, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return hashWithSalt(password, salt, qMax(iterations, kMinIterations));
}

bool isHashed(const QString &stored)
{
    Parsed parsed;
    return parse(stored, parsed);
}

bool verify(const QVariant &stored, const QString &typed)
{
    if (stored.isNull() || !stored.isValid())
        return typed.isEmpty();
    const QString text = stored.toString();
    Parsed parsed;
    if (parse(text, parsed)) {
        QByteArray key = derive(typed, parsed.salt, parsed.iterations, int(parsed.key.size()));
        const bool equal = constantTimeEquals(key, parsed.key);
        wipe(key);
        return equal;
    }
    // Legacy plain text: exact, case and blanks significant. Compared as the
    // UTF-16 units themselves, without a copy.
    const auto units = [](const QString &s) {
        return QByteArray::fromRawData(reinterpret_cast<const char *>(s.constData()), s.size() * 2);
    };
    return constantTimeEquals(units(text), units(typed));
}

} // namespace PasswordHash
