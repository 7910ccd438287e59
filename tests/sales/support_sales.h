#pragma once

#include "AppFixture.h"
#include "GuiTestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

// Another connection holding the write lock of a database file, as another
// program in the middle of a change would, until it is destroyed.
class WriteLock final
{
public:
    explicit WriteLock(const QString &file);
    ~WriteLock();
    WriteLock(const WriteLock &) = delete;
    WriteLock &operator=(const WriteLock &) = delete;
    bool held() const { return m_held; }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};

// The application over fresh demo databases with the assortment replaced by
// the given products, a cashier logged in and the sales window shown.
class SalesFixture final
{
    AppFixture m_app; // first: the script below refers into it

public:
    explicit SalesFixture(const QList<Product> &products);

    bool ok() const { return m_app.started(); }
    AppFixture &app() { return m_app; }
    RecordingScript &script;

    // Moves the sales grid to the product with that name.
    bool select(const QString &name);
    // Double-click on the product with the quantity typed (or the box
    // cancelled); `then` answers the boxes that follow the input box.
    void add(const QString &name, const QString &quantity, const QList<Dialogs::Button> &then = {});
    void addCancelled(const QString &name);
    // The cart rows, each as "caption|sub1|sub2|sub3".
    QStringList rows() const;
    // The logged-in employee: one login entry carrying its staff key.
    void logInAs(const QString &name, qint64 key) { AppFixture::logInAs(name, key); }
    double salary(qint64 key);

    // The journal beside the staff file: one value per receipt, in number order.
    QVariantList receipts(const QString &column);
    QVariantList receiptLines(const QString &column);

private:
    static AppFixture::Options withProducts(const QList<Product> &products);
};
