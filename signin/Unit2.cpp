#include "Unit2.h"

#include "data/AppError.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "signin/ExitSequence.h"
#include "signin/Unit1.h"
#include "signin/base/LoginCheck.h"
#include "signin/base/PasswordHash.h"
#include "staff/Unit8.h"
#include "toolkit/Command.h"
#include "toolkit/DatasetLink.h"
#include "toolkit/Dialogs.h"

#include <QScopeGuard>
#include <QStandardItemModel>

TForm2 *Form2 = nullptr;

namespace {
// Only the selected employee's own record is used, picked out by its key.
const QString kLookupSql = QStringLiteral("SELECT Пароль, № FROM Sotr WHERE Фамилия = :surname");
} // namespace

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
    // Nothing typed here may leave the field: no undo history, no copy.
    Edit2->setContextMenuPolicy(Qt::NoContextMenu);
    // Enter is taken by the password field alone; elsewhere it does nothing.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    ADOQuery1 = new Dataset(Schema::kStaffConnection, QString(), this);
    connectCommand(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm2::ComboBox1Change);
    connectCommand(Button1, &QAbstractButton::clicked, this, &TForm2::Button1Click);
    connectCommand(Edit2, &QLineEdit::returnPressed, this, &TForm2::Button1Click);
    connectCommand(Button2, &QAbstractButton::clicked, this, &TForm2::Button2Click);
}

void TForm2::FormShow()
{
    Dataset *staff = Form8->ADOQuery1;
    // The staff grid and its photo catch up once, on the record the walk ends on.
    const ControlsDisabled still(staff);
    // The staff window's surname search is its own: the login list names
    // everyone, and the search is in force again when the walk is done.
    const bool searched = staff->filtered();
    if (searched)
        staff->setFiltered(false);
    const auto research = qScopeGuard([staff, searched] {
        if (searched)
            staff->setFiltered(true);
    });
    staff->first();
    const int keyColumn = staff->fieldIndex(Schema::kKey);
    if (keyColumn < 0)
        throw AppError(QStringLiteral("В таблице сотрудников нет столбца «№»."));

    // Built aside and appended in one step each: a combo box growing one item
    // at a time relayouts and signals for every item.
    QList<QStandardItem *> names;
    QList<QStandardItem *> surnames;
    const auto release = qScopeGuard([&] {
        qDeleteAll(names);
        qDeleteAll(surnames);
    });
    names.reserve(staff->recordCount());
    surnames.reserve(staff->recordCount());
    while (!staff->eof()) {
        const QString surname = staff->fieldText(Schema::kSurnamePosition);
        auto *name = new QStandardItem(surname + QLatin1Char(' ') + staff->fieldText(Schema::kFirstNamePosition));
        name->setData(staff->fieldValue(keyColumn), Qt::UserRole);
        names.append(name);
        surnames.append(new QStandardItem(surname));
        staff->next();
    }

    const auto append = [](QComboBox *box, QList<QStandardItem *> &items) {
        if (items.isEmpty())
            return;
        auto *model = qobject_cast<QStandardItemModel *>(box->model());
        Q_ASSERT(model);
        const QSignalBlocker blocker(box); // the selection is made below, once
        model->invisibleRootItem()->appendRows(items);
        items.clear();
    };
    append(ComboBox1, names);
    append(ComboBox2, surnames);

    ComboBox1->repaint();
    ComboBox2->repaint();
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    ComboBox2->setCurrentIndex(ComboBox2->count() > 0 ? 0 : -1);
    // The name is picked from the list; what the user types first is the
    // password, with or without a window manager to hand out the focus.
    Edit2->setFocus();
    activateWindow();
}

void TForm2::ComboBox1Change()
{
    ComboBox2->setCurrentIndex(ComboBox1->currentIndex());
}

void TForm2::Button1Click()
{
    using LoginCheck::Result;
    QString typed = Edit2->text();
    const auto forget = qScopeGuard([&] { PasswordHash::wipe(typed); });

    Result result = LoginCheck::checkInput(ComboBox1->currentText(), typed);
    if (result == Result::Accepted) {
        ADOQuery1->clearSql();
        ADOQuery1->addSql(kLookupSql);
        ADOQuery1->setParameter(QStringLiteral("surname"), ComboBox2->currentText());
        ADOQuery1->open();

        QList<LoginCheck::Candidate> candidates;
        const int passwordColumn = ADOQuery1->fieldIndex(Schema::kPassword);
        const int keyColumn = ADOQuery1->fieldIndex(Schema::kKey);
        for (int row = 0, n = ADOQuery1->recordCount(); row < n; ++row) {
            const QVariant key = ADOQuery1->value(row, keyColumn);
            candidates.append({key.isNull() ? -1 : key.toLongLong(), ADOQuery1->value(row, passwordColumn)});
        }
        result = LoginCheck::checkPassword(candidates, currentEmployeeKey(), typed);
    }
    if (result != Result::Accepted) {
        Dialogs::error(LoginCheck::message(result));
        return;
    }
    Edit2->clear();
    hide();
    Form1->show();
}

void TForm2::Button2Click()
{
    sayLeavingNotice();
    exitSequence();
}

qint64 TForm2::currentEmployeeKey() const
{
    const QVariant key = ComboBox1->currentData();
    return key.isValid() && !key.isNull() ? key.toLongLong() : -1;
}

bool TForm2::AdministratorGate() const
{
    if (LoginCheck::isAdministrator(ComboBox1->currentText()))
        return true;
    Dialogs::warning(QStringLiteral("Доступ в этот раздел имеет только Администратор!"));
    return false;
}

void TForm2::formCloseRequested()
{
    // The login window is the main window: closing it ends the application.
    runCommand([] {
        sayLeavingNotice();
        exitSequence();
    });
}
