// What a user meets at the login window with 10,000 staff, each against the
// least work it needs:
// - the first show: the staff dataset reading sotr.mdb and the two lists
//   filled from it, against one raw sqlite3 read of Фамилия, Имя and № that
//   opens the file, into the texts and keys a list needs;
// - a switch of user (the lists emptied, the same records): the show again,
//   against the same raw read;
// - «Войти» with a hashed password: the record read by its key and the check,
//   against a raw read of that password and libcrypto's PBKDF2 on it.
// Goals: the lists at most 2x, the login at most 1.5x. Prints; never fails.
#include "GuiTestSupport.h"

#include "app/Shell.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"
#include "signin/base/PasswordHash.h"
#include "staff/Unit8.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <openssl/evp.h>
#include <sqlite3.h>

namespace {

constexpr int kRecords = 10000;
constexpr int kRounds = 15;

void fillStaff()
{
    Dataset sql(Schema::kStaffConnection);
    // One statement, so the set-up does not cost ten thousand commits.
    sql.setSql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO Sotr (Фамилия, Имя, Дата_рождения, Пол, Зарплата, Пароль) "
                              "SELECT 'Фамилия' || i, 'Имя' || i, '1990-01-01', 'Жен.', 50000 + i, 'p' || i FROM n")
                   .arg(kRecords));
    sql.execSql();
}

const QString kPassword = QStringLiteral("Торт 2024");

// Employee № 1 gets a password in the hashed form the program stores.
void hashFirstPassword()
{
    Dataset sql(Schema::kStaffConnection);
    sql.setSql(QStringLiteral("UPDATE Sotr SET Пароль = :stored WHERE № = 1"));
    sql.setParameter(QStringLiteral("stored"), PasswordHash::hash(kPassword));
    sql.execSql();
}

// The floor of a login: the stored value read by key from the file, and one
// PBKDF2 over the typed password with its salt.
bool rawCheck(const QByteArray &file, qint64 key, const QString &typed)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT Пароль FROM Sotr WHERE № = ?", -1, &select, nullptr);
    sqlite3_bind_int64(select, 1, key);
    QByteArray stored;
    if (sqlite3_step(select) == SQLITE_ROW)
        stored =
            QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(select, 0)), sqlite3_column_bytes(select, 0));
    sqlite3_finalize(select);
    sqlite3_close(db);
    const QList<QByteArray> parts = stored.split('$');
    if (parts.size() != 4)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray expected = QByteArray::fromBase64(parts[3]);
    const QByteArray utf8 = typed.toUtf8();
    QByteArray key32(int(expected.size()), Qt::Uninitialized);
    PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      int(salt.size()), parts[1].toInt(), EVP_sha256(), int(key32.size()),
                      reinterpret_cast<unsigned char *>(key32.data()));
    return key32 == expected;
}

struct Entry
{
    QString name; // surname, one space, first name
    QString surname;
    qint64 key;
};

// What the lists hold, read straight from the file.
qint64 rawRead(const QByteArray &file, QList<Entry> &entries)
{
    entries.clear();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT Фамилия, Имя, № FROM Sotr", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        const auto text = [select](int column) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select, column)),
                                     sqlite3_column_bytes(select, column));
        };
        const QString surname = text(0);
        entries.append({surname + QLatin1Char(' ') + text(1), surname, sqlite3_column_int64(select, 2)});
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return entries.size();
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void report(QTextStream &out, const char *what, const QList<qint64> &ours, const char *floorName,
            const QList<qint64> &floor, const char *goal)
{
    const double oursMs = median(ours) / 1e6;
    const double floorMs = median(floor) / 1e6;
    out << "  " << what << ": " << QString::number(oursMs, 'f', 2) << " ms against " << floorName << " "
        << QString::number(floorMs, 'f', 2) << " ms, ratio " << QString::number(oursMs / floorMs, 'f', 2)
        << " (goal <= " << goal << ")\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestSupport::initGui();
    TestSupport::WorkDir dir;
    dir.createDatabases(false);
    fillStaff();
    hashFirstPassword();
    if (!Shell::createWindows())
        return 1;
    const QByteArray file = dir.file(Schema::kStaffFile).toUtf8();
    Dataset *staff = Form8->ADOQuery1;

    QList<qint64> raw, first, again, login, rawLogin;
    QList<Entry> entries;
    qint64 checksum = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        checksum += rawRead(file, entries);
        raw << timer.nsecsElapsed();

        // The first show: the records read from the file, then the lists.
        Form2->ComboBox1->clear();
        Form2->ComboBox2->clear();
        timer.restart();
        staff->close();
        staff->open();
        Form2->FormShow();
        first << timer.nsecsElapsed();
        checksum += Form2->ComboBox1->count();

        // A switch of user: the same records, the lists emptied.
        Form2->ComboBox1->clear();
        Form2->ComboBox2->clear();
        staff->first(); // as every return to the login window leaves it
        timer.restart();
        Form2->FormShow();
        again << timer.nsecsElapsed();
        checksum += Form2->ComboBox1->count();

        timer.restart();
        checksum += rawCheck(file, 1, kPassword);
        rawLogin << timer.nsecsElapsed();

        Form2->ComboBox1->setCurrentIndex(0);
        Form2->Edit2->setText(kPassword);
        timer.restart();
        Form2->Button1Click();
        login << timer.nsecsElapsed();
        checksum += Form1->isVisible();
        Form1->hide();
    }

    QTextStream out(stdout);
    out << "login window with " << staff->recordCount() << " staff (raw read " << entries.size() << " rows, checksum "
        << checksum << ")\n";
    report(out, "first show: staff read and lists", first, "raw read", raw, "2");
    report(out, "switch of user: lists again", again, "raw read", raw, "2");
    report(out, "«Войти»: lookup by key and PBKDF2 (with the menu's show)", login, "raw read and PBKDF2", rawLogin,
           "1.5");
    Shell::destroyWindows();
    return 0;
}
