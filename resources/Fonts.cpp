#include "resources/Fonts.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>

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
    QDirIterator it(QStringLiteral(":/fonts"),
                    {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")}, QDir::Files,
                    QDirIterator::Subdirectories);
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
            if (base.contains(QLatin1String(s.fileKey)) && !loaded.contains(wanted) &&
                !QFont::substitutes(wanted).contains(loaded.first()))
                QFont::insertSubstitution(wanted, loaded.first());
        }
    }
    families.removeDuplicates();
    return families;
}
