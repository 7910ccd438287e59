#include "Unit8.h"

#include "catalogue/HighlightedGrid.h"
#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "signin/Unit1.h"
#include "staff/Employee.h"
#include "staff/Unit15.h"
#include "staff/Unit7.h"
#include "toolkit/Command.h"
#include "toolkit/DatasetLink.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ScrollBars.h"

#include <QEvent>
#include <QGuiApplication>

TForm8 *Form8 = nullptr;

TForm8::TForm8(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Borderless);
    setClientSize(716, 397);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(Image1);
    setCloseButton(SpeedButton1); // the window manager's close returns to the menu

    const Qt::Alignment centre = Qt::AlignHCenter | Qt::AlignVCenter;
    auto column = [centre](const QString &field, int width) {
        DBGridColumn c;
        c.field = field;
        c.width = width;
        c.alignment = centre;
        c.titleAlignment = centre;
        c.boldTitle = true;
        return c;
    };
    DBGrid1->setColumns({column(Schema::kSurname, 94), column(Schema::kFirstName, 105), column(Schema::kBirthDate, 120),
                         column(Schema::kSex, 54), column(Schema::kSalary, 95)});
    m_highlight = staffHighlight(checkBoxSwitch(CbLine), checkBoxSwitch(CheckLarge));
    DBGrid1->setDrawColumnCell(
        [this](const DrawCellInfo &cell, DrawSurface &surface) { DBGrid1DrawColumnCell(cell, surface); });

    ADOQuery1 = new Dataset(Schema::kStaffConnection, Schema::kStaffQuery, this);
    DBGrid1->setDataset(ADOQuery1);
    DBImage1->setField(Schema::kPhoto);
    DBImage1->setDataset(ADOQuery1);
    ADOQuery1->open();

    Edit1->installEventFilter(this);
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm8::SpeedButton1Click);
    connectCommand(DBGrid1, &DBGrid::dblClick, this, &TForm8::DBGrid1DblClick);
    connectCommand(Button1, &QAbstractButton::clicked, this, &TForm8::Button1Click);
    connectCommand(Button2, &QAbstractButton::clicked, this, &TForm8::Button2Click);
    connectCommand(Button3, &QAbstractButton::clicked, this, &TForm8::Button3Click);
    connectCommand(Button4, &QAbstractButton::clicked, this, &TForm8::Button4Click);
    connectCommand(Button5, &QAbstractButton::clicked, this, &TForm8::Button5Click);
    runCommand([this] { FormCreate(); });
}

void TForm8::FormCreate()
{
    applyRoundedShape();
}

void TForm8::FormShow()
{
    hideScrollBars(DBGrid1);
    // Reading afresh keeps a surname filter in force.
    const ControlsDisabled still(ADOQuery1);
    ADOQuery1->reload();
}

bool TForm8::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1 && event->type() == QEvent::MouseButtonDblClick) {
        runCommand([this] { Edit1DblClick(); });
        return true;
    }
    return Form::eventFilter(watched, event);
}

void TForm8::SpeedButton1Click()
{
    ADOQuery1->first();
    close();
    Form1->show();
}

void TForm8::DBGrid1DblClick()
{
    Form15->show();
    Form15->raise();
}

void TForm8::DBGrid1DrawColumnCell(const DrawCellInfo &cell, DrawSurface &surface)
{
    highlightCell(m_highlight, cell, surface, QGuiApplication::palette());
}

void TForm8::Button1Click()
{
    const ControlsDisabled still(ADOQuery1); // the grid and photo follow the result only
    if (!Edit1->text().isEmpty()) {
        // The surname goes in as a quoted literal, so a quote in it can never
        // change the expression.
        ADOQuery1->setFilter(Schema::kSurname + QStringLiteral("=") + Dataset::quoteLiteral(Edit1->text()));
        ADOQuery1->setFiltered(true);
    } else {
        ADOQuery1->setFiltered(false);
        ADOQuery1->setFilter(QString());
    }
}

void TForm8::Edit1DblClick()
{
    Edit1->clear();
    Button1Click();
}

void TForm8::Button2Click()
{
    Form7->show();
    Form7->raise();
}

void TForm8::Button3Click()
{
    // The question names the employee the grid is on, the one who would go.
    if (!Employee::hasCurrent(*ADOQuery1)) {
        Dialogs::warning(Employee::kNoEmployee);
        return;
    }
    const QString name =
        QString(ADOQuery1->fieldText(Schema::kSurname) + QLatin1Char(' ') + ADOQuery1->fieldText(Schema::kFirstName))
            .trimmed();
    if (Dialogs::confirm(QStringLiteral("Уволить сотрудника %1?").arg(Quote::guillemets(name))) == Dialogs::Button::Yes)
        ADOQuery1->remove();
}

void TForm8::Button4Click()
{
    // Without a current employee the data layer's edit would start a new,
    // nameless record instead.
    if (!Employee::hasCurrent(*ADOQuery1)) {
        Dialogs::warning(Employee::kNoEmployee);
        return;
    }
    const QString path = Dialogs::openPicture(kPhotoFilter);
    if (path.isEmpty())
        return;
    QByteArray photo;
    try {
        photo = Employee::readPhoto(path);
    } catch (const AppError &refused) {
        Dialogs::warning(refused.message());
        return;
    }
    ADOQuery1->edit();
    ADOQuery1->setFieldValue(Schema::kPhoto, photo);
    ADOQuery1->postOrCancel();
}

void TForm8::Button5Click()
{
    if (!Employee::hasCurrent(*ADOQuery1)) {
        Dialogs::warning(Employee::kNoEmployee);
        return;
    }
    ADOQuery1->edit();
    ADOQuery1->clearField(Schema::kPhoto);
    ADOQuery1->postOrCancel();
}
