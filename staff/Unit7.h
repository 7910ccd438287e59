#pragma once

#include "toolkit/Form.h"
#include "ui_Unit7.h"


class TForm7 : public Form, public Ui::TForm7
{
    Q_OBJECT
public:
    explicit TForm7(QWidget *parent = nullptr);

    void FormCreate();
};

extern TForm7 *Form7;
