#include "support_sales.h"

#include "app/Shell.h"
#include "data/Dataset.h"
#include "sales/Unit3.h"
#include "signin/Unit2.h"

#include <QTreeWidget>
#include <sqlite3.h>

namespace {

bool bindAll(sqlite3_stmt *st, const QList<QVariant> &values)
{
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        int rc = SQLITE_OK;
        if (v.isNull())
            rc = sqlite3_bind_null(st, i + 1);
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(st, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
            rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
        else {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

template <typename Step>
bool withStatement(const QString &file, const QString &sql, const QList<QVariant> &values, Step step)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    bool ok = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK &&
              bindAll(st, values) && step(st);
    if (!ok)
        qWarning("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

} // namespace

bool execOn(const QString &file, const QString &sql, const QList<QVariant> &values)
{
    return withStatement(file, sql, values, [](sqlite3_stmt *st) { return sqlite3_step(st) == SQLITE_DONE; });
}

QVariant queryOn(const QString &file, const QString &sql, const QList<QVariant> &values)
{
    QVariant result;
    withStatement(file, sql, values, [&](sqlite3_stmt *st) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            switch (sqlite3_column_type(st, 0)) {
            case SQLITE_INTEGER:
                result = qint64(sqlite3_column_int64(st, 0));
                break;
            case SQLITE_FLOAT:
                result = sqlite3_column_double(st, 0);
                break;
            case SQLITE_NULL:
                break;
            default:
                result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            }
        }
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    });
    return result;
}

SalesFixture::SalesFixture(const QList<Product> &products)
{
    m_dir = std::make_unique<TestSupport::WorkDir>();
    m_dir->createDatabases(true);
    const QString tovar = m_dir->file("tovar.mdb");
    if (!execOn(tovar, "DELETE FROM Ассортимент"))
        return;
    for (const Product &p : products) {
        if (!execOn(tovar,
                    "INSERT INTO Ассортимент (Наименование, Изготовитель, В_наличии, Дата_изготовления, Цена) "
                    "VALUES (?, 'Сдобница', 'Есть', '2026-12-20', ?)",
                    {p.name, p.price}))
            return;
    }
    m_installed = std::make_unique<DialogScriptInstaller>(&script);
    if (!Shell::createWindows())
        return;
    logInAs("Иванов Сергей", 3);
    Form3->show();
    m_ok = true;
}

SalesFixture::~SalesFixture()
{
    Shell::destroyWindows();
    m_installed.reset();
    m_dir.reset();
}

bool SalesFixture::select(const QString &name)
{
    Dataset *q = Form3->ADOQuery1;
    for (int r = 0; r < q->recordCount(); ++r) {
        if (q->text(r, 0) == name) {
            q->setRecNo(r + 1);
            return true;
        }
    }
    return false;
}

void SalesFixture::add(const QString &name, const QString &quantity)
{
    QVERIFY2(select(name), qPrintable(name));
    script.pushText(quantity);
    emit Form3->DBGrid1->dblClick();
}

void SalesFixture::addCancelled(const QString &name)
{
    QVERIFY2(select(name), qPrintable(name));
    script.pushText(QString(), Dialogs::Button::Cancel);
    emit Form3->DBGrid1->dblClick();
}

QStringList SalesFixture::rows() const
{
    QStringList out;
    for (int r = 0; r < Form3->sListView1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = Form3->sListView1->topLevelItem(r);
        QStringList cells;
        for (int c = 0; c < item->columnCount(); ++c)
            cells << item->text(c);
        out << cells.join('|');
    }
    return out;
}

void SalesFixture::logInAs(const QString &name, qint64 key)
{
    Form2->ComboBox1->clear();
    Form2->ComboBox1->addItem(name, key);
    Form2->ComboBox1->setCurrentIndex(0);
}

double SalesFixture::salary(qint64 key) const
{
    return queryOn(m_dir->file("sotr.mdb"), "SELECT Зарплата FROM Sotr WHERE № = ?", {key}).toDouble();
}
