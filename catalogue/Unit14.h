#pragma once

#include "toolkit/Form.h"
#include "ui_Unit14.h"


class TForm14 : public Form, public Ui::TForm14
{
    Q_OBJECT
public:
    explicit TForm14(QWidget *parent = nullptr);

    void FormCreate();
};

extern TForm14 *Form14;
