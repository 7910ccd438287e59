/*
 * Shows four recipes, each as an ingredients memo and a method memo, on panels that buttons show
 * and hide. The constructor fills all the memos once; after that a click only changes a panel's
 * hidden state.
 */
#include "Unit6.h"

#include "recipes/RecipeTexts.h"
#include "signin/Unit1.h"
#include "toolkit/Command.h"

#include <QTextOption>

TForm6 *Form6 = nullptr;

namespace {

// isHidden, not isVisible: the panel's own state counts, also while the
// window itself is hidden.
void toggle(QWidget *panel)
{
    // Other panels are left as they are, so several can be open at once.
    panel->setHidden(!panel->isHidden());
}

void fill(QPlainTextEdit *memo, const QStringList &lines, bool centred)
{
    // The current option is read, changed and set back, so the memo's other text settings, such as
    // wrapping, survive.
    if (centred) {
        QTextOption option = memo->document()->defaultTextOption();
        option.setAlignment(Qt::AlignHCenter);
        memo->document()->setDefaultTextOption(option);
    }
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

} // namespace

TForm6::TForm6(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(740, 417);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    setCloseButton(exit); // the window manager's close returns to the menu

    using RecipeTexts::Recipe;
    fill(Memo1, RecipeTexts::ingredients(Recipe::Cake), true);
    fill(Memo2, RecipeTexts::method(Recipe::Cake), false);
    fill(Memo3, RecipeTexts::ingredients(Recipe::Buns), true);
    fill(Memo4, RecipeTexts::method(Recipe::Buns), false);
    fill(Memo5, RecipeTexts::ingredients(Recipe::RaisinBiscuits), true);
    fill(Memo6, RecipeTexts::method(Recipe::RaisinBiscuits), false);
    fill(Memo7, RecipeTexts::ingredients(Recipe::JamBiscuits), true);
    fill(Memo8, RecipeTexts::method(Recipe::JamBiscuits), false);
    // The panels share one rectangle; the later one covers the earlier.
    sPanel1->raise();
    // The order of these calls decides what is seen: with panels 1 and 4 both open, panel 4 is on
    // top, and toggling panel 1 changes nothing visible until panel 4 is hidden.
    sPanel2->raise();
    sPanel3->raise();
    sPanel4->raise();

    connectCommand(exit, &QAbstractButton::clicked, this, &TForm6::exitClick);
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm6::SpeedButton1Click);
    connectCommand(SpeedButton2, &QAbstractButton::clicked, this, &TForm6::SpeedButton2Click);
    connectCommand(SpeedButton3, &QAbstractButton::clicked, this, &TForm6::SpeedButton3Click);
    connectCommand(SpeedButton4, &QAbstractButton::clicked, this, &TForm6::SpeedButton4Click);
    runCommand([this] { FormCreate(); });
}

void TForm6::FormCreate()
{
    applyRoundedShape();
}

void TForm6::exitClick()
{
    close();
    // Form1 is used without a check, so it must exist before this window is left.
    Form1->show();
}

void TForm6::SpeedButton1Click()
{
    // Buttons and panels are paired crosswise: buttons 1 and 2 toggle panels 2 and 1, buttons 3
    // and 4 toggle panels 4 and 3.
    toggle(sPanel2);
}

void TForm6::SpeedButton2Click()
{
    toggle(sPanel1);
}

void TForm6::SpeedButton3Click()
{
    toggle(sPanel4);
}

void TForm6::SpeedButton4Click()
{
    toggle(sPanel3);
}
