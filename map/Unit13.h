#pragma once

#include "toolkit/Form.h"
#include "ui_Unit13.h"


class TForm13 : public Form, public Ui::TForm13
{
    Q_OBJECT
public:
    explicit TForm13(QWidget *parent = nullptr);

    void FormCreate();
    void SpeedButton1Click();
};

extern TForm13 *Form13;
