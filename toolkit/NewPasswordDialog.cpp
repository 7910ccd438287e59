/*
 * Asks for a new password twice and hands it to the caller once. save copies both fields, lets
 * Dialogs::newPasswordRefusal judge the pair and empties the fields before acting on the verdict.
 * A refusal is shown and the dialog stays open; otherwise the password waits in m_accepted until
 * takePassword moves it out or the destructor wipes it.
 */
#include "toolkit/NewPasswordDialog.h"

#include "toolkit/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Overwrites the characters before the string lets them go.
void wipe(QString &text)
{
    // Qt strings share their characters, and fill detaches first, so any other QString holding the
    // same text keeps it.
    text.fill(QChar(u'\0'));
    text.clear();
}

QLineEdit *hiddenField(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(name);
    edit->setEchoMode(QLineEdit::Password);
    // Nothing typed here may leave the field: no undo history, no copy.
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setMaxLength(200);
    return edit;
}

} // namespace

NewPasswordDialog::NewPasswordDialog(const QString &text, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewPasswordDialog"));
    setWindowTitle(Dialogs::kNewPasswordCaption);
    setModal(true);
    // Wide enough for an employee's name on one line above the fields.
    setMinimumWidth(360);

    auto *what = new QLabel(text, this);
    what->setObjectName(QStringLiteral("Сотрудник"));
    what->setWordWrap(true);
    // Tab follows the order of creation: first field, second field, save, cancel.
    m_password = hiddenField(QStringLiteral("Новый пароль"), this);
    m_again = hiddenField(QStringLiteral("Повторите пароль"), this);
    auto *passwordLabel = new QLabel(QStringLiteral("&Новый пароль:"), this);
    passwordLabel->setBuddy(m_password);
    auto *againLabel = new QLabel(QStringLiteral("&Повторите пароль:"), this);
    againLabel->setBuddy(m_again);

    m_save = new QPushButton(QStringLiteral("Сохранить"), this);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_save->setDefault(true);
    m_cancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(passwordLabel, m_password);
    form->addRow(againLabel, m_again);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &NewPasswordDialog::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // rejected covers the cancel button, Escape and closing the window alike, so what was typed
    // does not stay in the fields of the hidden dialog.
    connect(this, &QDialog::rejected, this, &NewPasswordDialog::forget);
    m_password->setFocus();
}

NewPasswordDialog::~NewPasswordDialog()
{
    wipe(m_accepted);
}

QString NewPasswordDialog::takePassword()
{
    // The copy is made before the wipe and survives it; a second call returns an empty string.
    QString password = m_accepted;
    wipe(m_accepted);
    return password;
}

void NewPasswordDialog::save()
{
    QString password = m_password->text();
    QString again = m_again->text();
    const QString refusal = Dialogs::newPasswordRefusal(password, again);
    wipe(again);
    // Both fields are emptied whatever the verdict, so the local copies have to be taken before
    // this.
    forget();
    if (!refusal.isEmpty()) {
        wipe(password);
        Dialogs::warning(refusal);
        // Back to the first field, also where no window manager hands the
        // keyboard back after the message.
        activateWindow();
        m_password->setFocus();
        return;
    }
    // Stored before accept, which ends exec, so the caller can take it straight away.
    m_accepted = password;
    wipe(password);
    accept();
}

void NewPasswordDialog::forget()
{
    m_password->clear();
    m_again->clear();
}
