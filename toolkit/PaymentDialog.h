#pragma once

#include "toolkit/Dialogs.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// «Оплата»: what the customer owes, what they handed over and the change.
// Enter pays in cash (refused with a warning while the received amount is no
// amount or too little, and the dialog stays); «Картой» pays the total by
// card; «Отмена», Escape and the window's close leave the sale unpaid.
class PaymentDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit PaymentDialog(Money total, QWidget *parent = nullptr);

    // Valid once the dialog was accepted.
    Dialogs::PaymentChoice choice() const { return m_choice; }

    QLineEdit *receivedEdit() const { return m_received; }
    QLabel *changeLabel() const { return m_change; }
    QPushButton *cashButton() const { return m_cash; }
    QPushButton *cardButton() const { return m_card; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void payInCash();
    void payByCard();

    Money m_total;
    Dialogs::PaymentChoice m_choice;
    QLineEdit *m_received = nullptr;
    QLabel *m_change = nullptr;
    QPushButton *m_cash = nullptr;
    QPushButton *m_card = nullptr;
    QPushButton *m_cancel = nullptr;
};
