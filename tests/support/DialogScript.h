#pragma once

#include "toolkit/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>

// Scripted answers for the Dialogs module, for tests. Every prompt is recorded;
// a prompt that arrives when no scripted answer is left fails the running test
// with the prompt's text, and is then answered with Button::Closed so the code
// under test goes on (message boxes report being closed, the input box returns
// its default, the open dialog returns nothing and printing is cancelled):
//
//     RecordingScript script;
//     DialogScriptInstaller installed(&script);
//     script.pushButton(Dialogs::Button::Yes);
//     ... run the command ...
//     QCOMPARE(script.prompts().size(), 1);
class RecordingScript : public Dialogs::Script
{
public:
    RecordingScript() = default;

    // Answers are consumed in order, one per prompt of any kind.
    void push(const Dialogs::Answer &answer);
    void pushButton(Dialogs::Button button);
    // Text answer (input box text, chosen picture path, PDF path to print to).
    void pushText(const QString &text, Dialogs::Button button = Dialogs::Button::Ok);

    Dialogs::Answer answer(const Dialogs::Prompt &prompt) override;

    const QList<Dialogs::Prompt> &prompts() const { return m_prompts; }
    const Dialogs::Prompt &lastPrompt() const { return m_prompts.last(); }
    int pendingAnswers() const { return int(m_answers.size()); }
    // True once a prompt arrived with no scripted answer left (the test has
    // failed by then).
    bool unexpected() const { return m_unexpected > 0; }
    int unexpectedCount() const { return m_unexpected; }
    // Every recorded prompt, one per line, for failure messages.
    QString report() const;
    // Forgets prompts, answers and the unexpected flag.
    void clear();

private:
    QQueue<Dialogs::Answer> m_answers;
    QList<Dialogs::Prompt> m_prompts;
    int m_unexpected = 0;
};

// Installed by every windowed test's main beneath any test's own script: any
// prompt that reaches it was not scripted, and fails the running test with
// the prompt's text.
class StrictScript final : public Dialogs::Script
{
public:
    Dialogs::Answer answer(const Dialogs::Prompt &prompt) override;
};

// Fails the running test: a prompt appeared that the test did not script.
void failUnscripted(const Dialogs::Prompt &prompt);

// Installs a script for its lifetime and restores the previous one after.
class DialogScriptInstaller
{
public:
    explicit DialogScriptInstaller(Dialogs::Script *script);
    ~DialogScriptInstaller();
    DialogScriptInstaller(const DialogScriptInstaller &) = delete;
    DialogScriptInstaller &operator=(const DialogScriptInstaller &) = delete;

private:
    Dialogs::Script *m_previous;
};

namespace Dialogs {
QString kindName(Kind kind);
QString buttonName(Button button);
QString describe(const Prompt &prompt);
// Readable QCOMPARE failures (found by QTest through argument lookup).
char *toString(Kind kind);
char *toString(Button button);
} // namespace Dialogs
