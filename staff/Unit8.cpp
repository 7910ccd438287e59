#include "Unit8.h"

#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm8 *Form8 = nullptr;

TForm8::TForm8(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(716, 397);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    ADOQuery1 = new Dataset(Schema::kStaffConnection, Schema::kStaffQuery, this);
    DBGrid1->setDataset(ADOQuery1);
    ADOQuery1->open();
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm8::SpeedButton1Click);
    connectCommand(DBGrid1, &DBGrid::dblClick, this, &TForm8::DBGrid1DblClick);
    runCommand([this] { FormCreate(); });
}

void TForm8::FormCreate()
{
    applyRoundedShape();
}

void TForm8::SpeedButton1Click()
{
    ADOQuery1->first();
    close();
    Form1->show();
}

void TForm8::DBGrid1DblClick()
{
    Form15->show();
    Form15->raise();
}
