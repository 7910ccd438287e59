#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

class PgTestServer;

namespace DataTestSupport {

// The database under test for a table of cases run on both engines: the
// local files in a temporary working folder, or (SDOBNICA_TEST_ENGINE=server)
// the tables on a private PostgreSQL server started for the run. Statements
// are written once: "Sotr" is quoted for the server, '?' numbered there.
class Store
{
public:
    Store();
    ~Store();
    static bool onServer();

    void reset(bool demo); // fresh tables, with the demo records when demo
    QVariantList query(const QString &sql, const QVariantList &params = {}) const;
    QVariant scalar(const QString &sql, const QVariantList &params = {}) const;
    void exec(const QString &sql, const QVariantList &params = {}) const;
    // Every staff record's values as one comparable text each.
    QVariantList staffRows() const;
    QString connectionString() const;        // the server's; empty for the files
    QString file(const QString &name) const; // in the working folder

private:
    std::unique_ptr<class StoreData> d;
};

} // namespace DataTestSupport
