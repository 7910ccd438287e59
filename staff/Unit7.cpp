#include "Unit7.h"

#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/ScrollBars.h"

TForm7 *Form7 = nullptr;

TForm7::TForm7(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Single, BorderIcons::MaximiseOnly);
    setClientSize(258, 209);
    setPlacement(Placement::DesktopCentre);
    runCommand([this] { FormCreate(); });
}

void TForm7::FormCreate()
{
}
