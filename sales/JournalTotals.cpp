/*
 * Maintains the two totals tables and can prove them against the documents. addTables builds both
 * from the whole journal, add brings in one document at a time, and check sums the documents
 * afresh and compares. The three agree because they group by the same key expressions, kHourKeys
 * and kProductKeys, and combine values by the same rules. The engines differ in quantities: the
 * server sums them in SQL when filling and adding, while for the files they are converted to
 * integer millionths here first. addTables and add open no transaction, so the caller's must cover
 * the documents and the totals together.
 */
#include "sales/JournalTotals.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "sales/Journal.h"
#include "sales/JournalCheck.h"

#include <QMap>

#include <tuple>

namespace JournalTotals {

namespace {

// A sum or an amount as the engine gives it: whole units in the files, an
// exact decimal on the server.
qint64 unitsOf(const Statement &st, int column, int scale, const QString &table)
{
    // An integer is taken as whole units already, and scale applies only to text: with scale 3,
    // 1.250 becomes 1250. Null, as from an empty sum, is 0.
    switch (st.columnKind(column)) {
    case CellKind::Null:
        return 0;
    case CellKind::Integer:
        return st.columnInt64(column);
    default:
        break;
    }
    const QByteArray text = st.columnBytes(column);
    const auto units = JournalCheck::parseDecimal(text, scale);
    if (!units)
        throw AppError(QStringLiteral("В таблице %1 журнала продаж число «%2» не является точным.")
                           .arg(table, QString::fromUtf8(text)));
    return *units;
}

// Gives the quantity in millionths, so 0.5 is 500000. An unreadable one throws rather than being
// skipped, since a skipped line would leave a total that looks complete but is short.
qint64 quantityOf(const Statement &st, int column)
{
    const QByteArray text = st.columnBytes(column);
    const auto q = JournalCheck::parseQuantity(text);
    if (!q)
        throw AppError(QStringLiteral("В журнале продаж количество «%1» не является числом: итоги не подведены.")
                           .arg(QString::fromUtf8(text)));
    return *q;
}

// Throws on overflow, because a wrapped sum would be stored or compared as if it were a real
// total.
qint64 added(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (qAddOverflow(a, b, &sum))
        throw AppError(QStringLiteral("Итоги журнала продаж слишком велики."));
    return sum;
}

using HourKey = std::tuple<QByteArray, QByteArray, QByteArray, QByteArray, QByteArray, qint64>;
// The values beside one HourKey: cents has two decimal places, mills three. The equality takes in
// name too, so check also reports a row where only the cashier's name differs.
struct HourSums
{
    qint64 documents = 0, cents = 0, mills = 0;
    QByteArray name;
    bool operator==(const HourSums &) const = default;
};
using ProductKey = std::tuple<QByteArray, QByteArray, QByteArray, QByteArray>;
// Starts at zero, which productsOfDocuments relies on when it adds to an entry that operator[] has
// just created.
struct ProductSums
{
    qint64 millionths = 0, cents = 0;
    bool operator==(const ProductSums &) const = default;
};

// A document's day and hour are the first characters of its local time
// text, so day order is text order, as the reports select it.
const QString kHourKeys = QStringLiteral("Касса, substr(Время, 1, 10), substr(Время, 12, 2), Вид, Оплата, Кассир");
// Works only in a query that names the header table h and the lines table l. The order matches
// ProductKey and the leading columns of Итоги_товары.
const QString kProductKeys = QStringLiteral("h.Касса, substr(h.Время, 1, 10), l.Наименование, l.Изготовитель");

// The six keys come first and the four values after them, the order in which both the INSERT
// statements and readHours take them. A time that begins 2026-12-21, then one separator and 14,
// falls under day 2026-12-21 and hour 14. One cashier number may appear with several names; MIN
// picks one whatever the order of rows, and add keeps to the same choice.
QString hoursOfDocuments(const QString &schema)
{
    return QStringLiteral("SELECT %2, count(*), SUM(Сумма), SUM(Комиссия), MIN(Кассир_имя) FROM %1Продажи GROUP BY %2")
        .arg(schema, kHourKeys);
}

// Serves both sides of the comparison in check, the grouped documents and the stored table, so
// both queries must return the same ten columns in the same order. table only names the source in
// an error message.
QMap<HourKey, HourSums> readHours(Connection &db, const QString &sql, const QString &table)
{
    QMap<HourKey, HourSums> out;
    Statement st(db, sql);
    while (st.step()) {
        HourSums &s = out[{st.columnBytes(0), st.columnBytes(1), st.columnBytes(2), st.columnBytes(3),
                           st.columnBytes(4), st.columnInt64(5)}];
        // The scale follows the column: none for the count, two places for Сумма, three for
        // Комиссия.
        s.documents = unitsOf(st, 6, 0, table);
        s.cents = unitsOf(st, 7, 2, table);
        s.mills = unitsOf(st, 8, 3, table);
        s.name = st.columnBytes(9);
    }
    return out;
}

// The documents' product sums: quantities are exact decimal text in the
// files, which SUM would take through a double, so each distinct quantity
// is counted and multiplied here.
QMap<ProductKey, ProductSums> productsOfDocuments(Connection &db, const QString &schema)
{
    QMap<ProductKey, ProductSums> out;
    // Количество is part of the grouping but not of the map key, so one product on one day can
    // come back in several rows, one for each distinct quantity.
    Statement st(db, QStringLiteral("SELECT %2, l.Количество, count(*), SUM(l.Стоимость) FROM %1Продажи h JOIN "
                                    "%1Строки_продаж l ON l.Продажа = h.Код GROUP BY %2, l.Количество")
                         .arg(schema, kProductKeys));
    while (st.step()) {
        ProductSums &s = out[{st.columnBytes(0), st.columnBytes(1), st.columnBytes(2), st.columnBytes(3)}];
        qint64 part = 0;
        // Quantity times the number of lines that have it: 0.5 on three lines is 500000 * 3 =
        // 1500000 millionths. The product is checked before it is added, as it can overflow on its
        // own.
        if (qMulOverflow(quantityOf(st, 4), st.columnInt64(5), &part))
            throw AppError(QStringLiteral("Итоги журнала продаж слишком велики."));
        // Adds rather than assigns, so a row for quantity 1 and another for quantity 2 of the same
        // product end up in one sum.
        s.millionths = added(s.millionths, part);
        s.cents = added(s.cents, unitsOf(st, 6, 2, JournalNames::kLines));
    }
    return out;
}

// Here each key is a row of its own by the table's primary key, so values are assigned, not added.
// The quantity is read at kQuantityScale, which brings the server's decimals to the same
// millionths the files hold as integers.
QMap<ProductKey, ProductSums> storedProducts(Connection &db)
{
    QMap<ProductKey, ProductSums> out;
    Statement st(
        db,
        QStringLiteral("SELECT Касса, День, Наименование, Изготовитель, Количество, Стоимость FROM %1").arg(kProducts));
    while (st.step()) {
        ProductSums &s = out[{st.columnBytes(0), st.columnBytes(1), st.columnBytes(2), st.columnBytes(3)}];
        s.millionths = unitsOf(st, 4, JournalCheck::kQuantityScale, kProducts);
        s.cents = unitsOf(st, 5, 2, kProducts);
    }
    return out;
}

// The first key where the two differ: a row missing, added or changed.
template <typename Key, typename Value>
std::optional<Key> firstDifference(const QMap<Key, Value> &expected, const QMap<Key, Value> &stored)
{
    // Both maps are sorted by key, so one pass in step is enough. With A and C expected and A, B
    // and C stored, A matches, then B sorts before C and is returned as a row that should not be
    // there.
    auto a = expected.constBegin();
    auto b = stored.constBegin();
    while (a != expected.constEnd() || b != stored.constEnd()) {
        // The expected key is absent from the stored rows: either they have run out or their next
        // key is already greater.
        if (b == stored.constEnd() || (a != expected.constEnd() && a.key() < b.key()))
            return a.key();
        // The opposite case, a stored row that no document accounts for.
        if (a == expected.constEnd() || b.key() < a.key())
            return b.key();
        // Neither key is smaller, so they are equal and only the values can differ.
        if (!(a.value() == b.value()))
            return a.key();
        ++a;
        ++b;
    }
    return std::nullopt;
}

void fillLocal(Connection &db, const QString &schema)
{
    // The hour totals can be summed in SQL even in a file, because their amounts are integers
    // there and SUM stays exact.
    db.exec(QStringLiteral("INSERT INTO %1Итоги_часы (Касса, День, Час, Вид, Оплата, Кассир, Документы, Сумма, "
                           "Комиссия, Кассир_имя) %2")
                .arg(schema, hoursOfDocuments(schema)));
    // A file whose lines table is still to be made has no lines to sum.
    if (!JournalSchema::hasTable(db, schema, JournalNames::kLines))
        return;
    // The product sums go through memory, as the quantities have to be converted from text before
    // they can be added.
    const auto products = productsOfDocuments(db, schema);
    Statement insert(db, QStringLiteral("INSERT INTO %1Итоги_товары (Касса, День, Наименование, Изготовитель, "
                                        "Количество, Стоимость) VALUES (?, ?, ?, ?, ?, ?)")
                             .arg(schema));
    for (auto it = products.constBegin(); it != products.constEnd(); ++it) {
        // The one statement is run again for each product, and it has to be reset before new
        // values can be bound.
        insert.reset();
        insert.bindText(1, std::get<0>(it.key()));
        insert.bindText(2, std::get<1>(it.key()));
        insert.bindText(3, std::get<2>(it.key()));
        insert.bindText(4, std::get<3>(it.key()));
        insert.bind(5, it->millionths);
        insert.bind(6, it->cents);
        while (insert.step()) {
        }
    }
}

void fillServer(Connection &db)
{
    db.exec(QStringLiteral("INSERT INTO Итоги_часы (Касса, День, Час, Вид, Оплата, Кассир, Документы, Сумма, "
                           "Комиссия, Кассир_имя) %1")
                .arg(hoursOfDocuments(QString())));
    if (!JournalSchema::hasTable(db, QString(), JournalNames::kLines))
        return;
    // Quantities are numeric on the server, so SUM is exact and the rows need not travel to the
    // program and back as they do in fillLocal.
    db.exec(QStringLiteral("INSERT INTO Итоги_товары (Касса, День, Наименование, Изготовитель, Количество, Стоимость) "
                           "SELECT %1, SUM(l.Количество), SUM(l.Стоимость) FROM Продажи h JOIN Строки_продаж l ON "
                           "l.Продажа = h.Код GROUP BY %1")
                .arg(kProductKeys));
}

} // namespace

// Each primary key is exactly the grouping key, and add names the same columns in ON CONFLICT; a
// change to one needs the other, and kHourKeys or kProductKeys with them. The key starts with
// Касса, so the separate index on День serves a search by day over all counters. In SQLite the
// schema goes before the index name, and the table after ON stays bare.
QStringList localDdl(const QString &schema)
{
    // Amounts in whole tiyn and thousandths as in Продажи, quantities in
    // millionths: sums of integers stay exact.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1Итоги_часы (Касса TEXT NOT NULL, День TEXT NOT NULL, "
                       "Час TEXT NOT NULL, Вид TEXT NOT NULL, Оплата TEXT NOT NULL, Кассир INTEGER NOT NULL, "
                       "Документы INTEGER NOT NULL, Сумма INTEGER NOT NULL, Комиссия INTEGER NOT NULL, "
                       "Кассир_имя TEXT NOT NULL, PRIMARY KEY (Касса, День, Час, Вид, Оплата, Кассир)) WITHOUT ROWID")
            .arg(schema),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1Итоги_часы_день ON Итоги_часы (День)").arg(schema),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1Итоги_товары (Касса TEXT NOT NULL, День TEXT NOT NULL, "
                       "Наименование TEXT NOT NULL, Изготовитель TEXT NOT NULL, Количество INTEGER NOT NULL, "
                       "Стоимость INTEGER NOT NULL, PRIMARY KEY (Касса, День, Наименование, Изготовитель)) "
                       "WITHOUT ROWID")
            .arg(schema),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1Итоги_товары_день ON Итоги_товары (День)").arg(schema),
    };
}

// The column lists repeat what the CREATE statements say, so a column changed in one must be
// changed in the other. Unlike the local statements these have no IF NOT EXISTS and fail on a
// table that is there; addTables drops both before running them.
QList<JournalSchema::ServerTable> serverTables()
{
    const QString text = QStringLiteral("text");
    const QString numeric = QStringLiteral("numeric");
    return {
        {kHours,
         {{QStringLiteral("Касса"), text},
          {QStringLiteral("День"), text},
          {QStringLiteral("Час"), text},
          {QStringLiteral("Вид"), text},
          {QStringLiteral("Оплата"), text},
          {QStringLiteral("Кассир"), QStringLiteral("integer")},
          {QStringLiteral("Документы"), QStringLiteral("bigint")},
          {QStringLiteral("Сумма"), numeric},
          {QStringLiteral("Комиссия"), numeric},
          {QStringLiteral("Кассир_имя"), text}},
         {QStringLiteral("CREATE TABLE \"Итоги_часы\" (\"Касса\" text NOT NULL, \"День\" text NOT NULL, "
                         "\"Час\" text NOT NULL, \"Вид\" text NOT NULL, \"Оплата\" text NOT NULL, "
                         "\"Кассир\" integer NOT NULL, \"Документы\" bigint NOT NULL, \"Сумма\" numeric NOT NULL, "
                         "\"Комиссия\" numeric NOT NULL, \"Кассир_имя\" text NOT NULL, "
                         "PRIMARY KEY (\"Касса\", \"День\", \"Час\", \"Вид\", \"Оплата\", \"Кассир\"))"),
          QStringLiteral("CREATE INDEX \"Итоги_часы_день\" ON \"Итоги_часы\" (\"День\")")}},
        {kProducts,
         {{QStringLiteral("Касса"), text},
          {QStringLiteral("День"), text},
          {QStringLiteral("Наименование"), text},
          {QStringLiteral("Изготовитель"), text},
          {QStringLiteral("Количество"), numeric},
          {QStringLiteral("Стоимость"), numeric}},
         {QStringLiteral("CREATE TABLE \"Итоги_товары\" (\"Касса\" text NOT NULL, \"День\" text NOT NULL, "
                         "\"Наименование\" text NOT NULL, \"Изготовитель\" text NOT NULL, "
                         "\"Количество\" numeric NOT NULL, \"Стоимость\" numeric NOT NULL, "
                         "PRIMARY KEY (\"Касса\", \"День\", \"Наименование\", \"Изготовитель\"))"),
          QStringLiteral("CREATE INDEX \"Итоги_товары_день\" ON \"Итоги_товары\" (\"День\")")}},
    };
}

// One table without the other counts as absent: addTables then rebuilds the pair, and check has
// nothing to report.
bool present(Connection &db, const QString &schema)
{
    return JournalSchema::hasTable(db, schema, kHours) && JournalSchema::hasTable(db, schema, kProducts);
}

bool addTables(Connection &db, const QString &schema)
{
    // Without Продажи there is nothing to sum, and a complete pair is left as it is, so calling
    // this again changes nothing.
    if (!JournalSchema::hasTable(db, schema, JournalNames::kReceipts) || present(db, schema))
        return false;
    // Half a pair is made again whole from the documents.
    if (db.isServer()) {
        // The surviving table of a half pair has to go first, or the plain CREATE for it would
        // fail.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS Итоги_часы, Итоги_товары"));
        for (const JournalSchema::ServerTable &t : serverTables())
            for (const QString &ddl : t.ddl)
                db.exec(ddl);
        fillServer(db);
    } else {
        // The drop matters here as well: CREATE TABLE IF NOT EXISTS would keep a surviving table
        // with its rows, and the fill would then collide with their primary keys.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1Итоги_часы").arg(schema));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1Итоги_товары").arg(schema));
        for (const QString &ddl : localDdl(schema))
            db.exec(ddl);
        fillLocal(db, schema);
    }
    return true;
}

// Adds without checking whether the document is already counted, so it must run exactly once for
// each code; a second call would double its share. A document that addTables has already summed
// must not be added again.
void add(Connection &db, const QString &schema, qint64 code)
{
    if (db.isServer()) {
        // One round trip: both tables from the rows just written.
        Statement st(
            db,
            QStringLiteral("WITH a AS (INSERT INTO Итоги_часы (Касса, День, Час, Вид, Оплата, Кассир, Документы, "
                           "Сумма, Комиссия, Кассир_имя) SELECT %1, 1, Сумма, Комиссия, Кассир_имя FROM Продажи "
                           "WHERE Код = ? ON CONFLICT (Касса, День, Час, Вид, Оплата, Кассир) DO UPDATE SET "
                           "Документы = Итоги_часы.Документы + EXCLUDED.Документы, Сумма = Итоги_часы.Сумма + "
                           "EXCLUDED.Сумма, Комиссия = Итоги_часы.Комиссия + EXCLUDED.Комиссия, Кассир_имя = "
                           "LEAST(Итоги_часы.Кассир_имя, EXCLUDED.Кассир_имя) RETURNING 1) "
                           "INSERT INTO Итоги_товары (Касса, День, Наименование, Изготовитель, Количество, Стоимость) "
                           "SELECT %2, SUM(l.Количество), SUM(l.Стоимость) FROM Продажи h JOIN Строки_продаж l ON "
                           "l.Продажа = h.Код WHERE h.Код = ? GROUP BY %2 ON CONFLICT (Касса, День, Наименование, "
                           "Изготовитель) DO UPDATE SET Количество = Итоги_товары.Количество + EXCLUDED.Количество, "
                           "Стоимость = Итоги_товары.Стоимость + EXCLUDED.Стоимость")
                .arg(kHourKeys, kProductKeys));
        // The first code selects the header for the hour row, the second the lines for the product
        // rows. PostgreSQL runs the insert in the WITH part to its end although the main query
        // never reads a. The product part groups first because one ON CONFLICT statement may not
        // update the same row twice, as two lines of the same product would make it do.
        st.bind(1, code);
        st.bind(2, code);
        while (st.step()) {
        }
        return;
    }
    {
        // In the update a bare column is the stored row and excluded the new document: a row with
        // 4 documents and 1200000 tiyn that meets one of 50000 becomes 5 and 1250000. The smaller
        // name is kept, which gives the same result as MIN over all the documents.
        Statement st(db, QStringLiteral("INSERT INTO %1Итоги_часы (Касса, День, Час, Вид, Оплата, Кассир, Документы, "
                                        "Сумма, Комиссия, Кассир_имя) SELECT %2, 1, Сумма, Комиссия, Кассир_имя "
                                        "FROM %1Продажи WHERE Код = ? ON CONFLICT (Касса, День, Час, Вид, Оплата, "
                                        "Кассир) DO UPDATE SET Документы = Документы + excluded.Документы, "
                                        "Сумма = Сумма + excluded.Сумма, Комиссия = Комиссия + excluded.Комиссия, "
                                        "Кассир_имя = min(Кассир_имя, excluded.Кассир_имя)")
                             .arg(schema, kHourKeys));
        st.bind(1, code);
        while (st.step()) {
        }
    }
    // One line of the document with its quantity already converted; the stored text cannot be
    // added to the integer column in SQL without losing exactness.
    struct Line
    {
        ProductKey key;
        qint64 millionths = 0, cents = 0;
    };
    // The lines are collected first, so the reading statement is finished before the writing one
    // starts.
    QList<Line> lines;
    {
        Statement st(db, QStringLiteral("SELECT %2, l.Количество, l.Стоимость FROM %1Продажи h JOIN %1Строки_продаж l "
                                        "ON l.Продажа = h.Код WHERE h.Код = ?")
                             .arg(schema, kProductKeys));
        st.bind(1, code);
        while (st.step())
            lines.append({{st.columnBytes(0), st.columnBytes(1), st.columnBytes(2), st.columnBytes(3)},
                          quantityOf(st, 4),
                          unitsOf(st, 5, 2, JournalNames::kLines)});
    }
    Statement upsert(db, QStringLiteral("INSERT INTO %1Итоги_товары (Касса, День, Наименование, Изготовитель, "
                                        "Количество, Стоимость) VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (Касса, День, "
                                        "Наименование, Изготовитель) DO UPDATE SET Количество = Количество + "
                                        "excluded.Количество, Стоимость = Стоимость + excluded.Стоимость")
                             .arg(schema));
    // Lines are not merged beforehand: two lines of the same product simply run the upsert twice,
    // and the second adds to the row the first has made or updated.
    for (const Line &l : lines) {
        upsert.reset();
        upsert.bindText(1, std::get<0>(l.key));
        upsert.bindText(2, std::get<1>(l.key));
        upsert.bindText(3, std::get<2>(l.key));
        upsert.bindText(4, std::get<3>(l.key));
        upsert.bind(5, l.millionths);
        upsert.bind(6, l.cents);
        while (upsert.step()) {
        }
    }
}

std::optional<Mismatch> check(Connection &db)
{
    if (!present(db, QString()))
        return std::nullopt;
    // Expected sums come from the documents, stored ones from the table. Both maps are ordered by
    // counter and then day, so the first difference is the earliest in that order, whether its row
    // is missing, extra or changed.
    const auto hourKey =
        firstDifference(readHours(db, hoursOfDocuments(QString()), JournalNames::kReceipts),
                        readHours(db,
                                  QStringLiteral("SELECT Касса, День, Час, Вид, Оплата, Кассир, Документы, Сумма, "
                                                 "Комиссия, Кассир_имя FROM %1")
                                      .arg(kHours),
                                  kHours));
    if (hourKey)
        return Mismatch{kHours, QString::fromUtf8(std::get<0>(*hourKey)), QString::fromUtf8(std::get<1>(*hourKey))};
    // Reached only when the hour totals agree, so a journal with differences in both tables is
    // reported by its hour row alone.
    const auto productKey = firstDifference(productsOfDocuments(db, QString()), storedProducts(db));
    if (productKey)
        return Mismatch{kProducts, QString::fromUtf8(std::get<0>(*productKey)),
                        QString::fromUtf8(std::get<1>(*productKey))};
    return std::nullopt;
}

} // namespace JournalTotals
