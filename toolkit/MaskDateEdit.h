#pragma once

#include <QLineEdit>

// Masked date field: day.month.year digits, each digit optional, blank
// character ' ', literals kept in the value. An empty field reads "  .  .    ".
//
// Use maskText() for the value, never text(): QLineEdit::text() strips the
// blanks ("1 .0 .    " comes back as "1.0."), which is not the field's value.
class MaskDateEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString maskText READ maskText WRITE setMaskText USER true)
public:
    static constexpr const char *Mask = "00.00.0000; ";
    static constexpr const char *EmptyText = "  .  .    ";

    explicit MaskDateEdit(QWidget *parent = nullptr);

    // Exactly what the field shows, blanks and full stops included.
    QString maskText() const;
    // Takes text in the same form ("12.03.2020", "  .  .    ", "1 .0 .    ").
    void setMaskText(const QString &text);
    void clearDate();
    bool isBlank() const { return maskText() == QLatin1String(EmptyText); }

protected:
    bool event(QEvent *event) override;
    // An empty field takes typing from its first position: the mask drops
    // digits typed past its end, and a click in the middle would start the
    // date in the year. A filled field keeps the position clicked.
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void startAtFirstPositionIfBlank();
};
