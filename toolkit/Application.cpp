#include "toolkit/Application.h"
#include "Version.h"
#include "toolkit/PasswordAccessibility.h"
#include "toolkit/Wait.h"
#include "toolkit/WindowPosition.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

void prepareEnvironment()
{
#ifdef Q_OS_UNIX
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

bool loadQtTranslation(QApplication &app)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    bool base = false;
    for (const char *name : {"qtbase", "qt"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(russian, QString::fromLatin1(name), QStringLiteral("_"), dir)) {
            QApplication::installTranslator(translator);
            if (qstrcmp(name, "qtbase") == 0)
                base = true;
        } else {
            delete translator;
        }
    }
    return base;
}

QLocale interfaceLocale(const QLocale &system)
{
    if (system.language() == QLocale::C)
        return QLocale(QLocale::Russian, QLocale::Russia);
    return system;
}

void setupApplication(QApplication &app)
{
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(interfaceLocale(QLocale::system()));
    QApplication::setApplicationName(QStringLiteral("sdobnica"));
    QApplication::setOrganizationName(QStringLiteral("Sdobnica"));
    QApplication::setApplicationVersion(QStringLiteral(SDOBNICA_VERSION));
    // No application display name: Qt would append it to every native window
    // title ("Авторизация! — Сдобница"), and the captions must read as given.
    QApplication::setQuitOnLastWindowClosed(false);
    loadQtTranslation(app);
    registerApplicationFonts();
    PasswordAccessibility::install();
    // The windows stay painted while the database server works.
    Wait::installServerWaiter();
    // Where a window is, as the window system has it (see WindowPosition.h).
    installWindowPositionSettling();
}
