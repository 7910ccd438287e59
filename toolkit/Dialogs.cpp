/*
 * Puts messages, questions, file choices, printing, payment and password entry to the user and
 * waits for the answer. Each request first looks at g_script: an installed script receives a
 * Prompt and its Answer takes the place of a window; otherwise a real dialog opens over
 * dialogParent(). The plain messages and confirmations share messageBox(), while the other
 * requests build their own prompts. Payment and password entries are checked by functions that
 * return a refusal text, empty on success, and under a script the question is repeated until the
 * entry passes or is cancelled.
 */
#include "toolkit/Dialogs.h"

#include "data/AppError.h"
#include "data/Quote.h"
#include "toolkit/NewPasswordDialog.h"
#include "toolkit/PaymentDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>

#include <memory>

namespace Dialogs {

namespace {

// Not owned: installScript() just stores the pointer, so a script must outlive its installation.
// Null means real dialogs.
Script *g_script = nullptr;

const QString kApplicationTitle = QStringLiteral("Сдобница");

// With no default label a compiler can warn when a new Kind has no caption.
QString captionFor(Kind kind)
{
    switch (kind) {
    case Kind::Error:
        return QStringLiteral("Ошибка");
    case Kind::Warning:
        return QStringLiteral("Предупреждение");
    case Kind::Information:
        return QStringLiteral("Информация");
    case Kind::Confirmation:
        return QStringLiteral("Подтверждение");
    // inputBox() gets its caption from the caller.
    case Kind::Input:
        return {};
    case Kind::OpenPicture:
        return QStringLiteral("Открыть");
    case Kind::Print:
        return QStringLiteral("Печать");
    case Kind::Exception:
        return kApplicationTitle;
    case Kind::Quantities:
        return {};
    case Kind::Payment:
        return kPaymentCaption;
    case Kind::SaveFile:
        return QStringLiteral("Сохранить");
    case Kind::NewPassword:
        return kNewPasswordCaption;
    }
    return {};
}

QMessageBox::Icon iconFor(Kind kind)
{
    switch (kind) {
    case Kind::Error:
    case Kind::Exception:
        return QMessageBox::Critical;
    case Kind::Warning:
        return QMessageBox::Warning;
    case Kind::Confirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

// This and fromStandard() cover Ok, Cancel, Yes and No. Any other button, Cash for instance,
// becomes NoButton here, and an unknown one becomes Closed on the way back.
QMessageBox::StandardButton toStandard(Button button)
{
    switch (button) {
    case Button::Ok:
        return QMessageBox::Ok;
    case Button::Cancel:
        return QMessageBox::Cancel;
    case Button::Yes:
        return QMessageBox::Yes;
    case Button::No:
        return QMessageBox::No;
    default:
        return QMessageBox::NoButton;
    }
}

Button fromStandard(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return Button::Ok;
    case QMessageBox::Cancel:
        return Button::Cancel;
    case QMessageBox::Yes:
        return Button::Yes;
    case QMessageBox::No:
        return Button::No;
    default:
        return Button::Closed;
    }
}

// The script gets the same Prompt that the box would be built from, so both ways carry the same
// text, buttons and default.
Button messageBox(Kind kind, const QString &text, const QList<Button> &buttons, Button defaultButton)
{
    Prompt prompt;
    prompt.kind = kind;
    prompt.caption = captionFor(kind);
    prompt.text = text;
    prompt.buttons = buttons;
    prompt.defaultButton = defaultButton;
    if (g_script)
        return g_script->answer(prompt).button;

    // The box must live until answerOf() has read it, as the answer is kept in the box itself.
    std::unique_ptr<QMessageBox> box(createMessageBox(prompt, dialogParent()));
    box->exec();
    return answerOf(*box);
}

// Dynamic property set by CloseWatcher and read by answerOf().
const char *const kClosedByWindow = "sdobnicaClosedByWindow";

// Qt answers a box closed by its window as if its escape button (with a lone
// OK, that OK) were clicked; callers that tell OK from any other way of
// closing need to know it was the window.
class CloseWatcher : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            watched->setProperty(kClosedByWindow, true);
        // False lets the close event go on to the box; the watcher just marks it.
        return false;
    }
};

} // namespace

// Closing a Yes/No box by its window gives Closed, while Escape clicks No and gives No. A box that
// has not been answered gives Closed too, as it has no clicked button.
Button answerOf(const QMessageBox &box)
{
    if (box.property(kClosedByWindow).toBool() || !box.clickedButton())
        return Button::Closed;
    return fromStandard(box.standardButton(box.clickedButton()));
}

// Returns the box without showing it; the caller runs it and deletes it, or leaves the deletion to
// the parent.
QMessageBox *createMessageBox(const Prompt &prompt, QWidget *parent)
{
    auto *box = new QMessageBox(iconFor(prompt.kind), prompt.caption, prompt.text, QMessageBox::NoButton, parent);
    // Messages may quote data, and plain text keeps a "<" in them from being read as markup.
    box->setTextFormat(Qt::PlainText);
    for (Button b : prompt.buttons)
        box->addButton(toStandard(b));
    // With None the choice of default is left to QMessageBox.
    if (prompt.defaultButton != Button::None)
        box->setDefaultButton(toStandard(prompt.defaultButton));
    // A Yes/No box answers No to Escape, as its close box would.
    if (prompt.buttons.contains(Button::No) && !prompt.buttons.contains(Button::Cancel))
        box->setEscapeButton(box->button(QMessageBox::No));
    // The box is the watcher's parent and deletes it.
    box->installEventFilter(new CloseWatcher(box));
    return box;
}

void installScript(Script *script)
{
    g_script = script;
}

Script *installedScript()
{
    return g_script;
}

Button error(const QString &text)
{
    return messageBox(Kind::Error, text, {Button::Ok}, Button::Ok);
}

Button warning(const QString &text)
{
    return messageBox(Kind::Warning, text, {Button::Ok}, Button::Ok);
}

Button information(const QString &text)
{
    return messageBox(Kind::Information, text, {Button::Ok}, Button::Ok);
}

// The result can also be Closed, so callers must test for Yes, not for the absence of No.
Button confirm(const QString &text, Button defaultButton)
{
    return messageBox(Kind::Confirmation, text, {Button::Yes, Button::No}, defaultButton);
}

Button confirmOkCancel(const QString &text, Button defaultButton)
{
    return messageBox(Kind::Confirmation, text, {Button::Ok, Button::Cancel}, defaultButton);
}

void showException(const QString &message)
{
    messageBox(Kind::Exception, message, {Button::Ok}, Button::Ok);
}

// Cancelling returns defaultValue, just as accepting it unchanged does, so a caller cannot tell
// the two apart.
QString inputBox(const QString &caption, const QString &prompt, const QString &defaultValue)
{
    if (g_script) {
        Prompt p;
        p.kind = Kind::Input;
        p.caption = caption;
        p.text = prompt;
        p.buttons = {Button::Ok, Button::Cancel};
        p.defaultButton = Button::Ok;
        p.value = defaultValue;
        const Answer a = g_script->answer(p);
        return a.button == Button::Ok ? a.text : defaultValue;
    }

    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultValue);
    if (dialog.exec() != QDialog::Accepted)
        return defaultValue;
    return dialog.textValue();
}

QString qtFileFilter(const QString &filter)
{
    // "Bitmaps|*.bmp|All|*.bmp;*.jpg" -> "Bitmaps (*.bmp);;All (*.bmp *.jpg)"
    if (!filter.contains(QLatin1Char('|')))
        return filter; // already a Qt filter or a bare pattern
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Labels and patterns come in pairs; a trailing label without a pattern is dropped, so
    // "A|*.a|B" gives "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1).trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(parts.at(i).trimmed(), patterns);
    }
    return result.join(QStringLiteral(";;"));
}

// Returns an empty string when the choice is cancelled. A script sees the filter as given, not in
// its Qt form.
QString openPicture(const QString &filter)
{
    if (g_script) {
        Prompt p;
        p.kind = Kind::OpenPicture;
        p.caption = captionFor(Kind::OpenPicture);
        p.text = filter;
        p.buttons = {Button::Ok, Button::Cancel};
        p.defaultButton = Button::Ok;
        const Answer a = g_script->answer(p);
        return a.button == Button::Ok ? a.text : QString();
    }
    return QFileDialog::getOpenFileName(dialogParent(), captionFor(Kind::OpenPicture), QString(), qtFileFilter(filter));
}

// Returns the chosen path, empty when cancelled; nothing is written here.
QString saveFile(const QString &caption, const QString &filter, const QString &suggestedName)
{
    if (g_script) {
        Prompt p;
        p.kind = Kind::SaveFile;
        p.caption = caption.isEmpty() ? captionFor(Kind::SaveFile) : caption;
        p.text = filter;
        p.buttons = {Button::Ok, Button::Cancel};
        p.defaultButton = Button::Ok;
        p.value = suggestedName;
        const Answer a = g_script->answer(p);
        return a.button == Button::Ok ? a.text : QString();
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The real dialog starts in the documents folder, or with the bare name if the platform
    // reports none. A script is given the bare name.
    const QString start = folder.isEmpty() ? suggestedName : QDir(folder).filePath(suggestedName);
    return QFileDialog::getSaveFileName(dialogParent(), caption.isEmpty() ? captionFor(Kind::SaveFile) : caption, start,
                                        qtFileFilter(filter));
}

// Prints nothing itself: true means that the user agreed and the printer is set up for the job.
bool print(QPrinter *printer)
{
    if (g_script) {
        Prompt p;
        p.kind = Kind::Print;
        p.caption = captionFor(Kind::Print);
        p.text = printer ? printer->docName() : QString();
        p.buttons = {Button::Ok, Button::Cancel};
        p.defaultButton = Button::Ok;
        const Answer a = g_script->answer(p);
        if (a.button != Button::Ok)
            return false;
        // A script's text is taken as a path: if not empty, it sends the job to a PDF file there;
        // if empty, the printer keeps its settings.
        if (printer && !a.text.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(a.text);
        }
        return true;
    }
    // QPrintDialog needs a printer, whereas a script can answer without one and then sees an empty
    // text.
    if (!printer)
        return false;
    QPrintDialog dialog(printer, dialogParent());
    return dialog.exec() == QDialog::Accepted;
}

QString paymentDueText(Money total)
{
    return QStringLiteral("К оплате: %1 тг.").arg(total.toText());
}

// Checks the cash typed in, in this order: nothing entered, not an amount, less than the total,
// change that Money cannot hold. Returns the text to show, or an empty string when the amount is
// accepted.
QString paymentRefusal(Money total, const QString &received, PaymentChoice *choice)
{
    const QString typed = received.trimmed();
    if (typed.isEmpty())
        return QStringLiteral("Введите в поле «Получено» сумму, полученную от покупателя (не меньше %1 тг.).")
            .arg(total.toText());
    Money amount;
    try {
        amount = Money::parse(typed);
    } catch (const AppError &) {
        // Both places are filled by one arg() call, so a "%2" typed by the user stays as typed.
        // The total serves as the example of a valid amount.
        return QStringLiteral("%1 — не сумма денег. Введите в поле «Получено» сумму цифрами, например %2.")
            .arg(Quote::guillemets(typed), total.toText());
    }
    // Whole cents are compared, so the limit is exact: for a total of 100000 cents, 100000 passes
    // with change 0 and 99999 is refused.
    if (amount.cents() < total.cents())
        return QStringLiteral("Получено %1 тг. — меньше, чем к оплате (%2 тг.). Введите полученную сумму "
                              "или выберите оплату картой.")
            .arg(amount.toText(), total.toText());
    Money change;
    try {
        change = Money::fromCents(amount.cents() - total.cents());
    } catch (const AppError &e) {
        return e.message();
    }
    // Written after all the checks, so a refusal leaves the caller's choice untouched. Callers
    // that want just the text may pass null.
    if (choice) {
        choice->method = PaymentMethod::Cash;
        choice->received = amount;
        choice->change = change;
    }
    return {};
}

// Uses the same check as the payment itself, so change is shown for just those amounts that would
// be accepted; otherwise a dash stands in for it.
QString paymentChangeText(Money total, const QString &received)
{
    PaymentChoice choice;
    if (!paymentRefusal(total, received, &choice).isEmpty())
        return QStringLiteral("Сдача: —");
    return QStringLiteral("Сдача: %1 тг.").arg(choice.change.toText());
}

// An empty optional means that the payment was left without being made.
std::optional<PaymentChoice> payment(Money total)
{
    if (!g_script) {
        PaymentDialog dialog(total, dialogParent());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.choice();
    }

    Prompt p;
    p.kind = Kind::Payment;
    p.caption = kPaymentCaption;
    p.text = paymentDueText(total);
    p.buttons = {Button::Cash, Button::Card, Button::Cancel};
    p.defaultButton = Button::Cash;
    p.value = total.toText();
    // The dialog stays until it is paid or left: each refusal asks again with
    // what the cashier typed still in the box.
    for (;;) {
        const Answer a = g_script->answer(p);
        // A card pays exactly the total with no change, so the typed amount is not checked.
        if (a.button == Button::Card)
            return PaymentChoice{PaymentMethod::Card, total, Money()};
        if (a.button != Button::Cash)
            return std::nullopt;
        // A null text means that the script typed nothing and the amount in the prompt stands. An
        // empty but non-null text is a cleared box, which is refused.
        if (!a.text.isNull())
            p.value = a.text;
        PaymentChoice choice;
        const QString refusal = paymentRefusal(total, p.value, &choice);
        if (refusal.isEmpty())
            return choice;
        // This warning goes to the same script, which must expect a Warning prompt between two
        // Payment prompts. Repeating a refused amount keeps the loop going.
        warning(refusal);
    }
}

// The entries are compared exactly as typed, without trimming, so spaces count and a single space
// is not empty.
QString newPasswordRefusal(const QString &password, const QString &again)
{
    if (password.isEmpty())
        return QStringLiteral("Введите новый пароль: пустой пароль не сохраняется.");
    if (password != again)
        return QStringLiteral("Пароли не совпадают: введите новый пароль дважды одинаково.");
    return {};
}

std::optional<QString> newPassword(const QString &text)
{
    if (!g_script) {
        NewPasswordDialog dialog(text, dialogParent());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.takePassword();
    }

    Prompt p;
    p.kind = Kind::NewPassword;
    p.caption = kNewPasswordCaption;
    p.text = text;
    p.buttons = {Button::Ok, Button::Cancel};
    p.defaultButton = Button::Ok;
    for (;;) {
        const Answer a = g_script->answer(p);
        if (a.button != Button::Ok)
            return std::nullopt;
        // A script gives both entries in one text, split at the first line feed. With no line feed
        // the second entry is empty, so "abc" alone is refused as a mismatch.
        const qsizetype end = a.text.indexOf(u'\n');
        const QString password = end < 0 ? a.text : a.text.left(end);
        const QString again = end < 0 ? QString() : a.text.mid(end + 1);
        const QString refusal = newPasswordRefusal(password, again);
        if (refusal.isEmpty())
            return password;
        // As with payment, the script sees this warning before it is asked again.
        warning(refusal);
    }
}

QWidget *dialogParent()
{
    // The modal window comes first, because a dialog opened over another window could end up
    // behind it.
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // Popups and tool tips are short-lived, and a dialog is destroyed along with its parent.
        if (w->isVisible() && w->isWindow() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
            return w;
    }
    // With no visible window the dialog opens without a parent.
    return nullptr;
}

} // namespace Dialogs
