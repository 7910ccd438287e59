/*
 * Replaces the text that password fields show to accessibility clients with mask characters, on
 * two paths. Events pass through handle, which rebuilds those carrying text and gives them to
 * forward, and from there to the earlier handler or the platform. Queries reach
 * PasswordFieldInterface, which factory creates for such fields. Both paths take their text from
 * masked, so they agree on the character and on the length. install hooks both up.
 */
#include "toolkit/PasswordAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

namespace PasswordAccessibility {

namespace {

QAccessible::UpdateHandler g_previous = nullptr;
void handle(QAccessibleEvent *event);

// The field as a password field, if it is one.
QLineEdit *passwordField(QObject *object)
{
    // NoEcho and PasswordEchoOnEdit count as well as Password; a null object gives null.
    auto *edit = qobject_cast<QLineEdit *>(object);
    return edit && edit->echoMode() != QLineEdit::Normal ? edit : nullptr;
}

// Six typed characters give six mask characters; a NoEcho field gives an empty string, as it shows
// nothing on screen either. A style without a mask character of its own falls back to '*'.
QString masked(const QLineEdit *edit, qsizetype length)
{
    if (edit->echoMode() == QLineEdit::NoEcho)
        return {};
    const QChar mask(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
    return QString(length, mask.isNull() ? QChar(u'*') : mask);
}

void forward(QAccessibleEvent *event)
{
    if (g_previous) {
        g_previous(event);
        return;
    }
    // Without a handler Qt hands the event to the platform's bridge.
    QAccessible::installUpdateHandler(nullptr);
    // With handle still installed, this call would come straight back to it and never end.
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(handle);
}

void handle(QAccessibleEvent *event)
{
    QLineEdit *edit = passwordField(event->object());
    if (!edit) {
        forward(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        // Same position and same length: one character typed at position 3 is reported as one mask
        // character at 3.
        QAccessibleTextInsertEvent safe(edit, inserted->changePosition(),
                                        masked(edit, inserted->textInserted().size()));
        forward(&safe);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent safe(edit, removed->changePosition(), masked(edit, removed->textRemoved().size()));
        forward(&safe);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        // The two lengths may differ: replacing three characters by one gives three mask
        // characters and one.
        QAccessibleTextUpdateEvent safe(edit, updated->changePosition(), masked(edit, updated->textRemoved().size()),
                                        masked(edit, updated->textInserted().size()));
        forward(&safe);
        return;
    }
    case QAccessible::ValueChanged: {
        // Built from the field's current length, not from the value in the event.
        QAccessibleValueChangeEvent safe(edit, masked(edit, edit->text().size()));
        forward(&safe);
        return;
    }
    default:
        forward(event);
        return;
    }
}

// Text and value of a password field, as a client asking the tree gets them:
// mask characters only, as many as were typed.
class PasswordFieldInterface : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit PasswordFieldInterface(QLineEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The text interface is a second base class, so the cast has to adjust the pointer before
        // it is returned as void.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.passwordEdit = true;
        s.focusable = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return shown();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text, const QString &) override {}

    // QAccessibleTextInterface, over the masked text.
    void selection(int, int *start, int *end) const override
    {
        *start = edit()->selectionStart();
        *end = *start < 0 ? -1 : *start + int(edit()->selectedText().size());
        if (*start < 0)
            *start = -1;
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    // end is exclusive: start 1 and end 3 give two mask characters.
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    // factory creates this interface for line edits only, which makes the cast valid.
    QLineEdit *edit() const { return static_cast<QLineEdit *>(object()); }
    QString shown() const { return masked(edit(), edit()->text().size()); }
};

QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (QLineEdit *edit = passwordField(object))
        return new PasswordFieldInterface(edit);
    // Null lets Qt try the other factories, so ordinary widgets keep their usual interface.
    return nullptr;
}

} // namespace

void install()
{
    // A second run would get handle back as the previous handler, and forward would then call it
    // without end.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    g_previous = QAccessible::installUpdateHandler(handle);
}

} // namespace PasswordAccessibility
