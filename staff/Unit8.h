#pragma once

#include "toolkit/Form.h"
#include "ui_Unit8.h"

class Dataset;

class TForm8 : public Form, public Ui::TForm8
{
    Q_OBJECT
public:
    explicit TForm8(QWidget *parent = nullptr);

    Dataset *ADOQuery1 = nullptr;

    void FormCreate();
    void SpeedButton1Click();
    void DBGrid1DblClick();
};

extern TForm8 *Form8;
