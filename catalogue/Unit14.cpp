/*
 * Edits one product of Form5's dataset. FormShow remembers the row id and the loaded texts;
 * SpeedButton1Click compares the fields with those texts, converts what changed, finds the row
 * again by its id and writes it. Form5 and its dataset must exist before the dialog is shown,
 * since both steps use ADOQuery1 directly.
 */
#include "Unit14.h"

#include "catalogue/Unit5.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "data/TypedText.h"
#include "toolkit/Command.h"
#include "toolkit/Dialogs.h"
#include "toolkit/RadioPair.h"

TForm14 *Form14 = nullptr;

TForm14::TForm14(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Single, BorderIcons::None);
    setClientSize(288, 222);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(this);
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(sDateEdit1);
    Label4->setBuddy(Edit3);

    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm14::SpeedButton1Click);
    connectCommand(SpeedButton2, &QAbstractButton::clicked, this, &TForm14::SpeedButton2Click);
    setEscapeButton(SpeedButton2);
    setCloseButton(SpeedButton2);
    runCommand([this] { FormCreate(); });
}

void TForm14::FormCreate()
{
}

void TForm14::FormShow()
{
    Edit1->setFocus();
    Dataset *products = Form5->ADOQuery1;
    // Saving goes back to this id, because the dataset's current record may have moved by then.
    m_rowId = products->currentRowId();
    // This runs at every show, so the texts of the previous product are dropped before the new
    // ones are loaded.
    m_loaded.clear();
    m_loaded.load(Schema::kName, Edit1, products->fieldText(Schema::kName));
    m_loaded.load(Schema::kMaker, Edit2, products->fieldText(Schema::kMaker));
    m_loaded.load(Schema::kMadeOn, sDateEdit1, products->fieldText(Schema::kMadeOn));
    m_loaded.load(Schema::kPrice, Edit3, products->fieldText(Schema::kPrice));
    // Edit4 carries the stored stock text to the radio pair; saving reads the pair, not this box.
    Edit4->setText(products->fieldText(Schema::kInStock));
    loadRadioPair(RadioButton1, RadioButton2, Edit4->text());
    // A long maker reads from its start, not from its end where setText
    // leaves the cursor.
    Edit2->home(false);
    const QString cut = m_loaded.cutWarning({{Schema::kName, QStringLiteral("Наименование")},
                                             {Schema::kMaker, QStringLiteral("Изготовитель")},
                                             {Schema::kPrice, QStringLiteral("Цена")}});
    if (!cut.isEmpty())
        Dialogs::warning(cut);
}

void TForm14::SpeedButton1Click()
{
    Dataset *products = Form5->ADOQuery1;
    const QString stock = radioPairValue(RadioButton1, RadioButton2);
    const QList<std::pair<QString, QString>> typed{
        {Schema::kName, Edit1->text()},
        {Schema::kMaker, Edit2->text()},
        {Schema::kMadeOn, sDateEdit1->maskText()},
        {Schema::kInStock, stock},
        {Schema::kPrice, TypedText::pointAsComma(Edit3->text())},
    };
    // Only what the user changed is written; the rest stays as stored. The
    // stock always follows the radio pair, as the pair is all the dialog shows.
    QList<std::pair<QString, QString>> values;
    for (const auto &value : typed)
        if (value.first == Schema::kInStock || m_loaded.changed(value.first, value.second))
            values.append(value);
    // Every value goes through conversion before edit() is called, so an exception here leaves the
    // record untouched and the dialog open. The results are not kept: the texts themselves are
    // written below.
    for (const auto &[field, text] : values)
        TypedText::convert(*products, field, productCaption(field), text);
    // The row must be found before edit() starts. If it is gone, the dialog stays open with the
    // typed text.
    if (m_rowId < 0 || !products->locateRowId(m_rowId)) {
        Dialogs::warning(QStringLiteral("Этот товар уже удалён из базы. Изменения не сохранены."));
        return;
    }
    products->edit();
    for (const auto &[field, text] : values)
        products->setFieldText(field, text);
    products->postOrCancel();
    close();
}

void TForm14::SpeedButton2Click()
{
    close();
}
