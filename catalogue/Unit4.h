#pragma once

#include "toolkit/Form.h"
#include "ui_Unit4.h"

class Dataset;

// Price list with search and filter.
class TForm4 : public Form, public Ui::TForm4
{
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);

    Dataset *ADOQuery1 = nullptr;
    QString y; // field name of the column last searched

    void FormCreate();
    void FormShow();
    void BitBtn4Click(); // "Искать"
    void BitBtn1Click(); // "Очистить" (search)
    void BitBtn2Click(); // "Фильтровать"
    void BitBtn3Click(); // "Очистить" (filter)
    void SpeedButton1Click();

protected:
    void formShow() override { FormShow(); }

private:
    void setButtonIcons();
    bool m_iconsSet = false;
};

extern TForm4 *Form4;
