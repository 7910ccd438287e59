#include "Unit3.h"

#include "catalogue/HighlightedGrid.h"
#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/NumberText.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "data/TypedText.h"
#include "sales/Journal.h"
#include "sales/JournalWindow.h"
#include "sales/OutboxWatch.h"
#include "sales/ReceiptPrint.h"
#include "signin/ExitSequence.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"
#include "staff/Unit8.h"
#include "toolkit/Command.h"
#include "toolkit/DatasetLink.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ScrollBars.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>
#include <numeric>
#include <optional>

TForm3 *Form3 = nullptr;

namespace {

const QString kCommissionStatement = QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + :amount WHERE № = :key");

// The cart's grid lines between cells.
class GridLinesDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(QColor(192, 192, 192));
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

TForm3::TForm3(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(814, 405);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image2);
    setCloseButton(SpeedButton1); // the window manager's close returns to the menu
    // The keys a cashier learns once, named in each button's tooltip.
    setEscapeButton(SpeedButton1);
    setKeyButton(Qt::Key_Delete, SpeedButton4);
    setKeyButton(Qt::Key_F9, SpeedButton2);
    setKeyButton(Qt::Key_F5, SpeedButton5);
    SpeedButton1->setToolTip(QStringLiteral("Вернуться в главное меню (Esc)"));
    SpeedButton4->setToolTip(QStringLiteral("Удалить выбранную строку корзины (Delete)"));
    SpeedButton2->setToolTip(QStringLiteral("Завершить покупку (F9)"));
    SpeedButton5->setToolTip(QStringLiteral("Новая покупка (F5)"));
    // Tab walks the window as it reads: the assortment, the cart and its
    // buttons, then the way back.
    const QList<QWidget *> order{DBGrid1,      sListView1,   SpeedButton4, SpeedButton5,
                                 SpeedButton6, SpeedButton2, SpeedButton1};
    for (qsizetype k = 1; k < order.size(); ++k)
        setTabOrder(order[k - 1], order[k]);

    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    ADOQuery1 = new Dataset(Schema::kAssortmentConnection, Schema::kSalesQuery, this);
    DBGrid1->setDataset(ADOQuery1);
    DBGrid1->setStyleSheet(QStringLiteral("DBGrid { background: white; }"));
    DBGrid1->setColumns({
        {.field = Schema::kName, .width = 129, .alignment = Qt::AlignHCenter, .titleAlignment = Qt::AlignHCenter},
        {.field = Schema::kMaker, .width = 100, .alignment = Qt::AlignHCenter, .titleAlignment = Qt::AlignHCenter},
        {.field = Schema::kInStock, .width = 83, .alignment = Qt::AlignHCenter, .titleAlignment = Qt::AlignHCenter},
        {.field = Schema::kPrice, .width = 107, .alignment = Qt::AlignHCenter, .titleAlignment = Qt::AlignHCenter},
    });
    m_highlight = salesHighlight(checkBoxSwitch(CbLine), checkBoxSwitch(CheckLarge));
    DBGrid1->setDrawColumnCell(
        [this](const DrawCellInfo &cell, DrawSurface &surface) { DBGrid1DrawColumnCell(cell, surface); });
    ADOQuery1->open();

    // The cart: a read-only report list with grid lines and fixed titles.
    sListView1->setItemDelegate(new GridLinesDelegate(sListView1));
    QHeaderView *header = sListView1->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    sListView1->setTextElideMode(Qt::ElideMiddle);
    const int widths[] = {101, 80, 80, 85};
    for (int column = 0; column < 4; ++column) {
        header->resizeSection(column, widths[column]);
        sListView1->headerItem()->setTextAlignment(column, column == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                                       : Qt::AlignHCenter | Qt::AlignVCenter);
    }
    sListView1->viewport()->installEventFilter(this);
    sListView1->installEventFilter(this); // reached by Tab
    DBGrid1->installEventFilter(this);    // Enter and Space on a product
    QAbstractItemModel *cart = sListView1->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(cart, signal, this, [this] { runCommand([this] { sListView1Change(); }); });
    connect(cart, &QAbstractItemModel::dataChanged, this, [this] { runCommand([this] { sListView1Change(); }); });
    connect(cart, &QAbstractItemModel::modelReset, this, [this] { runCommand([this] { sListView1Change(); }); });
    connect(sListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { runCommand([this] { sListView1Change(); }); });

    connect(DBGrid1, &DBGrid::dblClick, this, [this] { runCommand([this] { DBGrid1DblClick(); }); });
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm3::SpeedButton1Click);
    connectCommand(SpeedButton2, &QAbstractButton::clicked, this, &TForm3::SpeedButton2Click);
    connectCommand(SpeedButton3, &QAbstractButton::clicked, this, &TForm3::SpeedButton3Click);
    connectCommand(SpeedButton4, &QAbstractButton::clicked, this, &TForm3::SpeedButton4Click);
    connectCommand(SpeedButton5, &QAbstractButton::clicked, this, &TForm3::SpeedButton5Click);
    // «Чеки»: this counter's documents, their copies and returns.
    connect(SpeedButton6, &QAbstractButton::clicked, this,
            [this] { runCommand([this] { JournalWindow::open(this); }); });
    runCommand([this] { FormCreate(); });
}

TForm3::~TForm3()
{
    // The cart list outlives this part of the window while Qt deletes the
    // children; its last signals must not reach a half-destroyed form.
    sListView1->model()->disconnect(this);
    sListView1->selectionModel()->disconnect(this);
    setLeavingNotice({});
}

void TForm3::FormCreate()
{
    applyRoundedShape();
    SpeedButton4->hide();
    // A journal that cannot be opened now is said at the first sale, which it
    // refuses; at start-up a missing staff file is said once, by the start-up.
    try {
        openJournal();
    } catch (const AppError &) {
        m_journal.reset();
    }
    m_outboxWatch = new OutboxWatch(this, [this] { return m_journal ? m_journal->outbox() : nullptr; });
    m_outboxWatch->refresh();
    m_outboxWatch->tryNow(); // what waits from the last time goes now
    setLeavingNotice([this] { return m_outboxWatch->leavingText(); });
}

void TForm3::openJournal()
{
    m_journal = std::make_unique<SalesJournal>(counterName());
    if (m_journal->madeEmptyFile())
        Dialogs::information(QStringLiteral("Журнал продаж (файл %1) не был найден, поэтому создан новый, пустой. "
                                            "Продажи с этой кассы будут записываться в него.")
                                 .arg(JournalNames::kFile));
}

SalesJournal &TForm3::journal()
{
    if (!m_journal)
        openJournal();
    return *m_journal;
}

void TForm3::formShow()
{
    FormShow();
}

void TForm3::FormShow()
{
    const ControlsDisabled still(ADOQuery1);
    ADOQuery1->close();
    ADOQuery1->open();
    SpeedButton4->hide();
}

bool TForm3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sListView1->viewport() && event->type() == QEvent::MouseButtonRelease)
        runCommand([this] { sListView1Click(); });
    if (watched == sListView1 && event->type() == QEvent::FocusIn) {
        // Reaching the cart by Tab is the keyboard's click on it: «Удалить»
        // shows, so that Tab and Delete find it.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            runCommand([this] { sListView1Click(); });
    }
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        // At the keyboard, Enter or Space on a product asks for the quantity
        // as a double-click does.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            if (DBGrid1->currentIndex().isValid())
                runCommand([this] { DBGrid1DblClick(); });
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void TForm3::sListView1Click()
{
    SpeedButton4->show();
}

void TForm3::sListView1Change()
{
    hideScrollBars(sListView1);
}

void TForm3::DBGrid1DrawColumnCell(const DrawCellInfo &cell, DrawSurface &surface)
{
    // The window colour first, then the rules shared by the grids (price above 1000).
    highlightCell(m_highlight, cell, surface, QGuiApplication::palette());
}

void TForm3::SpeedButton1Click()
{
    // A staff list that could not be reopened must not keep the cashier in here.
    if (Form8->ADOQuery1->isActive())
        Form8->ADOQuery1->first();
    Form1->show();
    hide();
}

QStringList TForm3::costLines() const
{
    return cart.costLines();
}

QTreeWidgetItem *TForm3::appendRow(const CartRow &row)
{
    auto *item = new QTreeWidgetItem(row.cells());
    for (int column = 1; column < sListView1->columnCount(); ++column)
        item->setTextAlignment(column, Qt::AlignHCenter | Qt::AlignVCenter);
    // Names that share their beginning differ in their ends: the middle
    // gives way, and the whole name is a hover away.
    if (!row.isTotal())
        item->setToolTip(0, row.name);
    sListView1->addTopLevelItem(item);
    return item;
}

void TForm3::showTotals()
{
    Memo1->setPlainText(cart.costLines().join(QLatin1Char('\n')));
    sum = cart.sum();
    summa = cart.summa();
    sLabelFX2->setText(cart.totalText());
    sLabelFX2->adjustSize();
}

void TForm3::DBGrid1DblClick()
{
    const QString m = Dialogs::inputBox(QStringLiteral("Информация!"), QStringLiteral("Введите количество товара: "));
    if (TypedText::trimBlanks(m).isEmpty())
        return;

    // An empty assortment has no current record: its name and price read empty.
    const bool onRecord = ADOQuery1->isActive() && ADOQuery1->currentRow() >= 0;
    const QString name = onRecord ? ADOQuery1->fieldText(Schema::kNamePosition) : QString();
    const QString maker = onRecord ? ADOQuery1->fieldText(Schema::kMaker) : QString();
    const QString price = onRecord ? ADOQuery1->fieldText(Schema::kPricePosition) : QString();
    if (!onRecord)
        throw AppError(QStringLiteral("В списке товаров нет ни одного товара: добавить в покупку нечего."));
    if (TypedText::trimBlanks(price).isEmpty())
        throw AppError(QStringLiteral("У товара %1 не указана цена, поэтому его нельзя добавить в покупку. Цену "
                                      "задаёт администратор в разделе «Продукция».")
                           .arg(Quote::guillemets(name)));

    // The model checks everything before it appends: a refusal leaves the
    // cart and its cost lines exactly as they were.
    const int row = cart.addProduct(name, maker, price, m);
    if (row < 0)
        return;
    Item = appendRow(cart.row(row));
    showTotals();
    SpeedButton4->hide();
}

void TForm3::SpeedButton3Click()
{
    cart.recount();
    i = int(cart.costLines().size());
    showTotals();
}

void TForm3::SpeedButton4Click()
{
    const QList<QTreeWidgetItem *> selected = sListView1->selectedItems();
    // A line shown as selected is the one meant, whether or not the list
    // still has the focus (the button itself takes it).
    if (selected.isEmpty()) {
        Dialogs::information(QStringLiteral("Выберите товар, который хотите удалить из корзины!"));
        return;
    }
    QTreeWidgetItem *item = selected.first();
    const int k = sListView1->indexOfTopLevelItem(item);
    // A total row takes no cost line with it; the model knows which is which.
    if (!cart.removeRow(k))
        return;
    if (Item == item)
        Item = nullptr;
    delete item;
    DBGrid1->setFocus();
    SpeedButton3Click();
    SpeedButton4->hide();
}

void TForm3::SpeedButton5Click()
{
    cart.clear();
    sListView1->clear();
    Item = nullptr;
    showTotals();
}

QList<ReceiptColumn> TForm3::receiptColumns() const
{
    QList<ReceiptColumn> columns;
    const QTreeWidgetItem *header = sListView1->headerItem();
    for (int column = 0; column < sListView1->columnCount(); ++column)
        columns.append(ReceiptColumn{header->text(column), sListView1->columnWidth(column)});
    return columns;
}

ReceiptContent TForm3::receiptContent() const
{
    ReceiptContent content;
    content.columns = receiptColumns();
    for (const CartRow &row : cart.rows()) {
        const QStringList cells = row.cells();
        content.rows.append(ReceiptRow{cells.first(), cells.mid(1)});
    }
    return content;
}

void TForm3::SpeedButton2Click()
{
    if (cart.isEmpty()) {
        Dialogs::information(QStringLiteral("Ваша корзина покупок пуста!"));
        return;
    }
    SpeedButton4->hide();
    Item = appendRow(cart.row(cart.appendTotal()));

    // Unpaid, the sale stays open with its total row, as it does when it
    // cannot be recorded.
    const std::optional<Dialogs::PaymentChoice> paid = Dialogs::payment(cart.sum());
    if (!paid)
        return;

    SaleDraft draft;
    draft.lines = cart.receiptLines();
    draft.total = cart.sum();
    draft.payment = paid->method == Dialogs::PaymentMethod::Card ? Payment::Card : Payment::Cash;
    draft.received = paid->received;
    draft.cashier = Form2->currentEmployeeKey();
    draft.cashierName = Form2->ComboBox1->currentText();

    const QString stillOpen = QStringLiteral("\nПокупка осталась открытой: повторите «Завершить покупку».");
    SalesJournal *sales = nullptr;
    try {
        sales = &journal();
    } catch (const AppError &e) {
        Dialogs::error(QStringLiteral("Продажа не записана, комиссия не начислена: журнал продаж не открыт. %1%2")
                           .arg(e.message(), stillOpen));
        return;
    }
    if (draft.cashier < 0) {
        Dialogs::error(QStringLiteral("Продажа не записана, комиссия не начислена: не выбран сотрудник, вошедший в "
                                      "программу.%1")
                           .arg(stillOpen));
        return;
    }
    JournalReceipt recorded;
    try {
        recorded = sales->recordSale(draft);
    } catch (const OutcomeUnknown &e) {
        // Not known yet: the sale stays open and marked, and is looked up
        // before it is ever recorded again.
        showUnconfirmed(true);
        Dialogs::error(e.message());
        return;
    } catch (const AppError &e) {
        // The journal says what failed and that nothing was recorded.
        showUnconfirmed(sales->hasUnconfirmed());
        Dialogs::error(e.message() + stillOpen);
        return;
    }
    showUnconfirmed(false);
    if (recorded.confirmedLate)
        Dialogs::information(QStringLiteral("Связь с сервером прерывалась во время записи, но продажа записана: "
                                            "чек № %1, комиссия начислена.")
                                 .arg(recorded.numberText()));

    m_outboxWatch->refresh();
    lines = QString::number(draft.cashier);
    p = cart.sum().tenthValue();
    Edit1->setText(cart.sum().tenthText());
    exp = kCommissionStatement;
    if (recorded.offline)
        // Nothing was credited yet: the staff list has nothing new to show.
        Dialogs::information(QStringLiteral("Нет связи с сервером: продажа %1 сохранена на этой кассе и будет "
                                            "передана на сервер, когда связь появится; комиссия будет начислена "
                                            "тогда же.")
                                 .arg(recorded.numberText()));
    else
        reopenStaff();

    if (Dialogs::confirm(QStringLiteral("Вы хотите распечатать чек?"), Dialogs::Button::Yes) == Dialogs::Button::Yes &&
        Dialogs::print(PrintDialog1()))
        printReceipt(recorded);

    SpeedButton5Click();
    Dialogs::information(QStringLiteral("Спасибо за покупку!"));
}

// A sale whose recording got no answer is marked in the window until the
// server tells whether it is on record.
void TForm3::showUnconfirmed(bool shown)
{
    if (!shown) {
        if (m_unconfirmed)
            m_unconfirmed->hide();
        return;
    }
    if (!m_unconfirmed) {
        m_unconfirmed = new QLabel(this);
        m_unconfirmed->setObjectName(QStringLiteral("LabelUnconfirmed"));
        m_unconfirmed->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold; background: #fff4f4;"));
        m_unconfirmed->setWordWrap(true);
        m_unconfirmed->setText(QStringLiteral("Продажа не подтверждена: сервер не ответил, записана ли она. "
                                              "Нажмите «Завершить покупку» ещё раз — сначала будет проверено, "
                                              "записана ли она."));
        m_unconfirmed->setGeometry(12, height() - 56, width() - 24, 44);
    }
    m_unconfirmed->show();
    m_unconfirmed->raise();
}

QPrinter *TForm3::PrintDialog1()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

// The sale is on record whatever the printer does: a failed receipt is said
// and the sale goes on to its end, so that it is not recorded twice.
void TForm3::printReceipt(const JournalReceipt &receipt)
{
    try {
        Receipt::printJournalReceipt(PrintDialog1(), receipt, receiptColumns(), false);
    } catch (const AppError &e) {
        Dialogs::error(QStringLiteral("%1\nПродажа записана (чек № %2); чек можно напечатать позже в разделе «Чеки».")
                           .arg(e.message(), receipt.numberText()));
    }
}

// The staff list again on the whole table with the new salary: the login
// list, the staff screen and the return to the main menu rely on it.
void TForm3::reopenStaff()
{
    Dataset *staff = Form8->ADOQuery1;
    std::optional<ControlsDisabled> still(std::in_place, staff);
    try {
        // Only the cashier's record changed here: the others are kept as read.
        staff->reopenWithRecord(Schema::kStaffReopenQuery, Schema::kKey, lines.toLongLong());
    } catch (const AppError &e) {
        still.reset();
        Dialogs::error(QStringLiteral("Продажа записана, комиссия %1 тг. начислена, но список сотрудников не удалось "
                                      "открыть заново: %2")
                           .arg(Edit1->text(), e.message()));
    }
}
