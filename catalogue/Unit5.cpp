#include "Unit5.h"

#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm5 *Form5 = nullptr;

TForm5::TForm5(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(545, 469);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    ADOQuery1 = new Dataset(Schema::kAssortmentConnection, Schema::kProductsQuery, this);
    DBGrid1->setDataset(ADOQuery1);
    ADOQuery1->open();
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm5::SpeedButton1Click);
    connectCommand(DBGrid1, &DBGrid::dblClick, this, &TForm5::DBGrid1DblClick);
    runCommand([this] { FormCreate(); });
}

void TForm5::FormCreate()
{
    applyRoundedShape();
    hideScrollBars(DBGrid1);
}

void TForm5::SpeedButton1Click()
{
    close();
    Form1->show();
}

void TForm5::DBGrid1DblClick()
{
    Form14->show();
    Form14->raise();
}
