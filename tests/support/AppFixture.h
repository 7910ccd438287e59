#pragma once

#include "DialogScript.h"
#include "RawSql.h"
#include "TestSupport.h"

#include <functional>
#include <memory>

// The whole application in a fresh working folder: both databases, a
// recording dialog script installed before any window exists (so start-up
// prompts are recorded too), the twelve windows, and the login shown.
class AppFixture final
{
public:
    struct Options
    {
        bool demo = true;                      // the demo data in both databases
        std::function<void()> prepare;         // runs in the working folder before the windows exist
        bool showLogin = true;                 // Form2 shown once the windows exist
        QList<Dialogs::Button> startUpAnswers; // for the boxes start-up is to show
    };

    AppFixture();
    explicit AppFixture(Options options);
    ~AppFixture();
    AppFixture(const AppFixture &) = delete;
    AppFixture &operator=(const AppFixture &) = delete;

    // False when start-up ended before any window was shown.
    bool started() const { return m_started; }
    RecordingScript &script() { return m_script; }
    TestSupport::WorkDir &dir() { return m_dir; }

    // The logged-in employee as the main menu sees it: one login entry
    // carrying its staff key.
    static void logInAs(const QString &name, qint64 key);

private:
    TestSupport::WorkDir m_dir;
    RecordingScript m_script;
    std::unique_ptr<DialogScriptInstaller> m_installed;
    bool m_started = false;
};
