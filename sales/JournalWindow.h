#pragma once

#include "sales/Journal.h"
#include "sales/JournalModel.h"
#include "sales/ReceiptLayout.h"
#include "toolkit/Form.h"
#include "ui_JournalWindow.h"

#include <functional>

class TForm3;

// «Чеки»: the documents of today at this counter, newest first, the lines of
// the selected one, a copy of its receipt and a return of its lines. The two
// administrators also choose the day and the counter. Opened from the sales
// window, which it replaces on screen until it is left.
class JournalWindow final : public Form, public Ui::JournalWindow
{
    Q_OBJECT
public:
    // Where the window finds the journal; it is asked each time it is needed.
    using JournalSource = std::function<SalesJournal &()>;

    JournalWindow(TForm3 *sales, JournalSource journal);
    ~JournalWindow() override;

    // Shows the window in place of the sales window, making it the first
    // time. Without a source the window works on the sales window's own
    // journal: one journal per counter, as the server allows a counter's name
    // to one session only. Throws (and changes nothing) when the journal
    // cannot be opened.
    static JournalWindow *open(TForm3 *sales, JournalSource journal = {});
    // The window made for that sales window, if any; it is destroyed with it.
    static JournalWindow *of(const TForm3 *sales);

    ReceiptListModel *receiptsModel() const { return m_receipts; }
    ReceiptLinesModel *linesModel() const { return m_lines; }
    // Код of the selected document; -1 when none.
    qint64 selectedCode() const;
    void select(qint64 code);
    bool administrator() const { return m_administrator; }
    // The day and counter listed.
    QDate day() const;
    QString counter() const;

    void copyButtonClick();
    void returnButtonClick();
    void backButtonClick();
    // Lists the documents of the chosen day and counter again, keeping the
    // selection on `code` when it is listed (else the newest).
    void reload(qint64 code = -1);

protected:
    void formShow() override;
    // Any other close (a command's) also returns to the sales window, so
    // that the counter is never left without a window.
    void formCloseRequested() override { backButtonClick(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SalesJournal &journal() const;
    void showSelected();
    void listCounters();
    void makeKeyboardReachable();
    QList<ReceiptColumn> columns() const;
    QPrinter *printer() const;

    TForm3 *m_sales = nullptr;
    JournalSource m_source;
    ReceiptListModel *m_receipts = nullptr;
    ReceiptLinesModel *m_lines = nullptr;
    bool m_administrator = false;
    bool m_filling = false;
    bool m_countersListed = false;
};
