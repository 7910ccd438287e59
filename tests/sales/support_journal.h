#pragma once

#include "sales/Journal.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

class Connection;
class PgTestServer;

namespace JournalTestSupport {

// The journal under test on one engine for the run: the files in a
// temporary working folder, or (SDOBNICA_TEST_ENGINE=server) a private
// PostgreSQL server. Statements are written once for both: Cyrillic names
// bare, "Sotr" quoted, '?' parameters.
class Store
{
public:
    Store();
    ~Store();
    static bool onServer();
    PgTestServer &server() const; // only onServer()

    // Fresh demo staff (№ 1 to 10) and an empty journal.
    void reset();
    // A connection of the program's own to the staff store.
    std::unique_ptr<Connection> staffConnection() const;
    // A connection to the journal's tables alone, as sdobnica-db opens it.
    std::unique_ptr<Connection> journalConnection() const;
    std::unique_ptr<SalesJournal> open(const QString &counter) const;

    // Straight on the journal's tables, beside the code under test.
    QVariantList query(const QString &sql, const QVariantList &params = {}) const;
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const;
    void exec(const QString &sql, const QVariantList &params = {}) const;
    // An employee's salary in thousandths of a tenge, read straight.
    qint64 salaryMills(qint64 key) const;
    QString workDir() const;
    QString connectionString() const; // empty for the files

private:
    std::unique_ptr<class StoreData> d;
};

// A sale of the given lines (quantity text, price in whole tenge), paid in
// cash with exactly the total unless received is given.
SaleDraft draft(const QList<std::pair<QString, qint64>> &lines, qint64 cashier = 3, Payment payment = Payment::Cash,
                qint64 receivedTenge = -1);

} // namespace JournalTestSupport
