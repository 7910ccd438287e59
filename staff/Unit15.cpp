#include "Unit15.h"

#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm15 *Form15 = nullptr;

TForm15::TForm15(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Single, BorderIcons::None);
    setClientSize(288, 214);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(this);
    runCommand([this] { FormCreate(); });
}

void TForm15::FormCreate()
{
}
