#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class Connection;

// What makes the journal checkable by anyone: the canonical text of a
// document, the hash chain over it, and the check and export that read the
// journal as stored. README.md ("Sales journal") describes the text byte for
// byte, so that sha256sum alone can re-check a receipt.
namespace JournalCheck {

// A line as stored: texts as UTF-8, amounts in hundredths of a tenge.
struct StoredLine
{
    qint64 line = 0;
    QByteArray name;
    QByteArray maker;
    qint64 priceCents = 0;
    QByteArray quantity; // canonical decimal text
    qint64 costCents = 0;
};

// A document exactly as stored, the basis named by its Ид rather than by the
// engine's own key, so that a receipt hashes alike in a file and on a server.
struct StoredDocument
{
    QByteArray id;
    QByteArray counter;
    qint64 number = 0;
    QByteArray kind;
    QByteArray time;
    qint64 cashier = 0;
    QByteArray cashierName;
    qint64 totalCents = 0;
    QByteArray payment;
    qint64 receivedCents = 0;
    qint64 changeCents = 0;
    qint64 commissionMills = 0;
    QByteArray basisId; // empty for a sale
    QByteArray previousHash;
    QList<StoredLine> lines;
};

// 64 zeros: the previous hash of a counter's first document.
QByteArray zeroHash();

// The hashed text, written piece by piece in its one order: the previous
// hash, then the header's fields, then each line's; one field a line, each
// line ended by LF, backslash, LF and CR inside a field written \\, \n, \r.
struct HeaderView
{
    QByteArrayView id, counter;
    qint64 number = 0;
    QByteArrayView kind, time;
    qint64 cashier = 0;
    QByteArrayView cashierName;
    qint64 totalCents = 0;
    QByteArrayView payment;
    qint64 receivedCents = 0, changeCents = 0, commissionMills = 0;
    QByteArrayView basisId;
};
struct LineView
{
    qint64 line = 0;
    QByteArrayView name, maker;
    qint64 priceCents = 0;
    qint64 quantityMillionths = 0;
    qint64 costCents = 0;
};
void appendHeader(QByteArray &out, QByteArrayView previousHash, const HeaderView &header);
void appendLine(QByteArray &out, const LineView &line);

// The same for a whole document: what documentHash() takes the hash over.
void appendHashInput(QByteArray &out, const StoredDocument &document);
// Lowercase hex SHA-256 over appendHashInput()'s bytes.
QByteArray documentHash(const StoredDocument &document);

// A counter's shift as the table Смены keeps it: amounts in hundredths,
// times as the journal's text. The open shift has no close, no Z figures,
// no last number and no hash.
struct StoredShift
{
    QByteArray counter;
    qint64 number = 0;
    QByteArray opened;
    QByteArray closed; // empty while open
    qint64 leftAtStartCents = 0;
    qint64 expectedCents = 0, countedCents = 0, differenceCents = 0, leftForNextCents = 0;
    qint64 first = 0; // the number of its first document
    qint64 last = 0;  // of its last; 0 while open
    QByteArray zHash;
    bool isClosed() const { return !closed.isEmpty(); }
};
// A Z report's place in the chain: lowercase hex SHA-256 over the Хеш of the
// shift's last document, then the line "Z" and the shift's fields (Касса,
// Номер, Открыта, Закрыта, Остаток_начало, Ожидается, Пересчитано,
// Расхождение, Остаток_конец, Первый_номер, Последний_номер), written as a
// document's are. The next document of the counter chains to this hash.
void appendZHashInput(QByteArray &out, QByteArrayView previousHash, const StoredShift &shift);
QByteArray zHash(QByteArrayView previousHash, const StoredShift &shift);

// The advisory lock a counter's documents and its Z are written under on
// the server, one writer per counter at a time.
qint64 lockKey(const char *purpose, const QString &counter);
inline constexpr char kNumbersLock[] = "sdobnica numbers";

// units / 10^scale as a plain decimal with a dot and exactly `scale`
// decimals: (-1250, 2) -> "-12.50".
QByteArray decimalText(qint64 units, int scale);
// "12.5", "-3", "0.125" in units of 10^-scale; nullopt when it is no plain
// decimal, has more significant decimals than scale, or is out of range.
std::optional<qint64> parseDecimal(QByteArrayView text, int scale);

// Quantities: exact decimals with a dot, held in millionths.
inline constexpr int kQuantityScale = 6;
std::optional<qint64> parseQuantity(QByteArrayView text); // "1.5", "-2", "0.250"
QByteArray quantityText(qint64 millionths);               // canonical: "1.5", "-2", "0.25"
// quantity x price, rounded half away from zero to the hundredth.
std::optional<qint64> lineCost(qint64 quantityMillionths, qint64 priceCents);

// "К1-000042"
QString numberText(const QString &counter, qint64 number);

// The ISO 8601 text the journal stores: local time with its offset,
// "2026-12-21T19:40:05+05:00".
QString timeText(const QDateTime &time);

struct VerifyResult
{
    bool ok = true;
    qint64 checked = 0;
    QString document; // the first that failed, "К1-000042"; empty when ok
    QString reason;   // what no longer matches, in Russian
};
// Walks every counter's chain in number order. The journal tables are found
// by their bare names on the connection. On the server the rows are read
// through a cursor, serverBatchRows at a time.
VerifyResult verify(Connection &db, int serverBatchRows = 20000);

// Day text as "2026-12-21" or "21.12.2026"; nullopt for anything else.
std::optional<QDate> parseDay(const QString &text);

// One CSV line per receipt line, header fields repeated: UTF-8 with a byte
// order mark, ';' between fields, decimal comma, CRLF line ends, fields
// quoted where needed. Days are inclusive; either may be left open.
// Gives the number of lines written (the heading not counted); throws
// AppError when the file cannot be written.
qint64 exportCsv(Connection &db, const QString &file, std::optional<QDate> from, std::optional<QDate> to);

} // namespace JournalCheck
