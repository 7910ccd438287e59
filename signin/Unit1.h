#pragma once

#include "toolkit/Form.h"
#include "ui_Unit1.h"

class MediaPlayer;

// Main menu: the cashier line, the seven sections, the background music and the
// way to Form16.
class TForm1 : public Form, public Ui::TForm1
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    MediaPlayer *MediaPlayer1 = nullptr; // never visible

    void FormCreate();
    void FormShow();
    void Button1Click(); // music start
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click(); // pause
    void SpeedButton8Click(); // resume
    void SpeedButton9Click(); // reports
    void exitClick();

protected:
    void formShow() override { FormShow(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void makeKeyboardReachable();
};

extern TForm1 *Form1;
