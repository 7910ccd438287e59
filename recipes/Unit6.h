/*
 * The recipe window: four buttons toggle four panels, and the exit button leads back to Form1.
 */
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit6.h"

class TForm6 : public Form, public Ui::TForm6
{
    Q_OBJECT
public:
    explicit TForm6(QWidget *parent = nullptr);

    void FormCreate();
    void exitClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
};

extern TForm6 *Form6;
