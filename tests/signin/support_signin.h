#pragma once

#include "TestSupport.h"
#include "toolkit/DialogScript.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

// One staff record as the sign-in tests need it.
struct StaffRow
{
    qint64 key = 0;
    QString surname;
    QString name;
    QVariant password; // null for none
};
using Staff = QList<StaffRow>;
Q_DECLARE_METATYPE(StaffRow)
Q_DECLARE_METATYPE(Staff)

// Replaces every record of Sotr in sotr.mdb (working folder) by rows.
void writeStaff(const Staff &rows);

// The whole application in a fresh working folder: databases, the twelve
// windows and a recording dialog script installed before any window exists,
// so that start-up prompts are recorded too.
class SignInApp
{
public:
    // prepare runs in the working folder before the windows are created.
    explicit SignInApp(const Staff &staff = {}, const std::function<void()> &prepare = {});
    ~SignInApp();

    bool started() const { return m_started; }
    RecordingScript &script() { return m_script; }
    TestSupport::WorkDir &dir() { return *m_dir; }

    // Selects entry index of the login list, types password and presses
    // "Войти" (or Enter in the password field).
    void logIn(int index, const QString &password, bool enter = false);

private:
    std::unique_ptr<TestSupport::WorkDir> m_dir;
    RecordingScript m_script;
    std::unique_ptr<DialogScriptInstaller> m_installer;
    bool m_started = false;
};
