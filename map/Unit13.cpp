#include "Unit13.h"

#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm13 *Form13 = nullptr;

TForm13::TForm13(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(760, 467);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm13::SpeedButton1Click);
    runCommand([this] { FormCreate(); });
}

void TForm13::FormCreate()
{
    applyRoundedShape();
}

void TForm13::SpeedButton1Click()
{
    close();
    Form1->show();
}
