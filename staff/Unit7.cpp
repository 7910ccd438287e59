/*
 * Adds a new employee from typed boxes. eventFilter() catches Enter in the three text boxes and
 * runs a command that moves the focus on or warns about an empty box. Button1Click() converts all
 * values first, then inserts, fills and posts a record in Form8's dataset, and at last clears
 * boxes and closes.
 */
#include "Unit7.h"

#include "data/Dataset.h"
#include "data/Schema.h"
#include "staff/Employee.h"
#include "staff/Unit8.h"
#include "toolkit/Command.h"
#include "toolkit/Dialogs.h"
#include "toolkit/RadioPair.h"

#include <QKeyEvent>

TForm7 *Form7 = nullptr;

namespace {
const QString kFillIn = QStringLiteral("Заполните поле!");
}

TForm7::TForm7(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Single, BorderIcons::MaximiseOnly);
    setClientSize(258, 209);
    setPlacement(Placement::DesktopCentre);
    // No default button: Enter means something only in the three text boxes.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    for (QWidget *box : {static_cast<QWidget *>(Edit1), static_cast<QWidget *>(Edit2), static_cast<QWidget *>(Edit3)})
        box->installEventFilter(this);
    connectCommand(Button1, &QAbstractButton::clicked, this, &TForm7::Button1Click);
    connectCommand(Button2, &QAbstractButton::clicked, this, &TForm7::Button2Click);
    setEscapeButton(Button2);
    setCloseButton(Button2);
    runCommand([this] { FormCreate(); });
}

void TForm7::FormCreate()
{
}

bool TForm7::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are
        // tested.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == Edit1)
                runCommand([this] { Edit1KeyPress(); });
            else if (watched == Edit2)
                runCommand([this] { Edit2KeyPress(); });
            else if (watched == Edit3)
                runCommand([this] { Edit3KeyPress(); });
            else
                return Form::eventFilter(watched, event);
            // Returning true ends the event here, so the box itself does not handle this Enter as
            // well.
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void TForm7::Edit1KeyPress()
{
    if (!Edit1->text().isEmpty())
        Edit2->setFocus();
    else
        Dialogs::warning(kFillIn);
}

void TForm7::Edit2KeyPress()
{
    if (!Edit2->text().isEmpty())
        sDateEdit1->setFocus();
    else
        Dialogs::warning(kFillIn);
}

void TForm7::Edit3KeyPress()
{
    // Tests the first-name box and goes back to the date box, as Enter in the
    // first-name box does.
    Edit2KeyPress();
}

Employee::Values TForm7::values() const
{
    // The order must match the members of Employee::Values: all five are QString, so two swapped
    // entries would still compile and land in the wrong columns.
    return {Edit1->text(), Edit2->text(), sDateEdit1->maskText(), radioPairValue(RadioButton1, RadioButton2),
            Edit3->text()};
}

void TForm7::Button1Click()
{
    Dataset *staff = Form8->ADOQuery1;
    // Taken once, so the texts that were checked are the ones written.
    const Employee::Values typed = values();
    // Everything is converted first: a bad date or salary starts no record.
    Employee::checkValues(*staff, typed);
    staff->insert();
    Employee::setValues(*staff, typed);
    staff->postOrCancel();
    // Reached only if nothing above threw, so a refused date or salary leaves the typed texts in
    // place to correct.
    Edit1->clear();
    Edit2->clear();
    sDateEdit1->clearDate();
    close();
}

void TForm7::Button2Click()
{
    // No record is started before Button1Click(), so there is nothing to undo in the dataset.
    close();
}
