#include "Unit6.h"

#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm6 *Form6 = nullptr;

TForm6::TForm6(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(740, 417);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    connectCommand(exit, &QAbstractButton::clicked, this, &TForm6::exitClick);
    runCommand([this] { FormCreate(); });
}

void TForm6::FormCreate()
{
    applyRoundedShape();
}

void TForm6::exitClick()
{
    close();
    Form1->show();
}
