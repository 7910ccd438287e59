#include "toolkit/Application.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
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

QStringList registerApplicationFonts()
{
    struct Substitute
    {
        const char *fileKey; // part of the bundled file's name
        const char *family;  // the name the windows ask for
    };
    static const Substitute substitutes[] = {
        {"tahoma", "Tahoma"},
        {"script", "Segoe Script"},
        // The titles' calligraphic face, enlarged: the informal faces in
        // Debian draw Cyrillic «д» and «л» like Latin «g» and Greek «Λ».
        {"print", "Segoe Print"},
    };

    QStringList families;
    QDirIterator it(QStringLiteral(":/fonts"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf"),
                                               QStringLiteral("*.ttc")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0)
            continue;
        const QStringList loaded = QFontDatabase::applicationFontFamilies(id);
        if (loaded.isEmpty())
            continue;
        families << loaded;
        const QString base = QFileInfo(path).baseName().toLower();
        for (const Substitute &s : substitutes) {
            const QString wanted = QString::fromLatin1(s.family);
            if (base.contains(QLatin1String(s.fileKey)) && !loaded.contains(wanted)
                && !QFont::substitutes(wanted).contains(loaded.first()))
                QFont::insertSubstitution(wanted, loaded.first());
        }
    }
    families.removeDuplicates();
    return families;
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
    // No application display name: Qt would append it to every native window
    // title ("Авторизация! — Сдобница"), and the captions must read as given.
    QApplication::setQuitOnLastWindowClosed(false);
    loadQtTranslation(app);
    registerApplicationFonts();
}
