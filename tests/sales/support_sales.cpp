/*
 * Drives the sales window as a cashier would and reads the cart back as text. The constructor logs
 * in and shows the window, select() moves the grid, and add() queues the answers in the script
 * before it sends the double-click.
 */
#include "support_sales.h"

#include "data/Dataset.h"
#include "sales/Unit3.h"

#include <QTreeWidget>

AppFixture::Options SalesFixture::withProducts(const QList<Product> &products)
{
    AppFixture::Options options;
    options.showLogin = false;
    // Captures a copy, so the hook does not depend on the caller's list staying alive.
    options.prepare = [products] { writeProducts(QStringLiteral("tovar.mdb"), products); };
    return options;
}

SalesFixture::SalesFixture(const QList<Product> &products) : m_app(withProducts(products)), script(m_app.script())
{
    // Leaves the window untouched when the start failed; tests check ok() before going on.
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
            // text() counts rows from 0 and setRecNo() from 1, so row 0 is record 1.
            q->setRecNo(r + 1);
            return true;
        }
    }
    return false;
}

void SalesFixture::add(const QString &name, const QString &quantity, const QList<Dialogs::Button> &then)
{
    // A failed check returns from add() alone; the calling test runs on.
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
