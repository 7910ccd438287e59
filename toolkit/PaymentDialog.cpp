/*
 * Takes the payment for a sale and keeps the result in m_choice. The received field starts with
 * the total, and each edit recomputes the change shown below it. Cash goes through
 * Dialogs::paymentRefusal, which gets a choice to fill in and returns a reason to stay, if there
 * is one; card skips that check. Both set m_choice before accept, and a cancelled dialog leaves it
 * as constructed.
 */
#include "toolkit/PaymentDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PaymentDialog::PaymentDialog(Money total, QWidget *parent) : QDialog(parent), m_total(total)
{
    setObjectName(QStringLiteral("PaymentDialog"));
    setWindowTitle(Dialogs::kPaymentCaption);
    setModal(true);

    auto *due = new QLabel(Dialogs::paymentDueText(total), this);
    due->setObjectName(QStringLiteral("КОплате"));
    QFont large = due->font();
    large.setBold(true);
    // A 10 point font becomes 13 point; the change label uses it too.
    large.setPointSizeF(large.pointSizeF() * 1.3);
    due->setFont(large);

    m_received = new QLineEdit(total.toText(), this);
    m_received->setObjectName(QStringLiteral("Получено"));
    m_received->setAccessibleName(QStringLiteral("Получено"));
    m_received->setMaxLength(40);
    // Selected, so the first key typed replaces the total; Enter at once submits the exact sum.
    m_received->selectAll();
    auto *receivedLabel = new QLabel(QStringLiteral("&Получено:"), this);
    receivedLabel->setBuddy(m_received);

    // textChanged is connected only further down, so the first text has to be set here.
    m_change = new QLabel(Dialogs::paymentChangeText(total, m_received->text()), this);
    m_change->setObjectName(QStringLiteral("Сдача"));
    m_change->setFont(large);

    m_cash = new QPushButton(QStringLiteral("Наличными"), this);
    m_card = new QPushButton(QStringLiteral("Картой"), this);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    // Enter always pays in cash, whichever control has the focus.
    m_cash->setDefault(true);
    m_card->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(receivedLabel, m_received);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cash);
    buttons->addWidget(m_card);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(due);
    layout->addLayout(form);
    layout->addWidget(m_change);
    layout->addLayout(buttons);

    connect(m_received, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_change->setText(Dialogs::paymentChangeText(m_total, text)); });
    connect(m_cash, &QPushButton::clicked, this, &PaymentDialog::payInCash);
    connect(m_card, &QPushButton::clicked, this, &PaymentDialog::payByCard);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_received->setFocus();
}

void PaymentDialog::payInCash()
{
    Dialogs::PaymentChoice choice;
    // The result goes into a local choice, so a refused attempt leaves m_choice untouched.
    const QString refusal = Dialogs::paymentRefusal(m_total, m_received->text(), &choice);
    if (!refusal.isEmpty()) {
        Dialogs::warning(refusal);
        // Back to the amount, also where no window manager hands the
        // keyboard back after the message.
        activateWindow();
        m_received->setFocus();
        m_received->selectAll();
        return;
    }
    m_choice = choice;
    accept();
}

void PaymentDialog::payByCard()
{
    // Whatever stands in the received field is ignored: the total is taken, and the last value is
    // a default Money.
    m_choice = Dialogs::PaymentChoice{Dialogs::PaymentMethod::Card, m_total, Money()};
    accept();
}
