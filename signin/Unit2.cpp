#include "Unit2.h"

#include "app/Shell.h"
#include "app/Windows.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "toolkit/Command.h"
#include "toolkit/Dialogs.h"

TForm2 *Form2 = nullptr;

namespace {
const QString kAdministrators[] = {QStringLiteral("Ravozad Dozov"), QStringLiteral("Dadad Dava")};
}

TForm2::TForm2(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Single, BorderIcons::MaximiseOnly);
    setClientSize(224, 132);
    setPlacement(Placement::DesktopCentre);
    sLabelFX1->setBuddy(ComboBox1);
    sLabelFX2->setBuddy(Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, ComboBox1);
    Edit2->setFocus();

    ADOQuery1 = new Dataset(Schema::kStaffConnection, QString(), this);
    connectCommand(Button2, &QAbstractButton::clicked, this, &TForm2::Button2Click);
}

void TForm2::Button2Click()
{
    Shell::exitSequence();
}

qint64 TForm2::currentEmployeeKey() const
{
    const QVariant key = ComboBox1->currentData();
    return key.isValid() ? key.toLongLong() : -1;
}

bool TForm2::AdministratorGate() const
{
    const QString name = ComboBox1->currentText();
    for (const QString &administrator : kAdministrators)
        if (name == administrator)
            return true;
    Dialogs::warning(QStringLiteral("Доступ в этот раздел имеет только Администратор!"));
    return false;
}

void TForm2::formCloseRequested()
{
    // The login window is the main window: closing it ends the application.
    runCommand([] { Shell::exitSequence(); });
}
