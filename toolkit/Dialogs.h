#pragma once

#include "data/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QMessageBox;
class QPrinter;
class QWidget;

// Every message box, the input box, the open-picture dialog and the print
// dialog go through here. Tests install a Script that records each prompt and
// returns a scripted answer, so no test ever needs a timer to click a modal
// window (see tests/support/DialogScript.h).
namespace Dialogs {

enum class Kind {
    Error,
    Warning,
    Information,
    Confirmation,
    Input,
    OpenPicture,
    Print,
    Exception,
    Payment,
    Quantities,
    SaveFile,
    NewPassword
};
enum class Button {
    None,
    Ok,
    Cancel,
    Yes,
    No,
    Closed, // the window was closed another way
    Cash,   // «Наличными» of the payment
    Card,   // «Картой» of the payment
};

struct Prompt
{
    Kind kind = Kind::Information;
    QString caption;
    QString text;          // message, input prompt, or file filter for OpenPicture
    QList<Button> buttons; // offered buttons
    Button defaultButton = Button::None;
    QString value; // default text of the input box
};

struct Answer
{
    Button button = Button::Ok;
    // Input box: typed text; OpenPicture, SaveFile: chosen path; Print: output PDF path
    // (optional); Payment: the text in «Получено» (a null text leaves the
    // box as it was, an empty one empties it).
    QString text;
};

class Script
{
public:
    virtual ~Script() = default;
    virtual Answer answer(const Prompt &prompt) = 0;
};

// nullptr restores the real dialogs. The script is not owned.
void installScript(Script *script);
Script *installedScript();

// Message boxes; return the button that closed the box.
Button error(const QString &text);
Button warning(const QString &text);
Button information(const QString &text);
Button confirm(const QString &text, Button defaultButton = Button::Yes);        // Yes / No
Button confirmOkCancel(const QString &text, Button defaultButton = Button::Ok); // OK / Cancel

// The framework's standard error box for an error a command did not catch.
void showException(const QString &message);

// Input box: the typed text, or defaultValue when cancelled.
QString inputBox(const QString &caption, const QString &prompt, const QString &defaultValue = {});

// Open-picture dialog with a filter such as "Bitmaps|*.bmp". Empty when cancelled.
QString openPicture(const QString &filter);
// Save-file dialog: the path chosen for a new file, suggested by name in the
// user's documents; empty when cancelled. The filter is as openPicture's.
QString saveFile(const QString &caption, const QString &filter, const QString &suggestedName);
// The same filter in Qt's form: "Bitmaps|*.bmp" -> "Bitmaps (*.bmp)".
QString qtFileFilter(const QString &filter);

// Printer selection; false when cancelled. On success the printer is set up
// as the user chose (a scripted answer may name a PDF file to print to).
bool print(QPrinter *printer);

// A table of rows, each asking one quantity (toolkit/QuantitiesDialog.cpp).
struct QuantityRow
{
    QString caption; // what the row is
    QString limit;   // how much there is, as shown
    QString value;   // the default answer
};
struct QuantitiesRequest
{
    QString caption;
    QString text;
    QStringList headers; // the three columns: caption, limit, answer
    QList<QuantityRow> rows;
    // A refusal of the answers (shown as a warning; the dialog stays), or an
    // empty text when they are accepted.
    std::function<QString(const QStringList &)> check;
};
// The accepted answers, one per row; nullopt when cancelled or closed. A
// script sees the rows as "caption: limit" lines after the text, the defaults
// as the value (one per line), and answers with the texts one per line.
std::optional<QStringList> quantities(const QuantitiesRequest &request);
// The payment of a sale: «Оплата» with the amount due, the amount received
// («Получено», prefilled with the total) and the change, and the buttons
// «Наличными» (the default), «Картой» and «Отмена». A received text that is
// no amount, or less than the total, is refused with a warning and asked
// again. nullopt when cancelled, escaped or closed.
enum class PaymentMethod { Cash, Card };
struct PaymentChoice
{
    PaymentMethod method = PaymentMethod::Cash;
    Money received; // the total for a card
    Money change;
};
std::optional<PaymentChoice> payment(Money total);

inline const QString kPaymentCaption = QStringLiteral("Оплата");
// "К оплате: 10520 тг."
QString paymentDueText(Money total);
// "Сдача: 480 тг.", or "Сдача: —" while the received text is not enough.
QString paymentChangeText(Money total, const QString &received);
// Why a received text cannot pay the total in cash, or an empty text when it
// can (then *choice holds the payment).
QString paymentRefusal(Money total, const QString &received, PaymentChoice *choice);

// A new password typed twice, hidden: «Сохранить» and «Отмена». An empty
// password or two that differ are refused with a warning and asked again.
// nullopt when cancelled, escaped or closed. A script sees the caller's text
// and answers with the two typed texts on two lines ("new\nagain").
std::optional<QString> newPassword(const QString &text);
inline const QString kNewPasswordCaption = QStringLiteral("Новый пароль");
// Why the two typed texts cannot be the new password, or an empty text when
// they can.
QString newPasswordRefusal(const QString &password, const QString &again);

// The real box shown for a message prompt (caption, icon, buttons, default and
// escape buttons); the caller owns it.
QMessageBox *createMessageBox(const Prompt &prompt, QWidget *parent = nullptr);
// The answer of a box built by createMessageBox once it has ended: the button
// clicked (Escape gives the escape button), or Closed when its window was
// closed another way.
Button answerOf(const QMessageBox &box);

// Parent for real dialogs: the active window, else the first visible one.
QWidget *dialogParent();

} // namespace Dialogs
