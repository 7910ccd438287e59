#include "Unit14.h"

#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm14 *Form14 = nullptr;

TForm14::TForm14(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Single, BorderIcons::None);
    setClientSize(288, 222);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(this);
    runCommand([this] { FormCreate(); });
}

void TForm14::FormCreate()
{
}
