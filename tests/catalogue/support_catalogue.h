#pragma once

#include "AppFixture.h"
#include "GuiTestSupport.h"

#include "data/Dataset.h"
#include "data/Schema.h"

#include <QApplication>
#include <memory>

// Five products chosen to exercise exact search and filtering.
inline const QList<Product> &sampleProducts()
{
    static const QList<Product> products{
        {"Эклер", 350.0, "Сдобница", "Есть", "2026-12-01"}, {"Торт", 1500.0, "Сладкий мир", "Нету", "2026-12-02"},
        {"Тортик", 900.0, "O'Brien", "Есть", "2026-12-03"}, {"Эклер", 350.0, "O'Brien", "Есть", "2026-12-04"},
        {"", 1000.0, "Сдобница", "Есть", "2026-12-05"},
    };
    return products;
}

// The application over these products; the staff table stays empty and no
// window is shown yet.
inline std::unique_ptr<AppFixture> catalogueApp(const QList<Product> &products = sampleProducts())
{
    AppFixture::Options options;
    options.demo = false;
    options.showLogin = false;
    options.prepare = [products] { writeProducts(Schema::kAssortmentFile, products); };
    return std::make_unique<AppFixture>(options);
}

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
