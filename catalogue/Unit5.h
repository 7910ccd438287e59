#pragma once

#include "toolkit/Form.h"
#include "ui_Unit5.h"

class Dataset;

// Product database: add from the entry row, delete, edit in Form14.
class TForm5 : public Form, public Ui::TForm5
{
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);

    Dataset *ADOQuery1 = nullptr;

    void FormCreate();
    void Edit1KeyPress();
    void Edit2KeyPress();
    void Button1Click(); // "Добавить запись"
    void Button2Click(); // "Удалить запись"
    void DBGrid1DblClick();
    void SpeedButton1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TForm5 *Form5;

// A product column as the editors' labels name it, for their messages.
QString productCaption(const QString &field);
