/*
 * The map window: it takes a position from the lookup service, the stop list or the two fields,
 * writes a page around it and opens that page in the embedded browser.
 */
#pragma once

#include "toolkit/Form.h"
#include "ui_Unit13.h"

#include <QString>
#include <QStringList>
#include <memory>

class HttpClient;

// The zoom level of the map page, "0" to "17".
extern QString TypeMap;

class TForm13 : public Form, public Ui::TForm13
{
    Q_OBJECT
public:
    explicit TForm13(QWidget *parent = nullptr);
    ~TForm13() override;

    void FormCreate();
    void FormDestroy();
    void SpeedButton1Click();
    void sButton1Click();
    void sButton2Click();
    void MapTypeChange();
    void sListBox1MouseDown();
    void WebBrowser1ProgressChange(int progress, int maximum);

    void HTMLGenerat();

    QString CodeHTML;
    // Exists from FormCreate to FormDestroy; showPage dereferences it without a check.
    std::unique_ptr<QStringList> GeneratedHTML;
    HttpClient *IdHTTP1;

protected:
    void formShow() override;

private:
    void showPage();
    void explainIfTheMapDidNotLoad();
    static QString offlineText();
};

extern TForm13 *Form13;
