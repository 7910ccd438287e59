/*
 * Declares the dialog that adds an employee: Enter moves between its boxes, one button inserts the
 * record built from values(), the other closes without writing.
 */
#pragma once

#include "staff/Employee.h"
#include "toolkit/Form.h"
#include "ui_Unit7.h"

class TForm7 : public Form, public Ui::TForm7
{
    Q_OBJECT
public:
    explicit TForm7(QWidget *parent = nullptr);

    void FormCreate();
    // Enter in the three text boxes.
    void Edit1KeyPress();
    void Edit2KeyPress();
    void Edit3KeyPress();
    void Button1Click(); // "Ok"
    void Button2Click(); // "Cancel"

    Employee::Values values() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TForm7 *Form7;
