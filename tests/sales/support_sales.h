#pragma once

#include "TestSupport.h"
#include "toolkit/DialogScript.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

// Runs a statement on a database file of the working folder, outside the
// application's datasets; throws nothing, fails the test through the result.
bool execOn(const QString &file, const QString &sql, const QList<QVariant> &values = {});
// One value of the first row of a query, null when none.
QVariant queryOn(const QString &file, const QString &sql, const QList<QVariant> &values = {});

struct Product
{
    QString name;
    QVariant price; // null for a product without a price
};

// A working folder with fresh demo databases, the assortment replaced by the
// given products, all twelve windows created and the sales window shown.
class SalesFixture
{
public:
    explicit SalesFixture(const QList<Product> &products);
    ~SalesFixture();

    bool ok() const { return m_ok; }
    RecordingScript script;

    // Moves the sales grid to the product with that name.
    bool select(const QString &name);
    // Double-click on the product with the quantity typed (or the box cancelled).
    void add(const QString &name, const QString &quantity);
    void addCancelled(const QString &name);
    // The cart rows, each as "caption|sub1|sub2|sub3".
    QStringList rows() const;
    // The logged-in employee: one login entry carrying its staff key.
    void logInAs(const QString &name, qint64 key);
    double salary(qint64 key) const;

private:
    std::unique_ptr<TestSupport::WorkDir> m_dir;
    std::unique_ptr<DialogScriptInstaller> m_installed;
    bool m_ok = false;
};
