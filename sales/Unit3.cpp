#include "Unit3.h"

#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm3 *Form3 = nullptr;

TForm3::TForm3(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(814, 405);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image2);
    ADOQuery1 = new Dataset(Schema::kAssortmentConnection, Schema::kSalesQuery, this);
    DBGrid1->setDataset(ADOQuery1);
    ADOQuery1->open();
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm3::SpeedButton1Click);
    runCommand([this] { FormCreate(); });
}

void TForm3::FormCreate()
{
    applyRoundedShape();
}

void TForm3::SpeedButton1Click()
{
    Form8->ADOQuery1->first();
    Form1->show();
    hide();
}
