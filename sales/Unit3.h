#pragma once

#include "catalogue/GridHighlight.h"
#include "data/Money.h"
#include "sales/ReceiptLayout.h"
#include "toolkit/Form.h"
#include "ui_Unit3.h"

#include <QStringList>
#include <memory>

class Dataset;
class QPrinter;
class QTreeWidgetItem;

// The sales counter: the assortment on the left, the cart on the right, the
// running total under it, and the completion of a purchase with the receipt
// and the cashier's commission.
class TForm3 : public Form, public Ui::TForm3
{
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
    ~TForm3() override;

    Dataset *ADOQuery1 = nullptr;
    // The printer the print dialog sets up; it keeps the user's choice.
    QPrinter *PrintDialog1 = nullptr;

    // Cart state, read by the receipt and the purchase completion.
    QTreeWidgetItem *Item = nullptr;     // the row last appended
    int i = 0;                           // recount counter
    Money sum;                           // exact total of the last recount
    QString summa = QStringLiteral("0"); // its text, for the total row
    double p = 0;                        // the last commission
    QString exp;                         // the commission statement
    QString lines;                       // the cashier's staff key as text

    void FormCreate();
    void FormShow();
    void SpeedButton1Click(); // back to the main menu
    void SpeedButton2Click(); // complete the purchase
    void SpeedButton3Click(); // recount
    void SpeedButton4Click(); // remove the selected row
    void SpeedButton5Click(); // new purchase
    void DBGrid1DblClick();   // add to the cart
    void sListView1Click();
    void sListView1Change();
    void DBGrid1DrawColumnCell(const DrawCellInfo &cell, DrawSurface &surface);

    // The cost list: one line per product row, in row order.
    QStringList costLines() const;

    // The cart as the receipt prints it: the columns with their current widths
    // and every row.
    ReceiptContent receiptContent() const;

    static inline const QString kEmptyTotal = QStringLiteral("Итог: 0 тг.");

protected:
    void formShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCostLines(const QStringList &costs);
    QTreeWidgetItem *appendRow(const QString &caption, const QStringList &subItems);
    void setTotalText(const QString &text);
    // The label, sum and summa for a total the cost list adds up to.
    void showTotal(Money total);
    void creditCommission(qint64 key);

    std::unique_ptr<QPrinter> m_printer;
    HighlightSettings m_highlight;
};

extern TForm3 *Form3;
