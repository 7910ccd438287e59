/*
 * Builds an HTML page with a draggable marker on a Google map and writes page lines to disk. The
 * page is generated as one string in which a carriage return closes each line; splitLines cuts at
 * that same character, and writeLines ends each line with CR LF. Coordinates enter the script only
 * after the decimal check, while the zoom and the script address are inserted as given.
 */
#include "MapPage.h"

#include "data/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace MapPage {

QString scriptAddress(const QString &host)
{
    return QStringLiteral("https://%1/maps/api/js?v=3.exp").arg(host);
}

// Expects text without surrounding spaces. Accepts "-12.5", ".5" and "5."; refuses an empty text,
// a lone sign, "1e5" and a decimal comma.
bool isDecimalCoordinate(const QString &trimmed)
{
    int i = 0;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        // Compared with the ASCII digits, since QChar::isDigit also accepts digits of other
        // scripts, which JavaScript does not read as numbers.
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && points == 0)
            ++points;
        else
            return false;
    }
    return digits > 0;
}

QString coordinateForPage(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Anything but a plain decimal becomes an empty text, so only a sign, digits and a point can
    // reach the script.
    return isDecimalCoordinate(trimmed) ? trimmed : QString();
}

QString generate(const QString &latitude, const QString &longitude, const QString &typeMap,
                 const QString &scriptAddress)
{
    const QString lat = coordinateForPage(latitude);
    const QString lon = coordinateForPage(longitude);
    // Must stay the character that splitLines cuts at.
    const QChar cr(13);
    QString code;
    code.reserve(1600);
    auto line = [&](const QString &text) {
        code += text;
        code += cr;
    };
    line(u"<!DOCTYPE html>"_s);
    line(u"<html>"_s);
    line(u"<head>"_s);
    line(u"<meta charset=\"utf-8\">"_s);
    line(u"<title>Marker Animations</title>"_s);
    line(u"<style>"_s);
    line(u"html, body, #map-canvas {"_s);
    line(u"height: 100%;"_s);
    line(u"margin: 0px;"_s);
    line(u"padding: 0px"_s);
    line(u"}"_s);
    line(u"</style>"_s);
    line(u"<script src=\""_s + scriptAddress + u"\"></script>"_s);
    line(u"<script src=\"geolocation-button.js\" type=\"text/javascript\"></script>"_s);
    line(u"<script>"_s);
    // Both variables get the same point: one centres the map, the other places the marker.
    line(u"var stockholm = new google.maps.LatLng("_s + lat + u", "_s + lon + u");"_s);
    line(u"var parliament = new google.maps.LatLng("_s + lat + u", "_s + lon + u");"_s);
    line(u"var marker;"_s);
    line(u"var map;"_s);
    line(u"function initialize() {"_s);
    line(u"var mapOptions = {"_s);
    // Written without quotes, so typeMap has to be a number in text form.
    line(u"zoom: "_s + typeMap + u","_s);
    line(u"center: stockholm"_s);
    line(u"};"_s);
    line(u"map = new google.maps.Map(document.getElementById('map-canvas'),"_s);
    line(u"mapOptions);"_s);
    line(u"marker = new google.maps.Marker({"_s);
    line(u"map:map,"_s);
    line(u"draggable:true,"_s);
    line(u"animation: google.maps.Animation.DROP,"_s);
    line(u"position: parliament"_s);
    line(u"});"_s);
    line(u"google.maps.event.addListener(marker, 'click', toggleBounce);"_s);
    line(u"}"_s);
    line(u"function toggleBounce() {"_s);
    line(u"if (marker.getAnimation() != null) {"_s);
    line(u"marker.setAnimation(null);"_s);
    line(u"} else {"_s);
    line(u"marker.setAnimation(google.maps.Animation.BOUNCE);"_s);
    line(u"}"_s);
    line(u"}"_s);
    // Waits for the load event because the map-canvas element comes later in the page than this
    // script.
    line(u"google.maps.event.addDomListener(window, 'load', initialize);"_s);
    line(u"</script>"_s);
    line(u"</head>"_s);
    line(u"<body>"_s);
    line(u"<div id=\"map-canvas\"></div>"_s);
    line(u"</body>"_s);
    line(u"</html>"_s);
    return code;
}

QStringList splitLines(const QString &code)
{
    // "a", CR, "b", CR splits into "a", "b" and an empty text, which is dropped. Only one is
    // removed, so a blank last line of the page survives; an empty code gives an empty list.
    QStringList lines = code.split(QChar(13));
    // The carriage return after the last line closes it; it does not start a new one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeLines(const QString &path, const QStringList &lines)
{
    // Collected in full first, so that both attempts below write the same bytes and can compare
    // the count written.
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toLocal8Bit();
        bytes += "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the old page only at commit; if the write
    // falls short, commit is not reached. The fallback lets it write directly where no temporary
    // file can be created.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return;
    // Replacing by rename fails on Windows while another process (the browser
    // engine still reading the last page, a virus scanner) holds the old file;
    // writing it in place then still works.
    QFile direct(path);
    // The flush brings out errors of buffered data here; otherwise they would surface only when
    // the file closes, after success was reported.
    if (direct.open(QIODevice::WriteOnly | QIODevice::Truncate) && direct.write(bytes) == bytes.size() &&
        direct.flush())
        return;
    throw AppError(QStringLiteral("Не удалось записать файл страницы карты «%1»: %2")
                       .arg(QDir::toNativeSeparators(path), direct.errorString()));
}

QString pageFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // mkpath also succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw AppError(
            QStringLiteral("Не удалось создать папку для страницы карты «%1».").arg(QDir::toNativeSeparators(folder)));
    return QDir(folder).filePath(QString::fromLatin1(FileName));
}

} // namespace MapPage
