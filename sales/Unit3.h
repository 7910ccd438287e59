#pragma once

#include "toolkit/Form.h"
#include "ui_Unit3.h"

class Dataset;

class TForm3 : public Form, public Ui::TForm3
{
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    Dataset *ADOQuery1 = nullptr;

    void FormCreate();
    void SpeedButton1Click();
};

extern TForm3 *Form3;
