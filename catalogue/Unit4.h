#pragma once

#include "toolkit/Form.h"
#include "ui_Unit4.h"

class Dataset;

class TForm4 : public Form, public Ui::TForm4
{
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    Dataset *ADOQuery1 = nullptr;

    void FormCreate();
    void SpeedButton1Click();
};

extern TForm4 *Form4;
