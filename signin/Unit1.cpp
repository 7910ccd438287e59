#include "Unit1.h"

#include "app/Windows.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm1 *Form1 = nullptr;

TForm1::TForm1(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(789, 451);
    setPlacement(Placement::ScreenCentre);
    addDragHandle(Image1);

    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm1::SpeedButton1Click);
    connectCommand(SpeedButton2, &QAbstractButton::clicked, this, &TForm1::SpeedButton2Click);
    connectCommand(SpeedButton3, &QAbstractButton::clicked, this, &TForm1::SpeedButton3Click);
    connectCommand(SpeedButton4, &QAbstractButton::clicked, this, &TForm1::SpeedButton4Click);
    connectCommand(SpeedButton5, &QAbstractButton::clicked, this, &TForm1::SpeedButton5Click);
    connectCommand(SpeedButton6, &QAbstractButton::clicked, this, &TForm1::SpeedButton6Click);
    connectCommand(exit, &QAbstractButton::clicked, this, &TForm1::exitClick);
    runCommand([this] { FormCreate(); });
}

void TForm1::FormCreate()
{
    applyRoundedShape();
}

void TForm1::SpeedButton1Click()
{
    hideScrollBars(Form3->DBGrid1);
    Form3->show();
    hide();
}

void TForm1::SpeedButton2Click()
{
    Form4->show();
    hide();
}

void TForm1::SpeedButton3Click()
{
    if (!Form2->AdministratorGate())
        return;
    Form8->show();
    hide();
}

void TForm1::SpeedButton4Click()
{
    Form13->show();
    hide();
}

void TForm1::SpeedButton5Click()
{
    Form6->show();
    hide();
}

void TForm1::SpeedButton6Click()
{
    if (!Form2->AdministratorGate())
        return;
    Form5->show();
    hide();
}

void TForm1::exitClick()
{
    Form16->exec();
}
