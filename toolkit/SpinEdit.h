#pragma once

#include <QAbstractSpinBox>

// A whole-number box with up and down buttons and no limits, whose text may
// also be empty (an empty box means "no value" to the caller). Unlike
// QSpinBox it never puts a value back when the text is emptied.
class SpinEdit : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setValue(int value);

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    StepEnabled stepEnabled() const override;
};
