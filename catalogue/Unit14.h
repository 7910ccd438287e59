#pragma once

#include "toolkit/Form.h"
#include "toolkit/LoadedText.h"
#include "ui_Unit14.h"

// Edit-product dialog. It stays bound to the product it loaded, whatever the
// product window's grid does meanwhile.
class TForm14 : public Form, public Ui::TForm14
{
    Q_OBJECT
public:
    explicit TForm14(QWidget *parent = nullptr);

    void FormCreate();
    void FormShow();
    void SpeedButton1Click(); // "Применить"
    void SpeedButton2Click(); // "Выход"

    qint64 boundRowId() const { return m_rowId; }

protected:
    void formShow() override { FormShow(); }

private:
    qint64 m_rowId = -1;
    LoadedText m_loaded;
};

extern TForm14 *Form14;
