#pragma once

#include "toolkit/Form.h"
#include "ui_Unit2.h"

class Dataset;
class LoginListModel;

// Login window, the main window. The name list ComboBox1 holds one entry per
// staff record (surname, one space, first name) with the record's key № as
// item data; the hidden ComboBox2 holds the surnames at the same positions.
class TForm2 : public Form, public Ui::TForm2
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    Dataset *ADOQuery1 = nullptr; // password lookup, opened at the first attempt

    void FormShow();
    void ComboBox1Change();
    void Button1Click();
    void Button2Click();

    // Staff key (№) of the employee selected in ComboBox1, -1 when none. Each
    // entry carries the key of its own record as item data.
    qint64 currentEmployeeKey() const;

    // Whether the logged-in employee is an administrator: the café's own
    // list (table «Администраторы») or, while it lists nobody, the two
    // built-in names. The one rule for every section that asks.
    bool isAdministrator() const;

    // Lets a command go on only for an administrator; otherwise warns and
    // returns false.
    bool AdministratorGate() const;

protected:
    void formShow() override { FormShow(); }
    void formCloseRequested() override;

private:
    LoginListModel *m_names = nullptr;
    LoginListModel *m_surnames = nullptr;
    // The staff records the lists were last built from.
    const Dataset *m_builtFrom = nullptr;
    quint64 m_builtRevision = 0;
    bool m_built = false;
};

extern TForm2 *Form2;
