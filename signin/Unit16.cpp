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
    setEscapeRejects(true);
    sBitBtn1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sBitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // The buttons keep their places but are never narrower than their
    // picture and text in the font at hand: the stand-in for Tahoma runs
    // wider, and a narrower button cut «Выйти из программы» and pushed its
    // picture over the button's edge. The window grows with them.
    const QRect first = sBitBtn1->geometry();
    const QRect second = sBitBtn2->geometry();
    const int gap = second.left() - first.right() - 1;
    const int margin = 322 - second.right() - 1;
    sBitBtn1->resize(qMax(first.width(), sBitBtn1->sizeHint().width()), first.height());
    sBitBtn2->setGeometry(sBitBtn1->geometry().right() + 1 + gap, second.top(),
                          qMax(second.width(), sBitBtn2->sizeHint().width()), second.height());
    const int width = qMax(322, sBitBtn2->geometry().right() + 1 + margin);
    Image1->resize(Image1->width() + width - 322, Image1->height());
    setClientSize(width, 109);
    setPlacement(Placement::DesktopCentre);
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
