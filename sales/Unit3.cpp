#include "Unit3.h"

#include "catalogue/GridHighlight.h"
#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/NumberText.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "sales/JournalWindow.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"
#include "staff/Unit8.h"
#include "toolkit/Command.h"
#include "toolkit/DatasetLink.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ScrollBars.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QTreeWidgetItem>
#include <numeric>
#include <optional>

TForm3 *Form3 = nullptr;

namespace {

const QString kPriceSuffix = QStringLiteral(" тг.");
const QString kQuantitySuffix = QStringLiteral(" шт.");
const QString kTotalCaption = QStringLiteral("Итог: ");
const QString kTotalDashes = QStringLiteral("----------");
// Marks the total rows, which have no cost line.
constexpr int kTotalRowRole = Qt::UserRole + 1;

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

// Blanks and control characters at either end, as a trim of typed text removes them.
QString trimBlanks(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= u' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= u' ')
        --e;
    return text.mid(b, e - b);
}

} // namespace

TForm3::TForm3(QWidget *parent) : Form(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(814, 405);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image2);
    setCloseButton(SpeedButton1); // the window manager's close returns to the menu
    PrintDialog1 = m_printer.get();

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
    m_highlight = salesHighlight(CbLine, CheckLarge);
    DBGrid1->setDrawColumnCell(
        [this](const DrawCellInfo &cell, DrawSurface &surface) { DBGrid1DrawColumnCell(cell, surface); });
    ADOQuery1->open();

    // The cart: a read-only report list with grid lines and fixed titles.
    sListView1->setItemDelegate(new GridLinesDelegate(sListView1));
    QHeaderView *header = sListView1->header();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    const int widths[] = {101, 80, 80, 85};
    for (int column = 0; column < 4; ++column) {
        header->resizeSection(column, widths[column]);
        sListView1->headerItem()->setTextAlignment(column, column == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                                                       : Qt::AlignHCenter | Qt::AlignVCenter);
    }
    sListView1->viewport()->installEventFilter(this);
    DBGrid1->installEventFilter(this); // Enter and Space on a product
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
}

void TForm3::FormCreate()
{
    applyRoundedShape();
    SpeedButton4->hide();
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
    const QString text = Memo1->toPlainText();
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

void TForm3::setCostLines(const QStringList &costs)
{
    Memo1->setPlainText(costs.join(QLatin1Char('\n')));
}

QTreeWidgetItem *TForm3::appendRow(const QString &caption, const QStringList &subItems)
{
    auto *row = new QTreeWidgetItem(QStringList{caption} + subItems);
    for (int column = 1; column < sListView1->columnCount(); ++column)
        row->setTextAlignment(column, Qt::AlignHCenter | Qt::AlignVCenter);
    sListView1->addTopLevelItem(row);
    return row;
}

void TForm3::setTotalText(const QString &text)
{
    sLabelFX2->setText(text);
    sLabelFX2->adjustSize();
}

void TForm3::DBGrid1DblClick()
{
    const QString m = Dialogs::inputBox(QStringLiteral("Информация!"), QStringLiteral("Введите количество товара: "));
    if (trimBlanks(m).isEmpty())
        return;

    // An empty assortment has no current record: its name and price read empty.
    const bool onRecord = ADOQuery1->isActive() && ADOQuery1->currentRow() >= 0;
    const QString name = onRecord ? ADOQuery1->fieldText(Schema::kNamePosition) : QString();
    const QString price = onRecord ? ADOQuery1->fieldText(Schema::kPricePosition) : QString();
    if (onRecord && trimBlanks(price).isEmpty())
        throw AppError(QStringLiteral("У товара %1 не указана цена, поэтому его нельзя добавить в покупку. Цену "
                                      "задаёт администратор в разделе «Продукция».")
                           .arg(Quote::guillemets(name)));

    // Everything is checked before the row is appended, so a quantity or price
    // that is no number, or an amount beyond the range, leaves the cart and its
    // cost lines exactly as they were.
    const Money cost = Money::product(m, price);
    const QStringList costs = costLines();
    // The total with this row, summed before anything changes: a total beyond
    // the range throws here. It is the recount of the new cost list.
    const Money totalWithRow =
        std::accumulate(costs.cbegin(), costs.cend(), cost,
                        [](Money total, const QString &line) { return total + Money::parse(line); });

    const QString e = cost.toText();
    Item = appendRow(name, {price + kPriceSuffix, m + kQuantitySuffix, e + kPriceSuffix});
    setCostLines(costs + QStringList{e});
    showTotal(totalWithRow);
    SpeedButton4->hide();
}

void TForm3::SpeedButton3Click()
{
    sum = Money();
    const QStringList costs = costLines();
    const int count = int(costs.size());
    for (i = 0; i < count; ++i)
        sum += Money::parse(costs[i]);
    showTotal(sum);
}

void TForm3::showTotal(Money total)
{
    sum = total;
    setTotalText(QStringLiteral("Итог: ") + sum.toText() + kPriceSuffix);
    summa = sum.toText();
}

void TForm3::SpeedButton4Click()
{
    const QList<QTreeWidgetItem *> selected = sListView1->selectedItems();
    if (!sListView1->hasFocus() || selected.isEmpty()) {
        Dialogs::information(QStringLiteral("Выберите товар, который хотите удалить из корзины!"));
        return;
    }
    QTreeWidgetItem *row = selected.first();
    const int k = sListView1->indexOfTopLevelItem(row);
    // Total rows have no cost line, so the cost of row k is the line of the
    // product rows before it; a total row takes no line with it.
    if (!row->data(0, kTotalRowRole).toBool()) {
        int line = 0;
        for (int r = 0; r < k; ++r)
            if (!sListView1->topLevelItem(r)->data(0, kTotalRowRole).toBool())
                ++line;
        QStringList costs = costLines();
        if (line < costs.size()) {
            costs.removeAt(line);
            setCostLines(costs);
        }
    }
    if (Item == row)
        Item = nullptr;
    delete row;
    DBGrid1->setFocus();
    SpeedButton3Click();
    SpeedButton4->hide();
}

void TForm3::SpeedButton5Click()
{
    sListView1->clear();
    Item = nullptr;
    Memo1->clear();
    summa = QStringLiteral("0");
    setTotalText(kEmptyTotal);
}

ReceiptContent TForm3::receiptContent() const
{
    ReceiptContent content;
    const QTreeWidgetItem *header = sListView1->headerItem();
    for (int column = 0; column < sListView1->columnCount(); ++column)
        content.columns.append(ReceiptColumn{header->text(column), sListView1->columnWidth(column)});
    for (int r = 0; r < sListView1->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *row = sListView1->topLevelItem(r);
        ReceiptRow printed{row->text(0), {}};
        for (int column = 1; column < row->columnCount(); ++column)
            printed.subItems.append(row->text(column));
        content.rows.append(printed);
    }
    return content;
}

void TForm3::SpeedButton2Click()
{
    if (sLabelFX2->text() == kEmptyTotal) {
        Dialogs::information(QStringLiteral("Ваша корзина покупок пуста!"));
        return;
    }
    SpeedButton4->hide();
    Item = appendRow(kTotalCaption, {kTotalDashes, kTotalDashes, summa + kPriceSuffix});
    Item->setData(0, kTotalRowRole, true);

    if (Dialogs::confirm(QStringLiteral("Вы хотите распечатать чек?"), Dialogs::Button::Yes) == Dialogs::Button::Yes) {
        // Cancelling the printer choice leaves the sale open, total row and all.
        if (!Dialogs::print(PrintDialog1))
            return;
        Receipt::printOn(PrintDialog1, receiptContent());
    }

    SpeedButton5Click();
    if (Dialogs::information(QStringLiteral("Спасибо за покупку!")) != Dialogs::Button::Ok)
        return;

    const qint64 key = Form2->currentEmployeeKey();
    lines = QString::number(key);
    p = sum.tenthValue();
    Edit1->setText(sum.tenthText());
    creditCommission(key);
}

// The commission goes to the logged-in employee's own record, found by its
// key. The sale is complete whatever happens here, so a failure is reported
// as such and the staff dataset is put back on the whole table, which the
// login list, the staff screen and the return to the main menu rely on.
void TForm3::creditCommission(qint64 key)
{
    Dataset *staff = Form8->ADOQuery1;
    const auto reopen = [staff] {
        staff->close();
        staff->clearSql();
        staff->clearParameters();
        staff->setSql(Schema::kStaffReopenQuery);
        staff->open();
    };
    // Closed, updated and opened again: the staff grid and its photo catch up
    // once, before any message.
    std::optional<ControlsDisabled> still(std::in_place, staff);
    bool credited = false;
    QString reason;
    try {
        if (key < 0)
            throw AppError(QStringLiteral("не выбран сотрудник, вошедший в программу"));
        staff->close();
        staff->clearSql();
        exp = QStringLiteral("UPDATE Sotr SET Зарплата = Зарплата + :amount WHERE № = :key");
        staff->setSql(exp);
        staff->clearParameters();
        // Exact to the digit: the server adds it as a decimal, the files as
        // the same double as p.
        staff->setParameter(QStringLiteral("amount"), QVariant::fromValue(sum.tenth()));
        staff->setParameter(QStringLiteral("key"), key);
        staff->execSql();
        credited = true;
        reopen();
        return;
    } catch (const AppError &e) {
        reason = e.message();
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }

    QString restored;
    if (!credited) {
        try {
            reopen();
        } catch (const AppError &e) {
            restored = QStringLiteral("\nСписок сотрудников не удалось открыть заново: %1").arg(e.message());
        }
    }
    still.reset();
    // Once the update is written the commission is credited: saying otherwise
    // would invite crediting it twice by hand.
    if (credited)
        Dialogs::error(QStringLiteral("Комиссия %1 тг. начислена, но список сотрудников не удалось открыть заново: %2")
                           .arg(Edit1->text(), reason));
    else
        Dialogs::error(QStringLiteral("Покупка завершена, но комиссия %1 тг. не начислена: %2%3")
                           .arg(Edit1->text(), reason, restored));
}
