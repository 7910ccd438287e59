#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// «Новый пароль»: the password typed twice into hidden fields. «Сохранить»
// (Enter) refuses an empty password or two that differ with a warning and
// stays, both fields emptied; «Отмена», Escape and the window's close leave.
class NewPasswordDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit NewPasswordDialog(const QString &text, QWidget *parent = nullptr);
    ~NewPasswordDialog() override;

    // The accepted password, once; the dialog keeps no copy after it.
    QString takePassword();

    QLineEdit *passwordEdit() const { return m_password; }
    QLineEdit *againEdit() const { return m_again; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void save();
    void forget();

    QString m_accepted;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_again = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};
