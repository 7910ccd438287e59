/*
 * Answers the application's dialog prompts from a queue, so tests run without a person at the
 * screen. A test queues answers in the order the prompts will come; each prompt is recorded and
 * takes the oldest answer left. With the queue empty, or under the strict script, the prompt fails
 * the test and is answered as Closed. The installer decides which script is current, and the text
 * helpers turn prompts and enum values into readable failure messages.
 */
#include "DialogScript.h"

#include <QStringList>
#include <QTest>

using namespace Dialogs;

void RecordingScript::push(const Answer &answer)
{
    m_answers.enqueue(answer);
}

void RecordingScript::pushButton(Button button)
{
    Answer a;
    a.button = button;
    m_answers.enqueue(a);
}

void RecordingScript::pushText(const QString &text, Button button)
{
    Answer a;
    a.button = button;
    a.text = text;
    m_answers.enqueue(a);
}

Answer RecordingScript::answer(const Prompt &prompt)
{
    // Recorded before the queue is checked, so report() also lists prompts that had no answer.
    m_prompts.append(prompt);
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        // Inside a test function this returns after marking the failure, so the caller still needs
        // an answer to carry on with.
        failUnscripted(prompt);
        Answer closed;
        closed.button = Button::Closed;
        return closed;
    }
    return m_answers.dequeue();
}

QString RecordingScript::report() const
{
    QStringList lines;
    for (const Prompt &p : m_prompts)
        lines << describe(p);
    if (m_unexpected)
        lines << QStringLiteral("%1 prompt(s) had no scripted answer").arg(m_unexpected);
    if (!m_answers.isEmpty())
        lines << QStringLiteral("%1 scripted answer(s) unused").arg(m_answers.size());
    return lines.join(QLatin1Char('\n'));
}

// Drops unused answers as well as the record, so report() gives an empty string until something
// new is queued or asked.
void RecordingScript::clear()
{
    m_answers.clear();
    m_prompts.clear();
    m_unexpected = 0;
}

Answer StrictScript::answer(const Prompt &prompt)
{
    failUnscripted(prompt);
    Answer closed;
    closed.button = Button::Closed;
    return closed;
}

void failUnscripted(const Prompt &prompt)
{
    const QByteArray message = QStringLiteral("unscripted prompt: %1").arg(describe(prompt)).toUtf8();
    // Outside any test function there is no test to fail: stop the run.
    if (QTest::currentTestFunction())
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    else
        qFatal("%s", message.constData());
}

// The current script is saved before the body replaces it. Nested installers must therefore be
// destroyed in reverse order, or an older script comes back too early.
DialogScriptInstaller::DialogScriptInstaller(Script *script) : m_previous(installedScript())
{
    installScript(script);
}

DialogScriptInstaller::~DialogScriptInstaller()
{
    installScript(m_previous);
}

namespace Dialogs {

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Error:
        return QStringLiteral("Error");
    case Kind::Warning:
        return QStringLiteral("Warning");
    case Kind::Information:
        return QStringLiteral("Information");
    case Kind::Confirmation:
        return QStringLiteral("Confirmation");
    case Kind::Input:
        return QStringLiteral("Input");
    case Kind::OpenPicture:
        return QStringLiteral("OpenPicture");
    case Kind::Print:
        return QStringLiteral("Print");
    case Kind::Exception:
        return QStringLiteral("Exception");
    case Kind::Quantities:
        return QStringLiteral("Quantities");
    case Kind::Payment:
        return QStringLiteral("Payment");
    case Kind::SaveFile:
        return QStringLiteral("SaveFile");
    case Kind::NewPassword:
        return QStringLiteral("NewPassword");
    }
    return QStringLiteral("?");
}

QString buttonName(Button button)
{
    switch (button) {
    case Button::None:
        return QStringLiteral("None");
    case Button::Ok:
        return QStringLiteral("Ok");
    case Button::Cancel:
        return QStringLiteral("Cancel");
    case Button::Yes:
        return QStringLiteral("Yes");
    case Button::No:
        return QStringLiteral("No");
    case Button::Closed:
        return QStringLiteral("Closed");
    case Button::Cash:
        return QStringLiteral("Cash");
    case Button::Card:
        return QStringLiteral("Card");
    }
    return QStringLiteral("?");
}

QString describe(const Prompt &prompt)
{
    QStringList buttons;
    for (Button b : prompt.buttons)
        buttons << buttonName(b);
    // One arg() call with all five strings fills the places in a single pass, so a "%1" inside a
    // caption or text stays as it is. A Yes/No confirmation might read: Confirmation [Exit]
    // "Save?" {Yes,No} default No.
    QString line = QStringLiteral("%1 [%2] \"%3\" {%4} default %5")
                       .arg(kindName(prompt.kind), prompt.caption, prompt.text, buttons.join(QLatin1Char(',')),
                            buttonName(prompt.defaultButton));
    if (!prompt.value.isEmpty())
        line += QStringLiteral(" value \"%1\"").arg(prompt.value);
    return line;
}

// Qt Test finds this overload through the enum's namespace when a comparison fails, and frees the
// result with delete[], which matches qstrdup.
char *toString(Kind kind)
{
    return qstrdup(kindName(kind).toUtf8().constData());
}

char *toString(Button button)
{
    return qstrdup(buttonName(button).toUtf8().constData());
}

} // namespace Dialogs
