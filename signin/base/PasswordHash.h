#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Passwords in the Пароль column of Sotr.
//
// A value is either legacy plain text, compared exactly (same length, same
// characters, case and blanks significant), or a salted slow hash in this
// self-describing form:
//
//     pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>
//
// PBKDF2-HMAC-SHA256 over the UTF-8 bytes of the password, a random 16-byte
// salt, a 32-byte key and kMinIterations to kMaxIterations iterations. Base64 is the
// standard alphabet with padding. A value that starts with the prefix but does
// not parse as this form is taken as plain text, so a strange legacy password
// still compares as before.
namespace PasswordHash {

inline constexpr int kDefaultIterations = 120000;
inline constexpr int kMinIterations = 100000;
inline constexpr int kSaltBytes = 16;
inline constexpr int kKeyBytes = 32;
// What a stored value may ask for, so that one check stays well under a second
// here (about 0.8 s at the bound, 0.25 s for what hash() writes): iterations
// times 32-byte key blocks, and the key length itself.
inline constexpr int kMaxCost = 400000;
inline constexpr int kMaxIterations = kMaxCost;
inline constexpr int kMaxKeyBytes = 64;
inline const QString kPrefix = QStringLiteral("pbkdf2-sha256$");

// The stored form of password with a fresh random salt.
QString hash(const QString &password, int iterations = kDefaultIterations);
// The same with a given salt (tests and known vectors).
QString hashWithSalt(const QString &password, const QByteArray &salt, int iterations = kDefaultIterations);

// True when stored is in the hashed form above (with a sane iteration count).
bool isHashed(const QString &stored);

// Whether typed matches the stored value. A null or missing stored value
// matches only an empty typed text. Comparisons take time independent of
// where the values differ. A hashed value beyond the bounds above is refused
// with an AppError saying so, before any work is done.
bool verify(const QVariant &stored, const QString &typed);

// Equality of two byte strings in time that depends only on their lengths.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// Overwrites the buffer before it is released (the typed password must not
// linger in freed memory).
void wipe(QByteArray &bytes);
void wipe(QString &text);

} // namespace PasswordHash
