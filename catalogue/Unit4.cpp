/*
 * Shows the price list in a grid, with a search that moves the cursor and a filter that narrows
 * the rows. Both work on ADOQuery1, which the constructor creates, binds to the grid and opens,
 * and which FormShow reopens at each show. BitBtn4Click hands the search to searchNext with a
 * message box as its callback; BitBtn2Click builds the filter through filterExpression and turns
 * some failures into advice on what to type.
 */
#include "Unit4.h"

#include "catalogue/HighlightedGrid.h"
#include "catalogue/PriceSearch.h"
#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "data/TypedText.h"
#include "signin/Unit1.h"
#include "toolkit/Command.h"
#include "toolkit/DatasetLink.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ScrollBars.h"

#include <QStyle>

TForm4 *Form4 = nullptr;

TForm4::TForm4(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(507, 440);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    setCloseButton(SpeedButton1); // the window manager's close returns to the menu

    // The grid gets its dataset, columns and drawing hook before open() is called.
    ADOQuery1 = new Dataset(Schema::kAssortmentConnection, Schema::kPriceListQuery, this);
    DBGrid1->setDataset(ADOQuery1);
    DBGrid1->setColumns({
        {.field = Schema::kName,
         .width = 90,
         .alignment = Qt::AlignLeft | Qt::AlignVCenter,
         .titleAlignment = Qt::AlignCenter},
        {.field = Schema::kMaker, .width = 86, .alignment = Qt::AlignCenter, .titleAlignment = Qt::AlignCenter},
        {.field = Schema::kInStock, .width = 70, .alignment = Qt::AlignCenter, .titleAlignment = Qt::AlignCenter},
        {.field = Schema::kMadeOn, .width = 116, .alignment = Qt::AlignCenter, .titleAlignment = Qt::AlignCenter},
        {.field = Schema::kPrice, .width = 102, .alignment = Qt::AlignCenter, .titleAlignment = Qt::AlignCenter},
    });
    installHighlighting(DBGrid1, priceListHighlight(checkBoxSwitch(CbLine), checkBoxSwitch(CheckLarge)));
    ADOQuery1->open();

    // "Искать" is the default button: Enter in either text box searches.
    for (QPushButton *button : {BitBtn1, BitBtn2, BitBtn3})
        button->setAutoDefault(false);
    BitBtn4->setAutoDefault(false);
    BitBtn4->setDefault(true);
    setEnterButton(BitBtn4);
    // BitBtn4Click takes the field name from this box, so an entry is selected from the start.
    ComboBox1->setCurrentIndex(0);
    Label2->setBuddy(Edit1);
    Label3->setBuddy(Edit2);
    Label1->setBuddy(ComboBox1);

    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm4::SpeedButton1Click);
    connectCommand(BitBtn4, &QAbstractButton::clicked, this, &TForm4::BitBtn4Click);
    connectCommand(BitBtn1, &QAbstractButton::clicked, this, &TForm4::BitBtn1Click);
    connectCommand(BitBtn2, &QAbstractButton::clicked, this, &TForm4::BitBtn2Click);
    connectCommand(BitBtn3, &QAbstractButton::clicked, this, &TForm4::BitBtn3Click);
    runCommand([this] { FormCreate(); });
}

void TForm4::FormCreate()
{
    applyRoundedShape();
}

// At the first show, not at start-up: the style looks the icons up in the
// desktop's icon theme, which reads the theme's folders.
void TForm4::setButtonIcons()
{
    // FormShow runs at every show, but the icons are set only once.
    if (m_iconsSet)
        return;
    m_iconsSet = true;
    BitBtn4->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
}

void TForm4::FormShow()
{
    setButtonIcons();
    hideScrollBars(DBGrid1);
    // Re-read the table; a filter set earlier applies again. The grid catches
    // up once, not after the close and again after the open.
    const ControlsDisabled still(ADOQuery1);
    ADOQuery1->close();
    ADOQuery1->open();
}

void TForm4::BitBtn4Click()
{
    // The callback reads y through this and holds its own copy of the text. Ok in the message ends
    // the search; any other answer makes searchNext go on from the first record.
    y = ComboBox1->currentText();
    const QString text = Edit1->text();
    searchNext(*ADOQuery1, y, text, [this, text] {
        return Dialogs::information(searchEndText(*ADOQuery1, y, text)) == Dialogs::Button::Ok;
    });
}

void TForm4::BitBtn1Click()
{
    // From record 1 the next search looks from record 2 on, and comes to record 1 after wrapping
    // round.
    ADOQuery1->first();
    Edit1->clear();
}

void TForm4::BitBtn2Click()
{
    const ControlsDisabled still(ADOQuery1); // the grid follows the result only
    ADOQuery1->setFilter(QString());
    // An empty box means no filter, and filtering is switched off. BitBtn3Click relies on this
    // branch.
    if (Edit2->text().isEmpty()) {
        ADOQuery1->setFilter(QString());
        ADOQuery1->setFiltered(false);
        return;
    }
    // With no radio button checked this stays empty, and filterExpression then gives an empty
    // expression.
    QString field;
    if (RadioButton1->isChecked())
        field = Schema::kName;
    else if (RadioButton2->isChecked())
        field = Schema::kMaker;
    else if (RadioButton3->isChecked())
        field = Schema::kMadeOn;
    else if (RadioButton4->isChecked())
        field = Schema::kPrice;
    try {
        ADOQuery1->setFilter(filterExpression(field, Edit2->text()));
        ADOQuery1->setFiltered(true);
    } catch (const AppError &) {
        // The dataset has dropped the filter; say what to type in words.
        const int column = ADOQuery1->fieldIndex(field);
        // A column that is not found counts as text, which has no typing rule.
        const FieldType type = column >= 0 ? ADOQuery1->fieldType(column) : FieldType::Text;
        const QString caption = QString(field).replace(u'_', u' ');
        const QString rule = type == FieldType::Date                                  ? TypedText::dateRule(caption)
                             : type == FieldType::Float || type == FieldType::Integer ? TypedText::numberRule(caption)
                                                                                      : QString();
        // Only date and number columns have a rule to show. For the others the bare throw passes
        // on the original error with its own message.
        if (rule.isEmpty())
            throw;
        throw AppError(QStringLiteral("%1 Отбор по значению %2 не применён: показаны все товары.")
                           .arg(rule, Quote::guillemets(Edit2->text())));
    }
}

void TForm4::BitBtn3Click()
{
    // The box must be emptied first: BitBtn2Click reads it to decide that the filter goes.
    Edit2->clear();
    BitBtn2Click();
}

void TForm4::SpeedButton1Click()
{
    // Form1 is shown before this window closes, so one window stays visible; by default Qt quits
    // when the last one closes.
    Form1->show();
    close();
}
