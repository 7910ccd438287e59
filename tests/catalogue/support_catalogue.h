#pragma once

#include "TestSupport.h"

#include "app/Shell.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/DialogScript.h"

#include <QApplication>
#include <memory>

// Five products chosen to exercise exact search and filtering; the staff
// table stays empty.
struct Product
{
    QString name, maker, stock, date, price;
};

inline const QList<Product> &sampleProducts()
{
    static const QList<Product> products{
        {"Эклер", "Сдобница", "Есть", "01.12.2026", "350"},
        {"Торт", "Сладкий мир", "Нету", "02.12.2026", "1500"},
        {"Тортик", "O'Brien", "Есть", "03.12.2026", "900"},
        {"Эклер", "O'Brien", "Есть", "04.12.2026", "350"},
        {"", "Сдобница", "Есть", "05.12.2026", "1000"},
    };
    return products;
}

inline void fillAssortment(const QList<Product> &products)
{
    Dataset products_(Schema::kAssortmentConnection, Schema::kProductsQuery);
    products_.open();
    for (const Product &p : products) {
        products_.insert();
        products_.setFieldText(Schema::kName, p.name);
        products_.setFieldText(Schema::kMaker, p.maker);
        products_.setFieldText(Schema::kInStock, p.stock);
        products_.setFieldText(Schema::kMadeOn, p.date);
        products_.setFieldText(Schema::kPrice, p.price);
        products_.post();
    }
}

// A working folder with the sample products, all twelve windows and a
// recording dialog script installed for the fixture's lifetime.
class CatalogueFixture
{
public:
    explicit CatalogueFixture(const QList<Product> &products = sampleProducts())
    {
        m_dir.createDatabases(false);
        fillAssortment(products);
        m_created = Shell::createWindows();
    }
    ~CatalogueFixture() { Shell::destroyWindows(); }
    bool created() const { return m_created; }
    TestSupport::WorkDir &dir() { return m_dir; }
    RecordingScript &script() { return m_script; }

private:
    TestSupport::WorkDir m_dir;
    RecordingScript m_script;
    DialogScriptInstaller m_installed{&m_script};
    bool m_created = false;
};

// The record numbers of the delivered records whose name is `name`.
inline QList<int> recordsNamed(Dataset *dataset, const QString &name)
{
    QList<int> found;
    const int column = dataset->fieldIndex(Schema::kName);
    for (int row = 0; row < dataset->recordCount(); ++row)
        if (dataset->text(row, column) == name)
            found << row + 1;
    return found;
}
