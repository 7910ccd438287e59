/*
 * Runs the staff window: a grid and a photo box over one dataset, ADOQuery1, with commands to
 * search by surname, open the add and edit dialogs, remove an employee, and change photo, password
 * or administrator rights. The buttons that change the current employee test
 * Employee::hasCurrent() first; field changes then go through edit, set and post. m_administrators
 * holds the administrators' keys as last read: readAdministrators() refills it, and
 * showAdministrator() sets Button7's text from it and the current row.
 */
#include "Unit8.h"

#include "catalogue/HighlightedGrid.h"
#include "data/AppError.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Quote.h"
#include "data/Schema.h"
#include "signin/Unit1.h"
#include "signin/base/Administrators.h"
#include "signin/base/LoginCheck.h"
#include "signin/base/PasswordHash.h"
#include "staff/Employee.h"
#include "staff/Unit15.h"
#include "staff/Unit7.h"
#include "toolkit/Command.h"
#include "toolkit/DatasetLink.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ScrollBars.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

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
    // The two check boxes are handed over as switches here; DBGrid1DrawColumnCell() then uses this
    // one object for each cell it draws.
    m_highlight = staffHighlight(checkBoxSwitch(CbLine), checkBoxSwitch(CheckLarge));
    DBGrid1->setDrawColumnCell(
        [this](const DrawCellInfo &cell, DrawSurface &surface) { DBGrid1DrawColumnCell(cell, surface); });

    ADOQuery1 = new Dataset(Schema::kStaffConnection, Schema::kStaffQuery, this);
    DBGrid1->setDataset(ADOQuery1);
    DBImage1->setField(Schema::kPhoto);
    DBImage1->setDataset(ADOQuery1);
    ADOQuery1->open();

    Edit1->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    connectCommand(SpeedButton1, &QAbstractButton::clicked, this, &TForm8::SpeedButton1Click);
    connectCommand(DBGrid1, &DBGrid::dblClick, this, &TForm8::DBGrid1DblClick);
    connectCommand(Button1, &QAbstractButton::clicked, this, &TForm8::Button1Click);
    connectCommand(Button2, &QAbstractButton::clicked, this, &TForm8::Button2Click);
    connectCommand(Button3, &QAbstractButton::clicked, this, &TForm8::Button3Click);
    connectCommand(Button4, &QAbstractButton::clicked, this, &TForm8::Button4Click);
    connectCommand(Button5, &QAbstractButton::clicked, this, &TForm8::Button5Click);
    connectCommand(Button6, &QAbstractButton::clicked, this, &TForm8::Button6Click);
    connectCommand(Button7, &QAbstractButton::clicked, this, &TForm8::Button7Click);
    // Connected after open(), so signals sent while the dataset opens are not seen here. The first
    // caption comes from FormShow() through readAdministrators().
    connect(ADOQuery1, &Dataset::currentChanged, this, [this] { showAdministrator(); });
    connect(ADOQuery1, &Dataset::rowsReset, this, [this] { showAdministrator(); });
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
    // Runs after reload(), because the caption it sets depends on the row that is current by then.
    readAdministrators();
}

void TForm8::readAdministrators()
{
    Connection staff(Schema::kStaffConnection);
    m_administrators = Administrators::keys(staff);
    // The list can change while the grid stays on the same row, and then no dataset signal would
    // refresh the button.
    showAdministrator();
}

void TForm8::showAdministrator()
{
    const QVariant key = Employee::hasCurrent(*ADOQuery1) ? ADOQuery1->fieldValue(Schema::kKey) : QVariant();
    // The null test comes before the conversion, since toLongLong() turns a null into 0 and the
    // lookup would then be for key 0. With no current employee the variant is invalid and the
    // button offers to grant.
    const bool listed = key.isValid() && !key.isNull() && m_administrators.contains(key.toLongLong());
    Button7->setText(listed ? kRevokeText : kGrantText);
}

QString TForm8::currentName() const
{
    // Trimming drops the joining blank when one part is empty: no surname and the name Анна give
    // just Анна.
    return QString(ADOQuery1->fieldText(Schema::kSurname) + QLatin1Char(' ') + ADOQuery1->fieldText(Schema::kFirstName))
        .trimmed();
}

// Tells the user and returns true when the current employee is the only one listed. Both ways of
// removing from this window, Button3Click() and Ctrl+Delete in the grid, ask here first, and any
// further way must do so too.
bool TForm8::refusedAsLastAdministrator()
{
    // The last administrator cannot go: nobody would be left to open this window.
    readAdministrators();
    if (!Employee::hasCurrent(*ADOQuery1))
        return false;
    const qint64 key = ADOQuery1->fieldValue(Schema::kKey).toLongLong();
    // The size is tested first, so first() is not called on an empty list. With keys {7} only
    // employee 7 is refused; with {7, 9}, or with no keys at all, nobody is.
    if (m_administrators.size() != 1 || m_administrators.first() != key)
        return false;
    Dialogs::warning(QStringLiteral("%1 — последний администратор: уволить его нельзя, иначе раздел «Персонал» "
                                    "станет некому открыть. Сначала назначьте администратором другого сотрудника.")
                         .arg(Quote::guillemets(currentName())));
    return true;
}

bool TForm8::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's own Ctrl+Delete removes a record as «Уволить сотрудника» does,
    // and is refused for the same one.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            bool refused = false;
            runCommand([this, &refused] { refused = refusedAsLastAdministrator(); });
            // Returning true keeps the key from the grid. Otherwise the event goes on below and
            // the grid handles the deletion itself.
            if (refused)
                return true;
        }
    }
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
    // On a dialog that is already open show() does nothing, so it keeps the employee it was opened
    // for and raise() just brings it to the front.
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
        // Switched on only after the expression is set, and the other branch switches off before
        // emptying it, so filtering is not turned on with an old or empty expression.
        ADOQuery1->setFiltered(true);
    } else {
        ADOQuery1->setFiltered(false);
        ADOQuery1->setFilter(QString());
    }
}

void TForm8::Edit1DblClick()
{
    // Must come first: Button1Click() reads this box, and the empty text is what makes it lift the
    // filter.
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
    const QString name = currentName();
    // Asked before the confirmation, so the user is not made to confirm a removal that would then
    // be refused.
    if (refusedAsLastAdministrator())
        return;
    // Only an explicit Yes removes the record; any other answer leaves it.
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
    // The file is read and checked before edit(), so a refused picture leaves no edit pending.
    // Only AppError becomes a warning here; any other exception passes on to the caller.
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

void TForm8::Button6Click()
{
    if (!Employee::hasCurrent(*ADOQuery1)) {
        Dialogs::warning(Employee::kNoEmployee);
        return;
    }
    // Taken before the dialog opens and used again after the post, so the question and the
    // confirmation name the same person.
    const QString name = currentName();
    std::optional<QString> typed =
        Dialogs::newPassword(QStringLiteral("Новый пароль сотрудника %1:").arg(Quote::guillemets(name)));
    if (!typed)
        return;
    // Stored as sdobnica-db set-password stores it: hashed, never the typed text.
    const QString stored = PasswordHash::hash(*typed);
    // Wiped as soon as the hash exists and before the dataset is touched, so a failure in the edit
    // or post cannot skip it.
    PasswordHash::wipe(*typed);
    ADOQuery1->edit();
    // The text carries its own iteration count and salt, as pbkdf2-sha256$120000$ followed by two
    // base64 parts, so verify() needs no other column to check a login.
    ADOQuery1->setFieldValue(Schema::kPassword, stored);
    ADOQuery1->postOrCancel();
    Dialogs::information(QStringLiteral("Пароль сотрудника %1 сохранён.").arg(Quote::guillemets(name)));
}

void TForm8::Button7Click()
{
    if (!Employee::hasCurrent(*ADOQuery1)) {
        Dialogs::warning(Employee::kNoEmployee);
        return;
    }
    const QString name = currentName();
    const qint64 key = ADOQuery1->fieldValue(Schema::kKey).toLongLong();
    Connection staff(Schema::kStaffConnection);
    // Decided on the table as it stands now, not on the button's text: another
    // counter may have changed it meanwhile.
    const QList<qint64> before = Administrators::keys(staff);
    // Kept for the messages below: after the change the refreshed list says the opposite of what
    // was true when the command began.
    const bool listed = before.contains(key);
    try {
        if (listed)
            Administrators::revoke(staff, key);
        else
            Administrators::grant(staff, key);
    } catch (const AppError &refused) {
        // Read again on a refusal too, so the button shows the rights as they now stand in the
        // table.
        readAdministrators();
        Dialogs::warning(refused.message());
        return;
    }
    readAdministrators();
    if (listed) {
        Dialogs::information(
            QStringLiteral("С сотрудника %1 сняты права администратора.").arg(Quote::guillemets(name)));
        return;
    }
    // The list read before the grant decides on the longer message, because m_administrators has
    // been refreshed since. An empty list before adds the second sentence; {5} before gives only
    // this one.
    QString done = QStringLiteral("Сотрудник %1 назначен администратором.").arg(Quote::guillemets(name));
    // The first one granted ends the built-in names' rights: said, not left to be found out.
    if (before.isEmpty()) {
        QStringList names;
        for (const QString &builtIn : LoginCheck::builtInAdministrators())
            names << Quote::guillemets(builtIn);
        done += QStringLiteral(" Теперь разделы администратора открывают только назначенные сотрудники; %1 "
                               "больше не администраторы, если их не назначить.")
                    .arg(names.join(QStringLiteral(" и ")));
    }
    Dialogs::information(done);
}
