#include "Unit16.h"

#include "signin/ExitSequence.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"
#include "toolkit/Command.h"

TForm16 *Form16 = nullptr;

TForm16::TForm16(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Single, BorderIcons::None);
    setClientSize(322, 109);
    setPlacement(Placement::DesktopCentre);
    setEscapeRejects(true);
    sBitBtn1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sBitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    sBitBtn1->setDefault(true);
    setTabOrder(sBitBtn1, sBitBtn2);
    sBitBtn1->setFocus();

    connectCommand(sBitBtn1, &QAbstractButton::clicked, this, &TForm16::sBitBtn1Click);
    connectCommand(sBitBtn2, &QAbstractButton::clicked, this, &TForm16::sBitBtn2Click);
    setCloseButton(sBitBtn2); // its cancel button, as Escape
}

void TForm16::sBitBtn1Click()
{
    Form2->Edit2->clear();
    Form2->ComboBox1->clear();
    Form2->ComboBox2->clear();
    Form2->show();
    Form2->repaint();
    Form2->ComboBox1->repaint();
    Form2->Button1->repaint();
    Form2->Button2->repaint();
    Form1->hide();
    done(mrRetry);
}

void TForm16::sBitBtn2Click()
{
    done(QDialog::Rejected);
    sayLeavingNotice();
    exitSequence();
}

void TForm16::reject()
{
    runCommand([this] { sBitBtn2Click(); });
}
