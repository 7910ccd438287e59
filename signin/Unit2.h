#pragma once

#include "toolkit/Form.h"
#include "ui_Unit2.h"

class Dataset;

class TForm2 : public Form, public Ui::TForm2
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);

    Dataset *ADOQuery1 = nullptr; // password lookup, opened at the first attempt

    void Button2Click();

    // Staff key (№) of the employee selected in ComboBox1, -1 when none. Each
    // entry carries the key of its own record as item data.
    qint64 currentEmployeeKey() const;

    // Lets a command go on only for the two administrators; otherwise warns
    // and returns false.
    bool AdministratorGate() const;

protected:
    void formCloseRequested() override;
};

extern TForm2 *Form2;
