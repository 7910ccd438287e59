#include "Unit4.h"

#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm4 *Form4 = nullptr;

TForm4::TForm4(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(507, 440);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    ADOQuery1 = new Dataset(Schema::kAssortmentConnection, Schema::kPriceListQuery, this);
    DBGrid1->setDataset(ADOQuery1);
    ADOQuery1->open();
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm4::SpeedButton1Click);
    runCommand([this] { FormCreate(); });
}

void TForm4::FormCreate()
{
    applyRoundedShape();
}

void TForm4::SpeedButton1Click()
{
    Form1->show();
    close();
}
