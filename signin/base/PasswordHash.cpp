#include "signin/base/PasswordHash.h"

#include "data/AppError.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>

#include <limits>

#include <openssl/evp.h>

namespace PasswordHash {

namespace {

struct Parsed
{
    qint64 iterations = 0; // as stored, saturated far beyond the bound
    QString count;         // the stored digits, for the message
    QByteArray salt;
    QByteArray key;
};

enum class Form {
    Plain,   // not the hashed form: compared as the text it is
    Hashed,  // the hashed form, within the bounds
    TooSlow, // the hashed form, but asking for more work than a login may take
};

bool allDigits(const QString &text)
{
    if (text.isEmpty() || text.startsWith(QLatin1Char('0')))
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

qint64 costOf(qint64 iterations, qsizetype keyBytes)
{
    const qint64 blocks = (keyBytes + 31) / 32; // each 32-byte block costs every iteration
    return iterations > kMaxCost ? iterations : iterations * blocks;
}

Form parse(const QString &stored, Parsed &out)
{
    if (!stored.startsWith(kPrefix))
        return Form::Plain;
    const QStringList parts = stored.mid(kPrefix.size()).split(QLatin1Char('$'));
    if (parts.size() != 3 || !allDigits(parts[0]))
        return Form::Plain;
    // Eighteen digits always fit; more only ever mean "far too many".
    const qint64 iterations = parts[0].size() > 18 ? std::numeric_limits<qint64>::max() : parts[0].toLongLong();
    const auto salt = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || salt.decoded.size() > 256 || key.decoded.size() < 16)
        return Form::Plain;
    out.iterations = iterations;
    out.count = parts[0];
    out.salt = salt.decoded;
    out.key = key.decoded;
    if (key.decoded.size() > kMaxKeyBytes || costOf(iterations, key.decoded.size()) > kMaxCost)
        return Form::TooSlow;
    return Form::Hashed;
}

// PBKDF2-HMAC-SHA256 (RFC 8018) by libcrypto, which keeps the HMAC pads
// hashed once instead of again in every iteration and clears its own contexts
// and its copy of the password when it is done. Not QPasswordDigestor: Qt's
// HMAC pads a private copy of the key, that is of the UTF-8 password, and
// frees it without clearing it.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyBytes)
{
    QByteArray derived(keyBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), keyBytes, reinterpret_cast<unsigned char *>(derived.data())) != 1) {
        wipe(derived);
        throw AppError(QStringLiteral("Не удалось вычислить ключ пароля (PBKDF2-HMAC-SHA256): библиотека "
                                      "шифрования OpenSSL (libcrypto) отказала."));
    }
    return derived;
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations, int keyBytes)
{
    QByteArray utf8 = password.toUtf8();
    QByteArray key = pbkdf2Sha256(utf8, salt, iterations, keyBytes);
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
    return hashWithSalt(password, salt, qBound(kMinIterations, iterations, kMaxIterations));
}

bool isHashed(const QString &stored)
{
    Parsed parsed;
    return parse(stored, parsed) == Form::Hashed;
}

bool verify(const QVariant &stored, const QString &typed)
{
    if (stored.isNull() || !stored.isValid())
        return typed.isEmpty();
    const QString text = stored.toString();
    Parsed parsed;
    const Form form = parse(text, parsed);
    if (form == Form::TooSlow) {
        const QLocale russian(QLocale::Russian);
        throw AppError(QStringLiteral("Пароль этого сотрудника хранится в виде, проверка которого заняла бы "
                                      "слишком много времени (%1 итераций, ключ %2 байт; допускается не больше "
                                      "%3 итераций на каждые 32 байта ключа и ключ до %4 байт). Вход отменён: "
                                      "пусть администратор задаст пароль заново в окне «Персонал» "
                                      "(кнопка «Задать пароль»).")
                           .arg(parsed.count.size() > 18 ? parsed.count.left(18) + QStringLiteral("…")
                                                         : russian.toString(parsed.iterations),
                                QString::number(parsed.key.size()), russian.toString(kMaxCost),
                                QString::number(kMaxKeyBytes)));
    }
    if (form == Form::Hashed) {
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
