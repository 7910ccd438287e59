#pragma once

#include "catalogue/GridHighlight.h"
#include "toolkit/Form.h"
#include "ui_Unit8.h"

class Dataset;

class TForm8 : public Form, public Ui::TForm8
{
    Q_OBJECT
public:
    explicit TForm8(QWidget *parent = nullptr);

    // The staff dataset, shared with the login list, the employee dialogs and
    // the commission update.
    Dataset *ADOQuery1 = nullptr;

    void FormCreate();
    void FormShow();
    void SpeedButton1Click();
    void DBGrid1DblClick();
    void DBGrid1DrawColumnCell(const DrawCellInfo &cell, DrawSurface &surface);
    void Button1Click(); // "Найти"
    void Edit1DblClick();
    void Button2Click(); // "Добавить сотрудника"
    void Button3Click(); // "Уволить сотрудника"
    void Button4Click(); // "Добавить фото"
    void Button5Click(); // "Удалить фото"
    void Button6Click(); // "Задать пароль"
    void Button7Click(); // "Назначить администратором" / "Снять права администратора"

    static inline const QString kGrantText = QStringLiteral("Назначить администратором");
    static inline const QString kRevokeText = QStringLiteral("Снять права администратора");

    // File filter of the open-picture dialog.
    static inline const QString kPhotoFilter = QStringLiteral("Bitmaps|*.bmp");

protected:
    void formShow() override { FormShow(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The café's own administrators as last read, for the button's text.
    void readAdministrators();
    void showAdministrator();
    // Warns and answers true when the current employee is the last listed
    // administrator, who must not be dismissed.
    bool refusedAsLastAdministrator();
    QString currentName() const;

    HighlightSettings m_highlight;
    QList<qint64> m_administrators;
};

extern TForm8 *Form8;
