/*
 * Runs a form that lists the product records in a grid and adds or deletes them through one
 * Dataset. The constructor opens the dataset, binds it to the grid and connects the handlers by
 * way of the command helper, which shows an AppError to the user. Enter moves the focus along the
 * entry boxes. Adding checks the typed texts first, then goes through insert, set and post;
 * deleting asks first and then acts on the dataset's current record.
 */
#include "Unit5.h"

#include "catalogue/HighlightedGrid.h"
#include "catalogue/Unit14.h"
#include "data/Dataset.h"
#include "data/DateText.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "data/TypedText.h"
#include "signin/Unit1.h"
#include "toolkit/Command.h"
#include "toolkit/Dialogs.h"
#include "toolkit/RadioPair.h"
#include "toolkit/ScrollBars.h"

#include <QKeyEvent>

TForm5 *Form5 = nullptr;

// The name column has no test of its own: a field not listed above the last return is captioned as
// the product name too. A new column therefore needs its own test here, or messages about it will
// speak of the name.
QString productCaption(const QString &field)
{
    if (field == Schema::kMadeOn)
        return QStringLiteral("Дата изготовления");
    if (field == Schema::kPrice)
        return QStringLiteral("Цена");
    if (field == Schema::kInStock)
        return QStringLiteral("В наличии");
    if (field == Schema::kMaker)
        return QStringLiteral("Изготовитель");
    return QStringLiteral("Наименование");
}

TForm5::TForm5(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(545, 469);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    setCloseButton(SpeedButton1); // the window manager's close returns to the menu

    // The dataset is the form's child, so Qt deletes it with the form. The grid gets its dataset,
    // columns and highlighting before open(), so the signals open() emits meet a grid already set
    // up.
    ADOQuery1 = new Dataset(Schema::kAssortmentConnection, Schema::kProductsQuery, this);
    DBGrid1->setDataset(ADOQuery1);
    DBGrid1->setColumns({
        {.field = Schema::kName, .width = 116, .alignment = Qt::AlignCenter, .titleAlignment = Qt::AlignCenter},
        {.field = Schema::kMaker, .width = 93, .alignment = Qt::AlignCenter, .titleAlignment = Qt::AlignCenter},
        {.field = Schema::kInStock, .width = 73, .alignment = Qt::AlignCenter, .titleAlignment = Qt::AlignCenter},
        {.field = Schema::kMadeOn, .width = 119, .alignment = Qt::AlignCenter, .titleAlignment = Qt::AlignCenter},
        {.field = Schema::kPrice, .width = 99, .alignment = Qt::AlignCenter, .titleAlignment = Qt::AlignCenter},
    });
    installHighlighting(DBGrid1, productHighlight(checkBoxSwitch(CbLine), checkBoxSwitch(CheckLarge)));
    ADOQuery1->open();

    Edit5->setValue(50);
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    Label4->setBuddy(Edit5);
    // Enter in the entry boxes is handled here, never by a default button.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);

    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm5::SpeedButton1Click);
    connectCommand(DBGrid1, &DBGrid::dblClick, this, &TForm5::DBGrid1DblClick);
    connectCommand(Button1, &QAbstractButton::clicked, this, &TForm5::Button1Click);
    connectCommand(Button2, &QAbstractButton::clicked, this, &TForm5::Button2Click);
    runCommand([this] { FormCreate(); });
}

void TForm5::FormCreate()
{
    applyRoundedShape();
    hideScrollBars(DBGrid1);
}

// Both the main Enter key and the keypad one are caught. Returning true ends the key's handling
// here; other keys and other watched objects go on to the base class.
bool TForm5::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == Edit1) {
                runCommand([this] { Edit1KeyPress(); });
                return true;
            }
            if (watched == Edit2) {
                runCommand([this] { Edit2KeyPress(); });
                return true;
            }
        }
    }
    return Form::eventFilter(watched, event);
}

void TForm5::Edit1KeyPress()
{
    if (!Edit1->text().isEmpty())
        Edit2->setFocus();
    else
        Dialogs::warning(QStringLiteral("Заполните поле!"));
}

void TForm5::Edit2KeyPress()
{
    if (!Edit2->text().isEmpty())
        Edit3->setFocus();
    else
        Dialogs::warning(QStringLiteral("Заполните поле!"));
}

void TForm5::Button1Click()
{
    // A date box nobody has typed in still returns its mask, so it is compared with the empty
    // pattern instead of being tested for empty text.
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty() || Edit3->maskText() == DateText::kEmptyPattern) {
        Dialogs::warning(QStringLiteral("Заполните все поля!"));
        return;
    }
    const QString stock = radioPairValue(sCheckBox1, sCheckBox2);
    // One list feeds both the check and the write, so the text that was checked is the text that
    // is stored.
    const QList<std::pair<QString, QString>> values{
        {Schema::kName, Edit1->text()},
        {Schema::kMaker, Edit2->text()},
        {Schema::kInStock, stock},
        {Schema::kMadeOn, Edit3->maskText()},
        {Schema::kPrice, TypedText::pointAsComma(Edit5->text())},
    };
    // Every value is checked before a record is started, so a value its column
    // cannot take never leaves a half-filled record behind.
    for (const auto &[field, text] : values)
        TypedText::convert(*ADOQuery1, field, productCaption(field), text);

    ADOQuery1->insert();
    for (const auto &[field, text] : values)
        ADOQuery1->setFieldText(field, text);
    // The boxes still hold what was typed, so an unwritten record is dropped.
    ADOQuery1->postOrCancel();
    // Reached only when the post succeeded: a failure throws past these lines and leaves the boxes
    // as typed, ready for another try.
    Edit1->clear();
    Edit2->clear();
    Edit3->clearDate();
    Edit5->setText(QString());
}

void TForm5::Button2Click()
{
    // The question names the product, so that the one the grid is on is the
    // one meant; with none there is nothing to ask about.
    if (ADOQuery1->isEmpty() || ADOQuery1->currentRowId() < 0) {
        Dialogs::information(QStringLiteral("В базе нет товара, который можно удалить."));
        return;
    }
    const QString question =
        QStringLiteral("Удалить товар %1 (%2)?")
            .arg(Quote::guillemets(ADOQuery1->fieldText(Schema::kName)), ADOQuery1->fieldText(Schema::kMaker));
    if (Dialogs::confirm(question, Dialogs::Button::Yes) != Dialogs::Button::Yes)
        return;
    // The dataset deletes the record only if it still holds what was read; otherwise it throws,
    // the command helper reports it and the grid keeps the row.
    ADOQuery1->remove();
}

void TForm5::DBGrid1DblClick()
{
    if (ADOQuery1->isEmpty())
        return;
    Form14->show();
    Form14->raise();
}

void TForm5::SpeedButton1Click()
{
    close();
    Form1->show();
}
