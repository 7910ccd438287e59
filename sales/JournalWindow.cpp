/*
 * Lists one counter's receipts of one day, shows the lines of the current one, and starts copies
 * and returns from it. reload() asks the journal for the list and fills the receipts model;
 * showSelected() then reads the current document and fills the lines and the summary. The grid,
 * the date and the counter box lead back to these two by signal, and m_filling mutes them while
 * code changes the widgets itself. formShow() decides the user's rights, on which day() and
 * counter() depend. This window and the sales window take turns on screen.
 */
#include "sales/JournalWindow.h"

#include "data/AppError.h"
#include "sales/ReceiptPrint.h"
#include "sales/ReturnQuantities.h"
#include "sales/Unit3.h"
#include "signin/Unit2.h"
#include "toolkit/Command.h"
#include "toolkit/Dialogs.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>

namespace {

// Zero as text, since the quantities it is compared with are text too.
const QString kNone = QStringLiteral("0");

// A window of its own rather than a child of the sales window, which it
// replaces on screen: a window manager may hide the dependants of a hidden
// window.
QPointer<JournalWindow> g_window;

// A return carries a negative total, so the amount to hand back is its opposite: -125000 cents
// gives 125000.
Money negated(Money amount)
{
    return Money::fromCents(-amount.cents());
}

QString payoutText(const JournalReceipt &ret)
{
    const QString amount = ReceiptListModel::moneyText(negated(ret.total));
    return ret.payment == Payment::Card ? QStringLiteral("Верните %1 на карту покупателя.").arg(amount)
                                        : QStringLiteral("Верните покупателю %1 наличными.").arg(amount);
}

QString summaryText(const JournalReceipt &receipt)
{
    QString text = QStringLiteral("Итог: %1").arg(ReceiptListModel::moneyText(receipt.total));
    // Returns leave before the cash branch below: received and change describe what a buyer paid,
    // not what was handed back.
    if (receipt.isReturn)
        return text + (receipt.payment == Payment::Card ? QStringLiteral(", возвращено на карту")
                                                        : QStringLiteral(", выдано наличными"));
    if (receipt.payment == Payment::Card)
        return text + QStringLiteral(", картой");
    return text + QStringLiteral(", наличными: %1, сдача %2")
                      .arg(ReceiptListModel::moneyText(receipt.received), ReceiptListModel::moneyText(receipt.change));
}

} // namespace

// Builds widgets, models and connections but asks the journal for nothing; the source is only
// stored here.
JournalWindow::JournalWindow(TForm3 *sales, JournalSource journal)
    : Form(nullptr), m_sales(sales), m_source(std::move(journal))
{
    // Gone with the sales window, at once: it works on that window's journal
    // and printer.
    connect(sales, &QObject::destroyed, this, [this] { delete this; });
    setupUi(this);
    setObjectName(QStringLiteral("JournalWindow"));
    setWindowTitle(QStringLiteral("Чеки"));
    setFrame(Frame::Borderless);
    setClientSize(814, 405);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    // Escape and the window manager's close return to the sales window.
    setEscapeButton(backButton);
    setCloseButton(backButton);

    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    m_receipts = new ReceiptListModel(this);
    m_lines = new ReceiptLinesModel(this);
    receiptsGrid->setModel(m_receipts);
    linesGrid->setModel(m_lines);
    const int receiptWidths[] = {70, 56, 112, 100, 74, 76};
    for (int column = 0; column < ReceiptListModel::ColumnCount; ++column)
        receiptsGrid->setColumnWidth(column, receiptWidths[column]);
    const int lineWidths[] = {92, 54, 76, 72};
    for (int column = 0; column < ReceiptLinesModel::ColumnCount; ++column)
        linesGrid->setColumnWidth(column, lineWidths[column]);
    for (QTableView *grid : {receiptsGrid, linesGrid}) {
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(20);
        grid->horizontalHeader()->setSectionsClickable(false);
        grid->horizontalHeader()->setHighlightSections(false);
        grid->setWordWrap(false);
    }
    // Set before dateChanged is connected below, so that it starts no reload.
    dayEdit->setDate(QDate::currentDate());

    // setModel() gives the view a new selection model, so this has to follow the setModel() calls
    // above. The row signal is used, not the cell one: moving along a row reads nothing again.
    connect(receiptsGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_filling)
            runCommand([this] { showSelected(); });
    });
    connect(dayEdit, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling)
            runCommand([this] { reload(); });
    });
    connect(counterBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            runCommand([this] { reload(); });
    });
    connectCommand(copyButton, &QAbstractButton::clicked, this, &JournalWindow::copyButtonClick);
    connectCommand(returnButton, &QAbstractButton::clicked, this, &JournalWindow::returnButtonClick);
    connectCommand(backButton, &QAbstractButton::clicked, this, &JournalWindow::backButtonClick);
    counterBox->installEventFilter(this);
    makeKeyboardReachable();
    applyRoundedShape();
}

JournalWindow::~JournalWindow()
{
    // The grids are deleted by the QWidget destructor, when this class's own part is already gone.
    // A change of the current row during that would still reach the lambda of the constructor,
    // hence the early disconnect.
    receiptsGrid->selectionModel()->disconnect(this);
}

JournalWindow *JournalWindow::of(const TForm3 *sales)
{
    // g_window turns null by itself when the window is deleted. A window made for another sales
    // window counts as none.
    return g_window && g_window->m_sales == sales ? g_window.data() : nullptr;
}

JournalWindow *JournalWindow::open(TForm3 *sales, JournalSource journal)
{
    JournalWindow *window = of(sales);
    if (!window) {
        // A window left from another sales window goes first, as g_window keeps track of one only;
        // deleting null does nothing.
        delete g_window.data();
        if (!journal)
            journal = [sales]() -> SalesJournal & { return sales->journal(); };
        window = new JournalWindow(sales, std::move(journal));
        g_window = window;
    }
    // A journal that cannot be opened leaves the sales window where it was.
    window->journal();
    // Shown before the sales window is hidden, so that one of the two is on screen throughout.
    window->show();
    window->raise();
    sales->hide();
    return window;
}

SalesJournal &JournalWindow::journal() const
{
    return m_source();
}

void JournalWindow::makeKeyboardReachable()
{
    // Tab walks the window as it reads; the buttons show a light frame when
    // they hold the focus, as the main menu's do.
    for (QAbstractButton *button :
         {static_cast<QAbstractButton *>(copyButton), static_cast<QAbstractButton *>(returnButton),
          static_cast<QAbstractButton *>(backButton)}) {
        // Reached by Tab but not by a click, so that a click on a button leaves the keyboard where
        // it was.
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        // The button's present style goes inside the new rule, so it has to be bare declarations
        // without a selector. The transparent border already takes up the two pixels that the
        // focus colours, so the button keeps its size.
        button->setStyleSheet(QStringLiteral("SpeedButton { %1 border: 2px solid transparent; border-radius: 8px; }"
                                             " SpeedButton:focus { border-color: rgba(255, 255, 255, 170); }")
                                  .arg(button->styleSheet()));
    }
    const QList<QWidget *> order{dayEdit, counterBox, receiptsGrid, linesGrid, copyButton, returnButton, backButton};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void JournalWindow::listCounters()
{
    // Every counter of the journal is a look through all of it: done when an
    // administrator first reaches for the box, not at each opening.
    if (m_countersListed || !m_administrator)
        return;
    SalesJournal &j = journal();
    // Taken before clear() empties the box, to be found again at its new place after sorting.
    const QString chosen = counterBox->currentText();
    QStringList counters = j.counters();
    // This counter is offered even when counters() does not name it.
    if (!counters.contains(j.counter()))
        counters << j.counter();
    counters.sort();
    // The calls that can fail on the journal are behind us, so an error there cannot leave the
    // signals muted. The same counter is chosen before and after, so no reload is due.
    m_filling = true;
    counterBox->clear();
    counterBox->addItems(counters);
    counterBox->setCurrentIndex(int(counters.indexOf(chosen.isEmpty() ? j.counter() : chosen)));
    m_filling = false;
    // Set last: after a failure above, the next touch of the box tries again.
    m_countersListed = true;
}

bool JournalWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The box is filled before the event goes on to it, so the very first click, wheel turn or key
    // already meets the full list.
    if (watched == counterBox) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            runCommand([this] { listCounters(); });
            break;
        default:
            break;
        }
    }
    if (enterPressesButton(watched, event))
        return true;
    return Form::eventFilter(watched, event);
}

void JournalWindow::formShow()
{
    // Every opening starts at today's documents of this counter; who may
    // choose another day or counter is decided anew, as the user may have
    // changed since the last time.
    m_administrator = Form2 && Form2->isAdministrator();
    SalesJournal &j = journal();
    // The date and the box would each start a reload of their own; the single one below serves
    // both.
    m_filling = true;
    dayEdit->setDate(QDate::currentDate());
    counterBox->clear();
    counterBox->addItem(j.counter());
    counterBox->setCurrentIndex(0);
    m_filling = false;
    // The box is back to one entry, so listCounters() has to fill it again.
    m_countersListed = false;
    for (QWidget *choice : {static_cast<QWidget *>(dayEdit), static_cast<QWidget *>(counterBox)})
        choice->setEnabled(m_administrator);
    reload();
    receiptsGrid->setFocus();
}

QDate JournalWindow::day() const
{
    // Without the right, the day comes from the clock and not from dayEdit. A window left open
    // past midnight lists the new day at its next reload, though the field still shows the old
    // one.
    return m_administrator ? dayEdit->date() : QDate::currentDate();
}

QString JournalWindow::counter() const
{
    // A cashier sees this counter only, whatever the box holds.
    if (m_administrator && counterBox->currentIndex() >= 0)
        return counterBox->currentText();
    return journal().counter();
}

void JournalWindow::reload(qint64 code)
{
    SalesJournal &j = journal();
    const QList<JournalReceipt> list = j.receipts(counter(), day());
    // A return names the sale it refers to, which may be of another day.
    QHash<qint64, QString> numbers;
    // Sales of this list supply their own numbers. Only a basis outside it costs a read of the
    // journal, and once found it is kept: two returns of one sale of yesterday need one read.
    for (const JournalReceipt &r : list)
        numbers.insert(r.code, r.numberText());
    for (const JournalReceipt &r : list) {
        if (r.isReturn && r.basis && !numbers.contains(*r.basis)) {
            try {
                numbers.insert(*r.basis, j.receipt(*r.basis).numberText());
            } catch (const AppError &) {
                // The list still shows the return, without the number.
            }
        }
    }
    m_receipts->setReceipts(list, numbers);
    const int row = m_receipts->rowOf(code);
    // The lines are read once, below, not again for the selection's move.
    m_filling = true;
    // A negative row means that the code is not in the list, as with the default -1; the first row
    // is taken instead.
    if (!list.isEmpty())
        receiptsGrid->setCurrentIndex(m_receipts->index(row >= 0 ? row : 0, 0));
    m_filling = false;
    // Needed for an empty list too: it clears the lines shown before and says that the day has no
    // receipts.
    showSelected();
}

qint64 JournalWindow::selectedCode() const
{
    const QModelIndex current = receiptsGrid->currentIndex();
    if (!current.isValid())
        return -1;
    return m_receipts->data(current, ReceiptListModel::CodeRole).toLongLong();
}

void JournalWindow::select(qint64 code)
{
    // A code that is not listed leaves the selection alone. m_filling stays off, so a move to
    // another row shows its lines by way of the signal.
    const int row = m_receipts->rowOf(code);
    if (row >= 0)
        receiptsGrid->setCurrentIndex(m_receipts->index(row, 0));
}

void JournalWindow::showSelected()
{
    const qint64 code = selectedCode();
    // Covers an empty list and a list without a current row; only the first gets the message.
    if (code < 0) {
        m_lines->setLines({});
        summaryLabel->setText(m_receipts->rowCount() == 0 ? QStringLiteral("За этот день чеков нет.") : QString());
        return;
    }
    const JournalReceipt receipt = journal().receipt(code);
    m_lines->setLines(receipt.lines);
    summaryLabel->setText(summaryText(receipt));
}

QList<ReceiptColumn> JournalWindow::columns() const
{
    // The receipt takes its proportions from the cart's columns as they are on
    // screen, as the receipt of a sale does.
    return m_sales->receiptColumns();
}

QPrinter *JournalWindow::printer() const
{
    return m_sales->PrintDialog1();
}

void JournalWindow::copyButtonClick()
{
    const qint64 code = selectedCode();
    if (code < 0) {
        Dialogs::information(QStringLiteral("Выберите чек, копию которого нужно распечатать."));
        return;
    }
    // Read before the printer is asked for, so a failing journal is reported first.
    const JournalReceipt receipt = journal().receipt(code);
    if (!Dialogs::print(printer()))
        return;
    // The last argument is true for a copy and false for the first print of a new return.
    Receipt::printJournalReceipt(printer(), receipt, columns(), true);
}

// Nothing is written before recordReturn(), so every exit above it leaves the journal as it was.
// After it the return stands, whether or not it is printed; copyButtonClick() can print it later.
void JournalWindow::returnButtonClick()
{
    const qint64 code = selectedCode();
    if (code < 0) {
        Dialogs::information(QStringLiteral("Выберите чек продажи, по которому оформляется возврат."));
        return;
    }
    SalesJournal &j = journal();
    const JournalReceipt original = j.receipt(code);
    if (original.isReturn) {
        Dialogs::warning(QStringLiteral("%1 — чек возврата. Возврат оформляется только по чеку продажи.")
                             .arg(original.numberText()));
        return;
    }
    // Lines with nothing left to return drop out. From here on an answer belongs to the line at
    // the same position in `left`, not to the receipt's line number.
    QList<ReceiptLine> left;
    for (const ReceiptLine &line : j.returnable(code))
        if (ReturnQuantities::compare(line.quantity, kNone) > 0)
            left.append(line);
    if (left.isEmpty()) {
        Dialogs::information(QStringLiteral("По чеку %1 всё уже возвращено.").arg(original.numberText()));
        return;
    }

    Dialogs::QuantitiesRequest request;
    request.caption = QStringLiteral("Возврат");
    request.text = QStringLiteral("Возврат по чеку %1 (%2). Сколько возвращается каждого товара?")
                       .arg(original.numberText(), ReceiptListModel::paymentText(original.payment).toLower());
    request.headers = {QStringLiteral("Товар"), QStringLiteral("Можно вернуть"), QStringLiteral("Вернуть")};
    for (const ReceiptLine &line : left) {
        // The last cell starts at the whole remainder, so accepting the dialog unchanged returns
        // everything that is left.
        const QString quantity = ReturnQuantities::shown(line.quantity);
        request.rows.append({line.name, quantity + QStringLiteral(" шт."), quantity});
    }
    // Holds `left` by reference, which is enough: the dialog has finished when quantities()
    // returns.
    request.check = [&left](const QStringList &answers) { return ReturnQuantities::check(left, answers).error; };
    const std::optional<QStringList> answers = Dialogs::quantities(request);
    if (!answers)
        return;
    // The dialog used only the error text; the items to record are made here, from the same
    // answers.
    const ReturnQuantities::Checked checked = ReturnQuantities::check(left, *answers);
    if (!checked.error.isEmpty())
        throw AppError(checked.error);

    const JournalReceipt recorded =
        j.recordReturn(code, checked.items, Form2->currentEmployeeKey(), Form2->ComboBox1->currentText());
    // If the list shows a day or counter to which the return does not belong, its code is not
    // found and the first row is selected.
    reload(recorded.code);
    if (Dialogs::confirm(QStringLiteral("Возврат %1 по чеку %2 оформлен. %3\nРаспечатать чек возврата?")
                             .arg(recorded.numberText(), original.numberText(), payoutText(recorded)),
                         Dialogs::Button::Yes) != Dialogs::Button::Yes)
        return;
    // Read back by its code, so that the paper shows what the journal holds.
    const JournalReceipt printed = j.receipt(recorded.code);
    if (!Dialogs::print(printer()))
        return;
    Receipt::printJournalReceipt(printer(), printed, columns(), false);
}

void JournalWindow::backButtonClick()
{
    // Escape, the close button and formCloseRequested() end here as well. The sales window appears
    // before this one goes, the reverse of open().
    m_sales->show();
    hide();
}
