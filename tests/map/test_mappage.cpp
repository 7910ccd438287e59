/*
 * Checks the generated map page, the tables behind the map form and the service host settings,
 * none of which needs a network. Page code is built as one string with CR line ends, split into
 * lines and written to disk with CR LF, and the tests follow it through these stages. Coordinates
 * and host names are the outside values that end up inside the page's script, so their checks get
 * long tables of good and bad input. Tests that write files or settings mostly work in a temporary
 * folder of their own.
 */
#include "TestSupport.h"

#include "data/AppError.h"
#include "map/MapPage.h"
#include "map/MapTables.h"
#include "map/ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

class TestMapPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void templateLines();
    void invalidCoordinatesLeaveEmptyPlaces();
    void coordinateCheck_data();
    void coordinateCheck();
    void fileBytes();
    void fileRewrittenWhole();
    void unwritableFileNamesIt();
    void pageFileInCacheFolder();
    void zoomItems_data();
    void zoomItems();
    void zoomStep_data();
    void zoomStep();
    void stops();
    void gaugeStep_data();
    void gaugeStep();
    void settingsDefaultsAndOverrides();
    void hostValidation_data();
    void hostValidation();
    void invalidSettingIsAClearError();
};

static QStringList pageLines(const QString &code)
{
    return MapPage::splitLines(code);
}

void TestMapPage::templateLines()
{
    const QString code =
        MapPage::generate(u"42.3211264"_s, u"69.5644688"_s, u"15"_s, MapPage::scriptAddress(u"maps.example.test"_s));
    // Each of the 48 lines, the last included, ends with a CR. Splitting must still give 48
    // entries, with no empty one after the final CR.
    QCOMPARE(code.count(QChar(13)), 48);
    QCOMPARE(code.count(QChar(10)), 0);
    QVERIFY(code.endsWith(QChar(13)));
    const QStringList lines = pageLines(code);
    QCOMPARE(lines.size(), 48);
    // Indexes count from zero, so lines[47] is the last line. Only lines that carry inserted
    // values or fixed anchors are compared.
    QCOMPARE(lines[0], u"<!DOCTYPE html>"_s);
    QCOMPARE(lines[3], u"<meta charset=\"utf-8\">"_s);
    QCOMPARE(lines[12], u"<script src=\"https://maps.example.test/maps/api/js?v=3.exp\"></script>"_s);
    QCOMPARE(lines[13], u"<script src=\"geolocation-button.js\" type=\"text/javascript\"></script>"_s);
    // Latitude comes before longitude, and the same pair is inserted in two places that must
    // agree.
    QCOMPARE(lines[15], u"var stockholm = new google.maps.LatLng(42.3211264, 69.5644688);"_s);
    QCOMPARE(lines[16], u"var parliament = new google.maps.LatLng(42.3211264, 69.5644688);"_s);
    QCOMPARE(lines[21], u"zoom: 15,"_s);
    QCOMPARE(lines[24], u"map = new google.maps.Map(document.getElementById('map-canvas'),"_s);
    QCOMPARE(lines[41], u"google.maps.event.addDomListener(window, 'load', initialize);"_s);
    QCOMPARE(lines[45], u"<div id=\"map-canvas\"></div>"_s);
    QCOMPARE(lines[47], u"</html>"_s);
    for (const QString &line : lines)
        QVERIFY2(!line.startsWith(u' ') && !line.startsWith(u'\t'), qPrintable(line));
}

void TestMapPage::invalidCoordinatesLeaveEmptyPlaces()
{
    // A decimal comma and a piece of script both fail the coordinate check. Their places stay
    // empty while the rest of the page, the zoom included, is generated as usual with the same
    // number of lines.
    const QStringList lines =
        pageLines(MapPage::generate(u"42,32"_s, u"69.59); alert(1); ("_s, u"8"_s, MapPage::scriptAddress(u"h"_s)));
    QCOMPARE(lines.size(), 48);
    QCOMPARE(lines[15], u"var stockholm = new google.maps.LatLng(, );"_s);
    QCOMPARE(lines[16], u"var parliament = new google.maps.LatLng(, );"_s);
    QCOMPARE(lines[21], u"zoom: 8,"_s);
    // A space the reply left after a colon is dropped for the page only.
    QCOMPARE(pageLines(MapPage::generate(u" 42.5"_s, u" 69.59 "_s, u"8"_s, u"x"_s))[15],
             u"var stockholm = new google.maps.LatLng(42.5, 69.59);"_s);
}

void TestMapPage::coordinateCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("initial latitude") << u"42.3211264"_s << u"42.3211264"_s;
    QTest::newRow("six decimals") << u"69.572494"_s << u"69.572494"_s;
    QTest::newRow("spaces around") << u"  69.59 "_s << u"69.59"_s;
    // Accepted text is passed on as written apart from the outer spaces: the plus sign, "-.5" and
    // "5." are not rewritten into another form.
    QTest::newRow("plus sign") << u"+42"_s << u"+42"_s;
    QTest::newRow("minus, point first") << u"-.5"_s << u"-.5"_s;
    QTest::newRow("point last") << u"5."_s << u"5."_s;
    QTest::newRow("whole number") << u"0"_s << u"0"_s;
    QTest::newRow("comma") << u"42,32"_s << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("only spaces") << u"   "_s << QString();
    // At least one digit is required; a point or a sign alone is not a number.
    QTest::newRow("point alone") << u"."_s << QString();
    QTest::newRow("sign alone") << u"-"_s << QString();
    QTest::newRow("two signs") << u"+-1"_s << QString();
    QTest::newRow("two points") << u"1.2.3"_s << QString();
    QTest::newRow("exponent") << u"1e5"_s << QString();
    QTest::newRow("hex") << u"0x1F"_s << QString();
    // Trimming applies to the ends only; a space inside makes the whole text invalid.
    QTest::newRow("inner space") << u"42 .3"_s << QString();
    QTest::newRow("trailing letter") << u"42.3a"_s << QString();
    QTest::newRow("script") << u"1);location='x'//"_s << QString();
    // These are Arabic-Indic digits, which QChar::isDigit accepts. Only 0 to 9 may pass, as
    // JavaScript does not read the others as a number.
    QTest::newRow("non-ASCII digits") << u"\u0664\u0662.3"_s << QString();
}

void TestMapPage::coordinateCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, inserted);
    QCOMPARE(MapPage::coordinateForPage(text), inserted);
}

void TestMapPage::fileBytes()
{
    TestSupport::WorkDir dir;
    const QString path = dir.file(u"page.html"_s);
    const QString code =
        MapPage::generate(u"42.3211264"_s, u"69.5644688"_s, u"15"_s, MapPage::scriptAddress(u"maps.example.test"_s));
    MapPage::writeLines(path, MapPage::splitLines(code));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The three counts belong together: 48 pairs, 48 CR and 48 LF leave no room for a lone CR or
    // LF anywhere.
    QCOMPARE(bytes.count("\r\n"), 48);
    QCOMPARE(bytes.count('\r'), 48);
    QCOMPARE(bytes.count('\n'), 48);
    QVERIFY(bytes.endsWith("</html>\r\n"));
    QVERIFY(bytes.startsWith("<!DOCTYPE html>\r\n<html>\r\n"));
    // The cast matters where char is signed: a byte of 128 or more would be negative there and
    // pass the comparison.
    for (char c : bytes)
        QVERIFY2(static_cast<unsigned char>(c) < 128, "the page is plain ASCII");
    // The file is exactly the template with CR turned into CR LF.
    QString expected = code;
    expected.replace(QChar(13), u"\r\n"_s);
    QCOMPARE(bytes, expected.toLatin1());
}

void TestMapPage::fileRewrittenWhole()
{
    TestSupport::WorkDir dir;
    const QString path = dir.file(u"page.html"_s);
    // One line of 5000 characters gives 5002 bytes, and the second write needs only 6. Without
    // truncation the rest of the first text would still follow the new lines.
    MapPage::writeLines(path, QStringList(QString(5000, u'x')));
    MapPage::writeLines(path, {u"a"_s, u"b"_s});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a\r\nb\r\n"));
}

void TestMapPage::unwritableFileNamesIt()
{
    TestSupport::WorkDir dir;
    const QString path = dir.file(u"missing-folder/page.html"_s);
    try {
        MapPage::writeLines(path, {u"a"_s});
        // Reached only if no exception came; QFAIL records the failure and returns from the test.
        QFAIL("writing into a missing folder must fail");
    } catch (const AppError &error) {
        // The path is expected with the platform's own separators, as a user would see it.
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
    }
    QVERIFY(!QFile::exists(path));
}

void TestMapPage::pageFileInCacheFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    QVERIFY(!folder.isEmpty());
    // The folder is deleted with its contents first, so that pageFilePath has to create it. The
    // check further down that it is a folder would otherwise pass on one left from earlier.
    QDir(folder).removeRecursively();
    const QString path = MapPage::pageFilePath();
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QCOMPARE(QFileInfo(path).fileName(), u"ZEDIdav.html"_s);
    QVERIFY(QFileInfo(folder).isDir());
    MapPage::writeLines(path, {u"x"_s});
    QVERIFY(QFile::exists(path));
}

void TestMapPage::zoomItems_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("spaces");
    QTest::addColumn<QString>("unit");
    // Position in this table is the item's index. Within the KM rows each digit fewer means two
    // more spaces: "10000" has 1, "5000" has 3, "5" has 9. The M rows have two more than KM rows
    // of the same length, as in "500" with 7 instead of 5.
    const struct
    {
        const char *number;
        int spaces;
        const char *unit;
    } rows[] = {{"10000", 1, "KM"}, {"5000", 3, "KM"}, {"2000", 3, "KM"}, {"1000", 3, "KM"}, {"500", 5, "KM"},
                {"200", 5, "KM"},   {"100", 5, "KM"},  {"50", 7, "KM"},   {"20", 7, "KM"},   {"10", 7, "KM"},
                {"5", 9, "KM"},     {"2", 9, "KM"},    {"1", 9, "KM"},    {"500", 7, "M "},  {"200", 7, "M"},
                {"100", 7, "M"},    {"50", 9, "M"},    {"20", 9, "M"}};
    int index = 0;
    for (const auto &row : rows) {
        QTest::addRow("%d", index) << index << QString::fromLatin1(row.number) << row.spaces
                                   << QString::fromLatin1(row.unit);
        ++index;
    }
}

void TestMapPage::zoomItems()
{
    QFETCH(int, index);
    QFETCH(QString, number);
    QFETCH(int, spaces);
    QFETCH(QString, unit);
    const QStringList items = MapTables::zoomItems();
    QCOMPARE(items.size(), 18);
    // The comparison is exact, including the trailing space in the unit of item 13, "M ".
    QCOMPARE(items[index], number + QString(spaces, u' ') + unit);
}

void TestMapPage::zoomStep_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // The zoom is the chosen index written as text: item 13 gives "13" whatever the zoom was
    // before.
    QTest::newRow("10000 KM") << 0 << u"15"_s << u"0"_s;
    QTest::newRow("500 M") << 13 << u"15"_s << u"13"_s;
    QTest::newRow("200 M") << 14 << u"8"_s << u"14"_s;
    QTest::newRow("20 M") << 17 << u"15"_s << u"17"_s;
    // An index outside 0 to 17 leaves the earlier zoom as it was. The rows try -1 for no selection
    // and 18, the first one past the table, with different earlier values so that a fixed fallback
    // would be noticed.
    QTest::newRow("none keeps 15") << -1 << u"15"_s << u"15"_s;
    QTest::newRow("none keeps 8") << -1 << u"8"_s << u"8"_s;
    QTest::newRow("past the table") << 18 << u"8"_s << u"8"_s;
}

void TestMapPage::zoomStep()
{
    QFETCH(int, index);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(MapTables::zoomFor(index, before), after);
    // This is the text of item 14, with seven spaces between number and unit.
    QCOMPARE(MapTables::initialZoomText(), u"200       M"_s);
}

void TestMapPage::stops()
{
    const auto &stops = MapTables::stops();
    QCOMPARE(stops.size(), 15);
    QCOMPARE(stops[0].name, u"ост.Нариманова (Аскарова)"_s);
    QCOMPARE(stops[0].latitude, u"42.3203634"_s);
    QCOMPARE(stops[0].longitude, u"69.572494"_s);
    QCOMPARE(stops[11].name, u"ост.Алаш"_s);
    QCOMPARE(stops[11].longitude, u"69.528162"_s);
    QCOMPARE(stops[14].name, u"ост.Баян-Сулу"_s);
    QCOMPARE(stops[14].latitude, u"42.3248799"_s);
    QCOMPARE(stops[14].longitude, u"69.5945549"_s);
    QCOMPARE(MapTables::stopNames().size(), 15);
    QCOMPARE(MapTables::stopNames()[4], u"ост.Крытый рынок"_s);
    for (const auto &stop : stops) {
        QVERIFY2(MapPage::isDecimalCoordinate(stop.latitude), qPrintable(stop.name));
        QVERIFY2(MapPage::isDecimalCoordinate(stop.longitude), qPrintable(stop.name));
        // All stops lie in one small area, so the prefixes catch a mistyped value as well as a
        // latitude and longitude that were swapped.
        QVERIFY(stop.latitude.startsWith(u"42.3"_s) && stop.longitude.startsWith(u"69.5"_s));
    }
}

void TestMapPage::gaugeStep_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("setsMaximum");
    QTest::addColumn<int>("position");
    QTest::newRow("half") << 50 << 100 << true << 50;
    QTest::newRow("other maximum") << 3 << 10 << true << 3;
    QTest::newRow("one") << 1 << 100 << true << 1;
    // With no progress the position returns to 0 and the maximum is left alone; only a positive
    // progress sets both.
    QTest::newRow("zero") << 0 << 100 << false << 0;
    QTest::newRow("finished") << -1 << 100 << false << 0;
}

void TestMapPage::gaugeStep()
{
    QFETCH(int, progress);
    QFETCH(int, maximum);
    QFETCH(bool, setsMaximum);
    QFETCH(int, position);
    const MapTables::GaugeStep step = MapTables::gaugeStep(progress, maximum);
    QCOMPARE(step.setsMaximum, setsMaximum);
    // The maximum means something only when setsMaximum is true, so it is not looked at otherwise.
    if (setsMaximum)
        QCOMPARE(step.maximum, maximum);
    QCOMPARE(step.position, position);
}

void TestMapPage::settingsDefaultsAndOverrides()
{
    TestSupport::WorkDir dir;
    // Sends user-scope INI files to the temporary folder. It affects only QSettings objects made
    // afterwards, so it must come before the first host is read.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QCOMPARE(ServiceSettings::mapScriptHost(), u"maps.googleapis.com"_s);
    QCOMPARE(ServiceSettings::locationHost(), u"api-maps.yandex.ru"_s);
    {
        // The block ends the object's life, and its destructor writes the values to disk. The
        // reads below then go through the file.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, u"Sdobnica"_s, u"sdobnica"_s);
        QCOMPARE(QFileInfo(settings.fileName()).fileName(), u"sdobnica.ini"_s);
        settings.setValue(u"services/mapScriptHost"_s, u"maps.example.test"_s);
        settings.setValue(u"services/locationHost"_s, u"127.0.0.1:8080"_s);
    }
    QCOMPARE(ServiceSettings::mapScriptHost(), u"maps.example.test"_s);
    QCOMPARE(ServiceSettings::locationHost(), u"127.0.0.1:8080"_s);
    QVERIFY(QFile::exists(dir.file(u"Sdobnica/sdobnica.ini"_s)));
}

void TestMapPage::hostValidation_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("valid");
    QTest::newRow("name") << u"maps.googleapis.com"_s << true;
    QTest::newRow("name and port") << u"api-maps.yandex.ru:80"_s << true;
    QTest::newRow("address and port") << u"127.0.0.1:65535"_s << true;
    QTest::newRow("single label") << u"localhost"_s << true;
    QTest::newRow("empty") << QString() << false;
    // Port 0 and port 65536 lie just outside the allowed range of 1 to 65535, whose upper end is
    // tried above.
    QTest::newRow("port zero") << u"host:0"_s << false;
    QTest::newRow("port too big") << u"host:65536"_s << false;
    QTest::newRow("path") << u"host/evil"_s << false;
    // The map script host is placed inside a quoted src attribute, so a quote or angle bracket
    // could close it and add markup to the page.
    QTest::newRow("quote") << u"host\"><script>"_s << false;
    QTest::newRow("user info") << u"user@host"_s << false;
    QTest::newRow("scheme") << u"https://host"_s << false;
    QTest::newRow("leading hyphen") << u"-host"_s << false;
    QTest::newRow("empty label") << u"a..b"_s << false;
}

void TestMapPage::hostValidation()
{
    QFETCH(QString, host);
    QFETCH(bool, valid);
    QCOMPARE(ServiceSettings::isValidHost(host), valid);
}

void TestMapPage::invalidSettingIsAClearError()
{
    TestSupport::WorkDir dir;
    // A fresh folder keeps the settings written by the previous test out of this one.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, u"Sdobnica"_s, u"sdobnica"_s);
        // QSettings stores any text, so the bad value gets into the file and can be refused only
        // when it is read.
        settings.setValue(u"services/mapScriptHost"_s, u"x\"></script><script>alert(1)"_s);
    }
    try {
        ServiceSettings::mapScriptHost();
        QFAIL("an invalid host must be refused");
    } catch (const AppError &error) {
        // The message has to name the key, so that the user knows which entry to correct.
        QVERIFY2(error.message().contains(u"services/mapScriptHost"_s), qPrintable(error.message()));
    }
    // The keys are checked one by one: a bad script host does not stop the other service from
    // getting its default.
    QCOMPARE(ServiceSettings::locationHost(), u"api-maps.yandex.ru"_s);
}

SDOBNICA_CORE_TEST_MAIN(TestMapPage)
#include "test_mappage.moc"
