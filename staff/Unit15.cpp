/*
 * Edits the employee who was current in Form8's dataset when the dialog was shown. FormShow()
 * remembers that row id and fills the boxes, and m_loaded keeps the loaded texts so that
 * SpeedButton1Click() can pick out the changed ones. Applying converts those first, then finds the
 * remembered row again, edits it and posts.
 */
#include "Unit15.h"

#include "data/Dataset.h"
#include "data/Schema.h"
#include "data/TypedText.h"
#include "staff/Employee.h"
#include "staff/Unit8.h"
#include "toolkit/Command.h"
#include "toolkit/Dialogs.h"
#include "toolkit/RadioPair.h"

TForm15 *Form15 = nullptr;

TForm15::TForm15(QWidget *parent) : Form(parent)
{
    setupUi(this);
    setFrame(Frame::Single, BorderIcons::None);
    setClientSize(288, 214);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(this);
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm15::SpeedButton1Click);
    connectCommand(SpeedButton2, &QAbstractButton::clicked, this, &TForm15::SpeedButton2Click);
    setEscapeButton(SpeedButton2);
    setCloseButton(SpeedButton2);
    runCommand([this] { FormCreate(); });
}

void TForm15::FormCreate()
{
}

void TForm15::FormShow()
{
    Edit1->setFocus();
    const Dataset *staff = Form8->ADOQuery1;
    // The dialog stays bound to this employee even if the grid moves on.
    m_rowId = Employee::hasCurrent(*staff) ? staff->currentRowId() : -1;
    // Cleared ahead of both branches, so nothing loaded for an earlier employee is left to compare
    // with.
    m_loaded.clear();
    if (m_rowId < 0) {
        Edit1->clear();
        Edit2->clear();
        sDateEdit1->clearDate();
        Edit3->clear();
        Edit4->clear();
        return;
    }
    m_loaded.load(Schema::kSurname, Edit1, staff->fieldText(Schema::kSurname));
    m_loaded.load(Schema::kFirstName, Edit2, staff->fieldText(Schema::kFirstName));
    const QString born = staff->fieldText(Schema::kBirthDate);
    if (born.isEmpty())
        sDateEdit1->clearDate();
    // values() reads maskText(), so an empty date is remembered as the blank mask, not as an empty
    // string. Otherwise an untouched empty date would count as changed and be converted and
    // written.
    m_loaded.load(Schema::kBirthDate, sDateEdit1, born.isEmpty() ? sDateEdit1->maskText() : born);
    m_loaded.load(Schema::kSalary, Edit3, staff->fieldText(Schema::kSalary));
    Edit4->setText(staff->fieldText(Schema::kSex));
    // Edit4 only carries the stored text to the radio pair; values() reads the pair and not Edit4.
    loadRadioPair(RadioButton1, RadioButton2, Edit4->text());
    const QString cut = m_loaded.cutWarning({{Schema::kSurname, QStringLiteral("Фамилия")},
                                             {Schema::kFirstName, QStringLiteral("Имя")},
                                             {Schema::kSalary, QStringLiteral("Зарплата")}});
    if (!cut.isEmpty())
        Dialogs::warning(cut);
}

Employee::Values TForm15::values() const
{
    return {Edit1->text(), Edit2->text(), sDateEdit1->maskText(), radioPairValue(RadioButton1, RadioButton2),
            Edit3->text()};
}

void TForm15::SpeedButton1Click()
{
    Dataset *staff = Form8->ADOQuery1;
    if (m_rowId < 0) {
        Dialogs::warning(Employee::kNoEmployee);
        return;
    }
    // Only what the user changed is written; the rest stays as stored. The sex
    // always follows the radio pair, as the pair is all the dialog shows.
    QList<std::pair<QString, QString>> changed;
    // The texts come through fields(), so changed() gets the salary with its full stop already
    // turned into a comma.
    for (const auto &value : Employee::fields(values()))
        if (value.first == Schema::kSex || m_loaded.changed(value.first, value.second))
            changed.append(value);
    // Everything is converted first: a bad date or salary starts no edit.
    for (const auto &[field, text] : changed)
        TypedText::convert(*staff, field, Employee::caption(field), text);
    // Must come before edit(), which works on the current row, and the grid may have moved since
    // the dialog was shown. If the row is gone, the dialog stays open with the typed texts.
    if (!staff->locateRowId(m_rowId)) {
        Dialogs::warning(kEmployeeGone);
        return;
    }
    staff->edit();
    for (const auto &[field, text] : changed)
        staff->setFieldText(field, text);
    staff->postOrCancel();
    close();
}

void TForm15::SpeedButton2Click()
{
    close();
}
