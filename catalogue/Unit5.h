#pragma once

#include "toolkit/Form.h"
#include "ui_Unit5.h"

class Dataset;

class TForm5 : public Form, public Ui::TForm5
{
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);

    Dataset *ADOQuery1 = nullptr;

    void FormCreate();
    void SpeedButton1Click();
    void DBGrid1DblClick();
};

extern TForm5 *Form5;
