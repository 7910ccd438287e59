#pragma once

#include "toolkit/Form.h"
#include "ui_Unit16.h"

// Switch user / exit. Shown modally from the main menu; Escape is "Выйти из
// программы".
class TForm16 : public Form, public Ui::TForm16
{
    Q_OBJECT
public:
    // Modal result of "Сменить пользователя".
    static constexpr int mrRetry = 4;

    explicit TForm16(QWidget *parent = nullptr);

    void sBitBtn1Click();
    void sBitBtn2Click();

    void reject() override;

protected:
    void formCloseRequested() override {}
};

extern TForm16 *Form16;
