#pragma once

#include "catalogue/GridHighlight.h"
#include "data/Money.h"
#include "sales/Cart.h"
#include "sales/ReceiptLayout.h"
#include "toolkit/Form.h"
#include "ui_Unit3.h"

#include <QStringList>
#include <memory>

class QLabel;
class Dataset;
class QPrinter;
class QTreeWidgetItem;
class OutboxWatch;
class SalesJournal;
struct JournalReceipt;

// The sales counter: the assortment on the left, the cart on the right, the
// running total under it, and the completion of a purchase: payment, the sale
// recorded in the journal with the cashier's commission, then the receipt.
// The cart's bookkeeping is the Cart model; the window shows it.
class TForm3 : public Form, public Ui::TForm3
{
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
    ~TForm3() override;

    Dataset *ADOQuery1 = nullptr;
    // The printer the print dialog sets up; it keeps the user's choice. Made at
    // the first print: making it loads the print system's plugin, which
    // talks to the print server, and most sessions print nothing.
    QPrinter *PrintDialog1();

    // The cart itself; the list, the cost list, the label, sum and summa show it.
    Cart cart;

    // Cart state as the window shows it, kept in step with the model.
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

    // The cart columns with their current widths, which set the proportions
    // of a printed receipt (copies from the journal too).
    QList<ReceiptColumn> receiptColumns() const;
    // The cart as a table: those columns and every row of the model.
    ReceiptContent receiptContent() const;

    // This counter's journal, opened at creation (again here if that failed);
    // throws AppError when it cannot be opened.
    SalesJournal &journal();
    // The line «Нет связи с сервером · ждут отправки: N» and the background delivery.
    OutboxWatch *outboxWatch() const { return m_outboxWatch; }

    static inline const QString kEmptyTotal = Cart::kEmptyTotal;

protected:
    void formShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidgetItem *appendRow(const CartRow &row);
    // The cost list, the label, sum and summa as the model has them.
    void showTotals();
    void openJournal();
    void reopenStaff();
    void printReceipt(const JournalReceipt &receipt);
    void showUnconfirmed(bool shown);

    QLabel *m_unconfirmed = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<SalesJournal> m_journal;
    OutboxWatch *m_outboxWatch = nullptr; // a child of the window
    HighlightSettings m_highlight;
};

extern TForm3 *Form3;
