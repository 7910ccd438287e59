#pragma once

#include <QListWidget>

// A list box that reports every mouse press over it after its own handling,
// as a Windows list box does: a left press on an item selects it first; other
// buttons leave the selection alone.
class ListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);

    // Row of the selected item, or -1 when none is selected.
    int selectedRow() const;

Q_SIGNALS:
    void mouseDown(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
