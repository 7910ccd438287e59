#include "Unit2.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Schema.h"
#include "signin/ExitSequence.h"
#include "signin/Unit1.h"
#include "signin/base/Administrators.h"
#include "signin/base/LoginCheck.h"
#include "signin/base/PasswordHash.h"
#include "staff/Unit8.h"
#include "toolkit/Command.h"
#include "toolkit/DatasetLink.h"
#include "toolkit/Dialogs.h"

#include <QAbstractListModel>
#include <QScopeGuard>

TForm2 *Form2 = nullptr;

namespace {
// Only the selected employee's own record is read, by its key.
const QString kLookupSql = QStringLiteral("SELECT Пароль, № FROM Sotr WHERE № = :key");
} // namespace

// The items of one of the two lists. What the staff records gave is kept
// aside (implicitly shared), so that the list emptied by a switch of user is
// filled again in one step while the records are the same, instead of being
// built anew from ten thousand records each time. Items added, changed or
// removed one by one work as on any combo box and touch only the shown copy.
class LoginListModel final : public QAbstractListModel
{
public:
    struct Entry
    {
        QString text;
        QVariant key;
    };

    explicit LoginListModel(QObject *parent) : QAbstractListModel(parent) {}

    // Appends entries to what is shown and keeps them as the list built last.
    void appendBuilt(QList<Entry> entries)
    {
        m_built = std::move(entries);
        appendKept();
    }
    // Appends the list built last.
    void appendKept()
    {
        if (m_built.isEmpty())
            return;
        if (m_rows.isEmpty()) {
            beginResetModel();
            m_rows = m_built; // shared, not copied
            endResetModel();
            return;
        }
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + m_built.size()) - 1);
        m_rows += m_built;
        endInsertRows();
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Entry &entry = m_rows[index.row()];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return entry.text;
        if (role == Qt::UserRole)
            return entry.key;
        return {};
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return false;
        Entry &entry = m_rows[index.row()];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            entry.text = value.toString();
        else if (role == Qt::UserRole)
            entry.key = value;
        else
            return false;
        Q_EMIT dataChanged(index, index, {role});
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

    bool insertRows(int row, int count, const QModelIndex &parent) override
    {
        if (parent.isValid() || row < 0 || row > m_rows.size() || count < 1)
            return false;
        beginInsertRows({}, row, row + count - 1);
        m_rows.insert(row, count, Entry());
        endInsertRows();
        return true;
    }

    bool removeRows(int row, int count, const QModelIndex &parent) override
    {
        if (parent.isValid() || row < 0 || count < 1 || row + count > m_rows.size())
            return false;
        beginRemoveRows({}, row, row + count - 1);
        if (count == m_rows.size())
            m_rows = QList<Entry>(); // the kept list stays as it is
        else
            m_rows.remove(row, count);
        endRemoveRows();
        return true;
    }

private:
    QList<Entry> m_rows;
    QList<Entry> m_built;
};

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

    m_names = new LoginListModel(this);
    m_surnames = new LoginListModel(this);
    ComboBox1->setModel(m_names);
    ComboBox2->setModel(m_surnames);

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

    // The records are what the list was last built from: the walk only needs
    // to end where it always did, and the built list is taken again.
    const bool same = m_builtFrom == staff && m_builtRevision == staff->revision() && m_built;
    {
        const QSignalBlocker names(ComboBox1); // the selection is made below, once
        const QSignalBlocker surnames(ComboBox2);
        if (same) {
            if (!staff->eof())
                staff->last(); // where the walk ends, past the last record
            m_names->appendKept();
            m_surnames->appendKept();
        } else {
            QList<LoginListModel::Entry> names;
            QList<LoginListModel::Entry> surnames;
            names.reserve(staff->recordCount());
            surnames.reserve(staff->recordCount());
            while (!staff->eof()) {
                const QString surname = staff->fieldText(Schema::kSurnamePosition);
                names.append({LoginCheck::shownName(surname, staff->fieldText(Schema::kFirstNamePosition)),
                              staff->fieldValue(keyColumn)});
                surnames.append({surname, {}});
                staff->next();
            }
            m_names->appendBuilt(std::move(names));
            m_surnames->appendBuilt(std::move(surnames));
            m_builtFrom = staff;
            m_builtRevision = staff->revision();
            m_built = true;
        }
    }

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
        ADOQuery1->setParameter(QStringLiteral("key"), currentEmployeeKey());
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

bool TForm2::isAdministrator() const
{
    // Read at every gate: another counter may have granted or revoked since.
    Connection staff(Schema::kStaffConnection);
    return LoginCheck::isAdministrator(ComboBox1->currentText(), currentEmployeeKey(), Administrators::keys(staff));
}

bool TForm2::AdministratorGate() const
{
    if (isAdministrator())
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
