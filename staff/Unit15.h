#pragma once

#include "staff/Employee.h"
#include "toolkit/Form.h"
#include "toolkit/LoadedText.h"
#include "ui_Unit15.h"

class TForm15 : public Form, public Ui::TForm15
{
    Q_OBJECT
public:
    explicit TForm15(QWidget *parent = nullptr);

    void FormCreate();
    void FormShow();
    void SpeedButton1Click(); // "Применить"
    void SpeedButton2Click(); // "Выход"

    Employee::Values values() const;
    // Engine identity of the employee loaded when the dialog was shown; -1 when
    // there was none.
    qint64 boundRowId() const { return m_rowId; }

    static inline const QString kEmployeeGone = QStringLiteral(
        "Сотрудник, открытый для правки, больше не найден в списке (уволен или скрыт поиском по фамилии). "
        "Данные не записаны.");

protected:
    void formShow() override { FormShow(); }

private:
    qint64 m_rowId = -1;
    LoadedText m_loaded;
};

extern TForm15 *Form15;
