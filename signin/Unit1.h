#pragma once

#include "toolkit/Form.h"
#include "ui_Unit1.h"

class TForm1 : public Form, public Ui::TForm1
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    void FormCreate();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void exitClick();
};

extern TForm1 *Form1;
