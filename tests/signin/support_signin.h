#pragma once

#include "AppFixture.h"
#include "GuiTestSupport.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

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

// The application over these staff records (demo-free databases); prepare
// runs in the working folder before the windows are created.
AppFixture::Options signInWith(const Staff &staff, const std::function<void()> &prepare = {});

// Selects entry index of the login list, types password and presses "Войти"
// (or Enter in the password field).
void logIn(int index, const QString &password, bool enter = false);
