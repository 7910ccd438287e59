#pragma once

#include "toolkit/Form.h"
#include "ui_Unit15.h"


class TForm15 : public Form, public Ui::TForm15
{
    Q_OBJECT
public:
    explicit TForm15(QWidget *parent = nullptr);

    void FormCreate();
};

extern TForm15 *Form15;
