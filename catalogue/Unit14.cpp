#include "Unit14.h"

#include "catalogue/Unit5.h"
#include "data/Dataset.h"
#include "data/Schema.h"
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

void TForm14::FormCreate() {}

void TForm14::FormShow()
{
    Edit1->setFocus();
    Dataset *products = Form5->ADOQuery1;
    m_rowId = products->currentRowId();
    Edit1->setText(products->fieldText(Schema::kName));
    Edit2->setText(products->fieldText(Schema::kMaker));
    sDateEdit1->setMaskText(products->fieldText(Schema::kMadeOn));
    Edit3->setText(products->fieldText(Schema::kPrice));
    Edit4->setText(products->fieldText(Schema::kInStock));
    loadRadioPair(RadioButton1, RadioButton2, Edit4->text());
    // A long maker reads from its start, not from its end where setText
    // leaves the cursor.
    Edit2->home(false);
}

void TForm14::SpeedButton1Click()
{
    Dataset *products = Form5->ADOQuery1;
    const QString stock = radioPairValue(RadioButton1, RadioButton2);
    const QList<std::pair<QString, QString>> values{
        {Schema::kName, Edit1->text()},
        {Schema::kMaker, Edit2->text()},
        {Schema::kMadeOn, sDateEdit1->maskText()},
        {Schema::kInStock, stock},
        {Schema::kPrice, Edit3->text()},
    };
    for (const auto &[field, text] : values)
        products->convertText(field, text);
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
