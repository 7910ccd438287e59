#include "support_sales.h"

#include "data/Dataset.h"
#include "sales/Unit3.h"

#include <QTreeWidget>
#include <sqlite3.h>

AppFixture::Options SalesFixture::withProducts(const QList<Product> &products)
{
    AppFixture::Options options;
    options.showLogin = false;
    options.prepare = [products] { writeProducts(QStringLiteral("tovar.mdb"), products); };
    return options;
}

SalesFixture::SalesFixture(const QList<Product> &products) : m_app(withProducts(products)), script(m_app.script())
{
    if (!m_app.started())
        return;
    logInAs("Иванов Сергей", 3);
    Form3->show();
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

void SalesFixture::add(const QString &name, const QString &quantity, const QList<Dialogs::Button> &then)
{
    QVERIFY2(select(name), qPrintable(name));
    script.pushText(quantity);
    for (Dialogs::Button button : then)
        script.pushButton(button);
    Q_EMIT Form3->DBGrid1->dblClick();
}

void SalesFixture::addCancelled(const QString &name)
{
    QVERIFY2(select(name), qPrintable(name));
    script.pushText(QString(), Dialogs::Button::Cancel);
    Q_EMIT Form3->DBGrid1->dblClick();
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

double SalesFixture::salary(qint64 key)
{
    return RawSql::scalar(m_app.dir().file("sotr.mdb"), "SELECT Зарплата FROM Sotr WHERE № = ?", {key}).toDouble();
}

QVariantList SalesFixture::receipts(const QString &column)
{
    return RawSql::query(m_app.dir().file(QStringLiteral("prodazhi.mdb")),
                         QStringLiteral("SELECT \"%1\" FROM Продажи ORDER BY Номер").arg(column));
}

QVariantList SalesFixture::receiptLines(const QString &column)
{
    return RawSql::query(m_app.dir().file(QStringLiteral("prodazhi.mdb")),
                         QStringLiteral("SELECT \"%1\" FROM Строки_продаж ORDER BY Продажа, Строка").arg(column));
}

WriteLock::WriteLock(const QString &file)
{
    if (sqlite3_open_v2(file.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    // A reserved lock: others may still read, no one else may write.
    m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

WriteLock::~WriteLock()
{
    if (m_held)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}
