/*
 * Drives the map window by clicks, keys and direct calls, then checks its fields, the page file on
 * disk, the recorded requests, the scripted dialogs and the gauge. Before each test, init starts a
 * server with a good reply, writes settings that lead to it, installs the dialog script and only
 * then creates the form. Creating the form sends nothing; showing it runs the lookup, writes the
 * page and opens it. A test that wants another reply, timeout, host or engine folder must
 * therefore arrange it before showForm. TypeMap, the zoom as text, lives outside the form and is
 * read directly.
 */
#include "GuiTestSupport.h"

#include "DialogScript.h"
#include "map/LocationLookup.h"
#include "map/MapPage.h"
#include "map/MapTables.h"
#include "map/Unit13.h"
#include "support_httpserver.h"
#include "toolkit/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTextLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The map window against a local location service; the page's map script
// points at a closed local port, so the browser never needs the internet.
class TestForm13 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void createdState();
    void showLooksUpAndOpensPage();
    // Qt Test runs the slot of the same name once for each row made here, with init and cleanup
    // around each row.
    void failedLookupLeavesEverything_data();
    void failedLookupLeavesEverything();
    void missingMarkersClearFields();
    void stopsAndScale();
    void pressWithoutSelection();
    void keyboardInListChangesNothing();
    void typedScaleText();
    void gaugeFollowsProgress();
    void unwritablePageFile();
    void invalidCoordinateTyped();
    void withoutTheBrowserEngineEverythingElseWorks();
    void withoutTheMapServiceTheMapAreaSaysSo();
    void theErrorBoxKeepsTheAddressOnOneLine();
    void keepAddressesWhole_data();
    void keepAddressesWhole();

private:
    static const QByteArray Target;
    static QByteArray replyBody(const char *lon, const char *lat)
    {
        // Longitude comes first here, while the page's LatLng takes latitude first. The numbers
        // are passed as text so that their digits can be compared exactly.
        return QByteArray("ymaps.geolocation = {\"longitude\":") + lon + ",\"latitude\":" + lat +
               ",\"isHighAccuracy\":false,\"city\":\"Шымкент\"};";
    }
    QByteArray pageBytes() const
    {
        // Opened without text mode, so "\r\n" arrives as it was written. A file that is missing or
        // cannot be opened gives an empty array.
        QFile file(MapPage::pageFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void showForm()
    {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    void pressOnStop(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        // Item rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list itself.
        QListWidget *list = m_form->sListBox1;
        QTest::mouseClick(list->viewport(), button, {}, list->visualItemRect(list->item(row)).center());
    }
    // Returns at once if an end is already noted. To wait for a further load, clear m_finished
    // before starting it, as withoutTheMapServiceTheMapAreaSaysSo does.
    void waitLoaded()
    {
        // The end of loading reports a progress below 1 and fills the gauge,
        // whether the map came or not.
        QTRY_VERIFY_WITH_TIMEOUT(m_finished.count() > 0, 30000);
        QCOMPARE(m_form->sGauge1->value(), m_form->sGauge1->maximum());
        QCOMPARE(m_form->sGauge1->text(), u"100%"_s);
    }

    // Made once in initTestCase and kept for the whole run; the server, the form and the dialog
    // installer are rebuilt for each test.
    std::unique_ptr<QTemporaryDir> m_settingsDir;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<TForm13> m_form;
    RecordingScript m_script;
    std::unique_ptr<DialogScriptInstaller> m_installed;
    QList<int> m_finished;
};

const QByteArray TestForm13::Target = "/2.0/?load=package.full&lang=ru-RU";

void TestForm13::initTestCase()
{
    // Sends the user's INI settings to a temporary folder, so the hosts written by init do not
    // reach the real configuration. It has to happen before the first QSettings object is made.
    m_settingsDir = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir->path());
}

void TestForm13::init()
{
    QTest::failOnWarning(TestSupport::anyWarning());
    m_server = std::make_unique<LocalHttpServer>();
    LocalHttpServer::Reply reply;
    reply.headers = {{"Content-Type", "application/javascript; charset=utf-8"},
                     {"Set-Cookie", "yandexuid=777; Path=/"}};
    // These differ from the form's starting coordinates, 42.3211264 and 69.5644688, so a changed
    // field shows that the reply was used.
    reply.body = replyBody("69.5945549", "42.3248799");
    m_server->route(Target, reply);
    quint16 closedPort = 0;
    {
        // Takes a free port and gives it up at the end of the scope, so the map script's host
        // refuses connections instead of leaving them hanging.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        closedPort = closed.serverPort();
    }
    {
        // The inner scope destroys the settings object, which writes the values out before the
        // form is created.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, u"Sdobnica"_s, u"sdobnica"_s);
        settings.setValue(u"services/locationHost"_s, m_server->host());
        settings.setValue(u"services/mapScriptHost"_s, u"127.0.0.1:%1"_s.arg(closedPort));
    }
    // Removes what an earlier test left behind. Tests that expect no page file, such as
    // failedLookupLeavesEverything, need this clean start.
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
    m_script.clear();
    // Installed before the form and removed after it, so a dialog opened at any point in the
    // form's life goes to the script and cannot block the run.
    m_installed = std::make_unique<DialogScriptInstaller>(&m_script);
    m_form = std::make_unique<TForm13>();
    m_finished.clear();
    connect(m_form->WebBrowser1, &Browser::progressChange, this, [this](int progress, int) {
        // Without the engine, navigate also reports -1, though nothing was loaded. The isCreated
        // check keeps such reports out of m_finished.
        if (progress < 0 && m_form->WebBrowser1->isCreated()) // the end of a load, not its start at 0
            m_finished << progress;
    });
}

void TestForm13::cleanup()
{
    // Taken down in reverse order: the form goes first, while the dialog script and the server it
    // may use still exist.
    m_form.reset();
    m_installed.reset();
    m_server.reset();
}

void TestForm13::createdState()
{
    QCOMPARE(TypeMap, u"15"_s);
    QCOMPARE(m_form->Latitude->text(), u"42.3211264"_s);
    QCOMPARE(m_form->Longitude->text(), u"69.5644688"_s);
    QCOMPARE(m_form->MapType->count(), 18);
    // The box shows "200       M" but no item is chosen. Until one is, a stop keeps the current
    // zoom, as stopsAndScale checks.
    QCOMPARE(m_form->MapType->currentIndex(), -1);
    QCOMPARE(m_form->MapType->currentText(), u"200       M"_s);
    // The space at the end belongs to the item's text.
    QCOMPARE(m_form->MapType->itemText(13), u"500       M "_s);
    QCOMPARE(m_form->sListBox1->count(), 15);
    QCOMPARE(m_form->sListBox1->item(0)->text(), u"ост.Нариманова (Аскарова)"_s);
    QCOMPARE(m_form->sListBox1->selectedRow(), -1);
    QCOMPARE(m_form->sGauge1->value(), 0);
    QCOMPARE(m_form->sGauge1->maximum(), 100);
    QCOMPARE(m_form->sGauge1->text(), u"0%"_s);
    QVERIFY(m_form->Memo1->isHidden());
    QCOMPARE(m_form->Memo1->toPlainText(), QString());
    QVERIFY(m_form->GeneratedHTML);
    QVERIFY(!m_form->WebBrowser1->isCreated());
    QCOMPARE(m_form->WebBrowser1->geometry(), QRect(8, 53, 497, 356));
    QCOMPARE(m_form->IdHTTP1->timeout(), HttpClient::DefaultTimeout);
    QCOMPARE(m_form->IdHTTP1->maxRedirects(), 15);
    // Creating the form asks the service nothing; the first request comes with the first showing.
    QVERIFY(m_server->requests().isEmpty());
}

void TestForm13::showLooksUpAndOpensPage()
{
    showForm();
    QVERIFY2(!m_script.unexpected(), qPrintable(m_script.report()));
    // No extra waiting is needed: the lookup is complete by the time showForm returns.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests()[0].headers.value("user-agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    QCOMPARE(m_form->Memo1->toPlainText(), QString::fromUtf8(replyBody("69.5945549", "42.3248799")));
    QCOMPARE(m_form->Latitude->text(), u"42.3248799"_s);
    QCOMPARE(m_form->Longitude->text(), u"69.5945549"_s);
    // A successful lookup sets the zoom to 8, down from the 15 the form starts with.
    QCOMPARE(TypeMap, u"8"_s);

    QCOMPARE(m_form->CodeHTML.count(QChar(13)), 48);
    QCOMPARE(m_form->GeneratedHTML->size(), 48);
    QCOMPARE(m_form->GeneratedHTML->at(15), u"var stockholm = new google.maps.LatLng(42.3248799, 69.5945549);"_s);
    QCOMPARE(m_form->GeneratedHTML->at(21), u"zoom: 8,"_s);
    const QByteArray bytes = pageBytes();
    QCOMPARE(bytes.count("\r\n"), 48);
    QVERIFY(bytes.contains("zoom: 8,\r\n"));
    QVERIFY(m_form->WebBrowser1->isCreated());
    QCOMPARE(m_form->WebBrowser1->url(), QUrl::fromLocalFile(MapPage::pageFilePath()));
    waitLoaded();

    // Every showing asks again, with the cookie of the first reply.
    m_form->close();
    QVERIFY(m_form->isHidden());
    // A value the service never sends, so finding 42.3248799 again proves that the second lookup
    // filled the field.
    m_form->Latitude->setText(u"1"_s);
    showForm();
    QCOMPARE(m_server->requests().size(), 2);
    // Only the name and value go back; the Path attribute of Set-Cookie does not.
    QCOMPARE(m_server->requests()[1].headers.value("cookie"), QByteArray("yandexuid=777"));
    QCOMPARE(m_form->Latitude->text(), u"42.3248799"_s);
    // And so does every press of the button.
    QTest::mouseClick(m_form->sButton2, Qt::LeftButton);
    QCOMPARE(m_server->requests().size(), 3);
    QVERIFY2(!m_script.unexpected(), qPrintable(m_script.report()));
}

void TestForm13::failedLookupLeavesEverything_data()
{
    QTest::addColumn<QString>("failure");
    // A fragment to be found in the dialog's text, not the whole message.
    QTest::addColumn<QString>("message");
    QTest::newRow("404") << u"404"_s << u"404"_s;
    QTest::newRow("no reply") << u"silent"_s << u"не ответил"_s;
    QTest::newRow("too many redirects") << u"redirects"_s << u"перенаправлений"_s;
}

void TestForm13::failedLookupLeavesEverything()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    if (failure == u"404"_s) {
        // The body holds well-formed coordinates 1 and 2, so they would turn up in the fields if a
        // 404 were read like a good reply.
        LocalHttpServer::Reply missing;
        missing.status = 404;
        missing.reason = "Not Found";
        missing.body = replyBody("1", "2"); // an error page's body is never used
        m_server->route(Target, missing);
    } else if (failure == u"silent"_s) {
        LocalHttpServer::Reply silent;
        silent.silent = true;
        m_server->route(Target, silent);
        // Shortens the wait for a server that never answers; the default timeout would hold up the
        // test for longer.
        m_form->IdHTTP1->setTimeout(300ms);
    } else {
        // The first reply and the 16 hops make 17 redirects, more than the 15 the client allows,
        // so /end needs no route.
        m_server->redirectChain(16, "/end");
        LocalHttpServer::Reply start;
        start.status = 302;
        start.reason = "Found";
        start.headers = {{"Location", "/hop/16"}};
        m_server->route(Target, start);
    }
    // The answer is queued first because the dialog opens while the form is being shown.
    m_script.pushButton(Dialogs::Button::Ok);
    showForm();
    QVERIFY(m_form->isVisible()); // shown all the same
    QCOMPARE(m_script.prompts().size(), 1);
    QCOMPARE(m_script.lastPrompt().kind, Dialogs::Kind::Exception);
    QVERIFY2(m_script.lastPrompt().text.contains(message), qPrintable(m_script.lastPrompt().text));
    QCOMPARE(m_form->Memo1->toPlainText(), QString());
    QCOMPARE(m_form->Latitude->text(), u"42.3211264"_s);
    QCOMPARE(m_form->Longitude->text(), u"69.5644688"_s);
    QCOMPARE(TypeMap, u"15"_s);
    QVERIFY(!m_form->WebBrowser1->isCreated());
    // The page is neither written nor opened after a failed lookup, so the window does not present
    // a place that was not found.
    QVERIFY(!QFile::exists(MapPage::pageFilePath()));
    // The map area says why there is no map.
    QVERIFY2(m_form->WebBrowser1->message().startsWith(u"Нет связи с картографической службой"_s),
             qPrintable(m_form->WebBrowser1->message()));
    // The attempt is over: the gauge does not stand at 0% as if it never began.
    QCOMPARE(m_form->sGauge1->text(), u"100%"_s);

    // "Показать на карте" then shows the initial place at zoom 15.
    QTest::mouseClick(m_form->sButton1, Qt::LeftButton);
    QCOMPARE(m_form->GeneratedHTML->at(15), u"var stockholm = new google.maps.LatLng(42.3211264, 69.5644688);"_s);
    QCOMPARE(m_form->GeneratedHTML->at(21), u"zoom: 15,"_s);
    QVERIFY(pageBytes().contains("LatLng(42.3211264, 69.5644688);\r\n"));
    QVERIFY(m_form->WebBrowser1->isCreated());
    // Still one prompt: this button draws the fields as they stand and does not ask the service,
    // whose route would fail again.
    QCOMPARE(m_script.prompts().size(), 1);
}

void TestForm13::missingMarkersClearFields()
{
    LocalHttpServer::Reply other;
    other.headers = {{"Content-Type", "text/html; charset=windows-1251"}};
    // Cyrillic text in windows-1251. Memo1 shows it correctly only if the charset named in the
    // header is used to decode it.
    other.body = "<html>\xcd\xe5\xf2 \xe4\xe0\xed\xed\xfb\xf5</html>";
    m_server->route(Target, other);
    showForm();
    QVERIFY2(!m_script.unexpected(), qPrintable(m_script.report()));
    QCOMPARE(m_form->Memo1->toPlainText(), u"<html>Нет данных</html>"_s);
    // A reply without the markers still counts as a successful lookup: both fields are emptied,
    // the zoom becomes 8 and the page is opened. A failed request leaves all of that alone.
    QCOMPARE(m_form->Latitude->text(), QString());
    QCOMPARE(m_form->Longitude->text(), QString());
    QCOMPARE(TypeMap, u"8"_s);
    QCOMPARE(m_form->GeneratedHTML->at(15), u"var stockholm = new google.maps.LatLng(, );"_s);
    QVERIFY(m_form->WebBrowser1->isCreated());
}

void TestForm13::stopsAndScale()
{
    showForm();
    QCOMPARE(TypeMap, u"8"_s);
    // No scale item chosen yet: the stop is shown at the lookup's zoom.
    pressOnStop(3);
    QCOMPARE(m_form->sListBox1->selectedRow(), 3);
    QCOMPARE(m_form->Latitude->text(), u"42.3152399"_s);
    QCOMPARE(m_form->Longitude->text(), u"69.5573265"_s);
    QCOMPARE(TypeMap, u"8"_s);
    QVERIFY(pageBytes().contains("LatLng(42.3152399, 69.5573265);\r\n"));

    // Choosing a scale item with the keyboard sets the zoom to its index.
    QTest::keyClick(m_form->MapType, Qt::Key_Down);
    QCOMPARE(m_form->MapType->currentIndex(), 0);
    QCOMPARE(m_form->MapType->currentText(), u"10000 KM"_s);
    QCOMPARE(TypeMap, u"0"_s);
    QVERIFY(pageBytes().contains("zoom: 0,\r\n"));
    m_form->MapType->setCurrentIndex(16);
    // setCurrentIndex alone does not send activated, which Qt keeps for a user's choice, so the
    // test sends it itself.
    Q_EMIT m_form->MapType->activated(16);
    QCOMPARE(TypeMap, u"16"_s);

    // From now on every stop uses the scale item's zoom, even after a lookup.
    QTest::mouseClick(m_form->sButton2, Qt::LeftButton);
    // The lookup puts the zoom back to 8 but leaves item 16 chosen in the box. The next stop takes
    // the zoom from the box, hence 16 again.
    QCOMPARE(TypeMap, u"8"_s);
    pressOnStop(11);
    QCOMPARE(m_form->Longitude->text(), u"69.528162"_s);
    QCOMPARE(TypeMap, u"16"_s);

    // Another button does not select; it shows the stop selected already.
    m_form->Latitude->setText(u"0"_s);
    pressOnStop(0, Qt::RightButton);
    QCOMPARE(m_form->sListBox1->selectedRow(), 11);
    QCOMPARE(m_form->Latitude->text(), u"42.3538448"_s);

    // The same stop twice rewrites the file both times.
    QFile::remove(MapPage::pageFilePath());
    pressOnStop(11);
    QVERIFY(QFile::exists(MapPage::pageFilePath()));
    QVERIFY2(!m_script.unexpected(), qPrintable(m_script.report()));
}

void TestForm13::pressWithoutSelection()
{
    showForm();
    // Typed after the lookup, so these values reach the page only if it is drawn from the fields.
    m_form->Latitude->setText(u"42.1"_s);
    m_form->Longitude->setText(u"69.1"_s);
    QFile::remove(MapPage::pageFilePath());
    // Row 14 is the last of the 15. The right button does not select it, so the row stays -1 and
    // no stop's coordinates are filled in, yet the page is written.
    const QRect last = m_form->sListBox1->visualItemRect(m_form->sListBox1->item(14));
    QTest::mouseClick(m_form->sListBox1->viewport(), Qt::RightButton, {}, last.center());
    QCOMPARE(m_form->sListBox1->selectedRow(), -1);
    QCOMPARE(m_form->Latitude->text(), u"42.1"_s);
    QCOMPARE(m_form->Longitude->text(), u"69.1"_s);
    QCOMPARE(TypeMap, u"8"_s);
    QVERIFY(pageBytes().contains("LatLng(42.1, 69.1);\r\n"));
}

void TestForm13::keyboardInListChangesNothing()
{
    showForm();
    const QString latitude = m_form->Latitude->text();
    QFile::remove(MapPage::pageFilePath());
    m_form->sListBox1->setFocus();
    // Moving through the list by keyboard neither fills the fields nor writes the page; a mouse
    // press is what shows a stop.
    QTest::keyClick(m_form->sListBox1, Qt::Key_Down);
    QTest::keyClick(m_form->sListBox1, Qt::Key_Down);
    QCOMPARE(m_form->Latitude->text(), latitude);
    QVERIFY(!QFile::exists(MapPage::pageFilePath()));
}

void TestForm13::typedScaleText()
{
    showForm();
    QFile::remove(MapPage::pageFilePath());
    // Typing rewrites the page, but with no item chosen the zoom stays 8 and does not become 7.
    // The typed text is not added to the list either.
    QTest::keyClicks(m_form->MapType->lineEdit(), u"7"_s);
    QCOMPARE(m_form->MapType->currentIndex(), -1);
    QCOMPARE(TypeMap, u"8"_s);
    QVERIFY(QFile::exists(MapPage::pageFilePath()));
    QCOMPARE(m_form->MapType->count(), 18);
}

void TestForm13::gaugeFollowsProgress()
{
    // The cases share one form and run in order, so each starts from the gauge the one before has
    // left.
    struct Case
    {
        int progress, maximum, value, gaugeMaximum;
        // A positive progress sets both value and maximum, and the text is their share: 3 of 10
        // gives 30%. In the rows with 0 and -1 the value drops to 0 while the gauge's maximum is
        // 10, as in the row before, and not the 100 passed in.
        const char *text;
    } cases[] = {{50, 100, 50, 100, "50%"}, {3, 10, 3, 10, "30%"},  {0, 100, 0, 10, "0%"},
                 {7, 10, 7, 10, "70%"},     {-1, 100, 0, 10, "0%"}, {100, 100, 100, 100, "100%"}};
    for (const Case &c : cases) {
        m_form->WebBrowser1ProgressChange(c.progress, c.maximum);
        QCOMPARE(m_form->sGauge1->value(), c.value);
        QCOMPARE(m_form->sGauge1->maximum(), c.gaugeMaximum);
        QCOMPARE(m_form->sGauge1->text(), QString::fromLatin1(c.text));
    }
}

void TestForm13::unwritablePageFile()
{
    m_script.pushButton(Dialogs::Button::Ok);
    // A folder at the file's own path makes opening it for writing fail whatever rights the user
    // has.
    QVERIFY(QDir().mkpath(MapPage::pageFilePath())); // a folder where the file should be
    // The form is not shown here, so no lookup replaces this value and the longitude is still the
    // starting one.
    m_form->Latitude->setText(u"42.5"_s);
    QTest::mouseClick(m_form->sButton1, Qt::LeftButton);
    QCOMPARE(m_script.prompts().size(), 1);
    QCOMPARE(m_script.lastPrompt().kind, Dialogs::Kind::Exception);
    QVERIFY2(m_script.lastPrompt().text.contains(u"ZEDIdav.html"_s), qPrintable(m_script.lastPrompt().text));
    // The page text is built before the file is opened, so it holds the new latitude although
    // nothing could be saved.
    QVERIFY(m_form->CodeHTML.contains(u"LatLng(42.5, 69.5644688);"_s));
    QVERIFY(!m_form->WebBrowser1->isCreated()); // never told to navigate
}

void TestForm13::invalidCoordinateTyped()
{
    // With a decimal comma the text is not taken as a number: the page gets nothing in its place,
    // while the field keeps what was typed.
    m_form->Latitude->setText(u"42,32"_s);
    QTest::mouseClick(m_form->sButton1, Qt::LeftButton);
    QCOMPARE(m_form->Latitude->text(), u"42,32"_s);
    QCOMPARE(m_form->GeneratedHTML->at(15), u"var stockholm = new google.maps.LatLng(, 69.5644688);"_s);
    QVERIFY(m_form->WebBrowser1->isCreated());
    // The map script on this page cannot be parsed, but the page still finishes loading and fills
    // the gauge.
    waitLoaded();
}

// The engine module cannot be loaded: the map area says so, and the lookup,
// the page, the stops and the scale work as ever.
void TestForm13::withoutTheBrowserEngineEverythingElseWorks()
{
    QTemporaryDir empty;
    const QStringList before = Browser::engineDirectories();
    const auto restore = qScopeGuard([&] { Browser::setEngineDirectories(before); });
    // The module is looked for when a page is first opened, so the folders must be changed before
    // the form is shown.
    Browser::setEngineDirectories({empty.path()});
    // A spy of its own, because m_finished leaves out reports made while no engine exists.
    QSignalSpy progress(m_form->WebBrowser1, &Browser::progressChange);
    showForm();
    QVERIFY2(m_script.prompts().isEmpty(), qPrintable(m_script.report()));
    QCOMPARE(m_form->Latitude->text(), u"42.3248799"_s);
    QCOMPARE(TypeMap, u"8"_s);
    QVERIFY(pageBytes().contains("zoom: 8,\r\n"));
    QVERIFY(!m_form->WebBrowser1->isCreated());
    QVERIFY2(m_form->WebBrowser1->message().startsWith(u"Карту показать нельзя"_s),
             qPrintable(m_form->WebBrowser1->message()));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toInt(), -1);
    // With no engine nothing was loaded, so the gauge stays empty; after a failed lookup it stands
    // at 100% instead.
    QCOMPARE(m_form->sGauge1->value(), 0);

    pressOnStop(2);
    QCOMPARE(m_form->Latitude->text(), MapTables::stops()[2].latitude);
    QVERIFY(pageBytes().contains(MapTables::stops()[2].latitude.toUtf8()));
    // Showing the stop tries to open the page again, and the explanation must still be there
    // afterwards.
    QVERIFY(!m_form->WebBrowser1->message().isEmpty());
    QVERIFY2(m_script.prompts().isEmpty(), qPrintable(m_script.report()));
}

// The map script's host is a closed port here, as with no internet: the page
// loads, its map does not, and the browser area says why in the window's
// colours instead of staying white. A stop still fills the coordinates.
void TestForm13::withoutTheMapServiceTheMapAreaSaysSo()
{
    showForm();
    waitLoaded();
    // Polled separately, since the message may appear only after the page itself has finished
    // loading.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->WebBrowser1->message().isEmpty(), 30000);
    QVERIFY2(m_form->WebBrowser1->message().startsWith(u"Нет связи с картографической службой"_s),
             qPrintable(m_form->WebBrowser1->message()));
    auto *message = m_form->WebBrowser1->findChild<QLabel *>(u"message"_s);
    QVERIFY(message && message->isVisible());
    const QImage shown = message->grab().toImage();
    // Samples the middle of the label near its top edge to test the background colour.
    QCOMPARE(shown.pixelColor(shown.width() / 2, 6), QColor(128, 64, 64));
    QVERIFY2(m_script.prompts().isEmpty(), qPrintable(m_script.report()));

    // Forgets the first load, or the waitLoaded below would return before the stop's page has
    // finished.
    m_finished.clear();
    pressOnStop(1);
    QCOMPARE(m_form->Latitude->text(), MapTables::stops()[1].latitude);
    waitLoaded();
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->WebBrowser1->message().isEmpty(), 30000);
}

// The location service out of reach: the error box wraps its text around
// the service's address, never inside it, as the real box lays it out.
void TestForm13::theErrorBoxKeepsTheAddressOnOneLine()
{
    quint16 closedPort = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        closedPort = closed.serverPort();
    }
    {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, u"Sdobnica"_s, u"sdobnica"_s);
        // Changed after init has made the form. It still takes effect, because the host is read
        // when the lookup runs.
        settings.setValue(u"services/locationHost"_s, u"127.0.0.1:%1"_s.arg(closedPort));
    }
    m_script.pushButton(Dialogs::Button::Ok);
    showForm();
    QCOMPARE(m_script.prompts().size(), 1);
    const Dialogs::Prompt prompt = m_script.lastPrompt();
    QCOMPARE(prompt.kind, Dialogs::Kind::Exception);
    const QString address = u"http://127.0.0.1:%1/2.0/?load=package.full&lang=ru-RU"_s.arg(closedPort);
    QString plain = prompt.text;
    // The message carries invisible word joiners inside the address, so they are taken out before
    // comparing with the plain form.
    plain.remove(QChar(LocationLookup::WordJoiner));
    QVERIFY2(plain.contains(address), qPrintable(plain));

    // The script only records the prompt, so the real box is built from it here to get its true
    // width and font.
    std::unique_ptr<QMessageBox> box(Dialogs::createMessageBox(prompt));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // The object name Qt itself gives to the text label of a QMessageBox.
    auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
    QVERIFY(label);
    // The label's own text laid out at its own width, in its font, as it wraps.
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    // createLine hands out one line at a time and returns an invalid one when the text is used up.
    // The width must be set on each, as it decides where the next begins.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label->contentsRect().width());
        lines << line;
    }
    layout.endLayout();
    // On a single line the address could not be split, and the check below would pass without
    // testing anything.
    QVERIFY2(lines.size() > 1, "the message fits one line: nothing to wrap");
    // Where the address starts and ends in the label's text.
    const QString shown = label->text();
    // matched counts the address characters found in a row; first and last are positions in the
    // label's text, joiners included.
    qsizetype first = -1, last = -1, matched = 0;
    for (qsizetype i = 0; i < shown.size() && matched < address.size(); ++i) {
        if (shown[i] == QChar(LocationLookup::WordJoiner))
            continue;
        // On a mismatch the search starts over, at 1 if this character is itself the address's
        // first one. A stray "h" sets first, but the next "h" that begins a match moves it. The
        // loop stops at a full match, which leaves last on the address's final character.
        matched = shown[i] == address[matched] ? matched + 1 : (shown[i] == address[0] ? 1 : 0);
        if (matched == 1)
            first = i;
        last = i;
    }
    QCOMPARE(matched, address.size());
    // Gives the number of the laid-out line that holds a position, or -1 if none does.
    const auto lineOf = [&](qsizetype position) {
        for (int n = 0; n < lines.size(); ++n)
            if (position >= lines[n].textStart() && position < lines[n].textStart() + lines[n].textLength())
                return n;
        return -1;
    };
    // Needed before the comparison: two positions outside the lines would both give -1 and count
    // as equal.
    QVERIFY(lineOf(first) >= 0);
    QCOMPARE(lineOf(last), lineOf(first));
    // And the gauge says the attempt is over.
    QCOMPARE(m_form->sGauge1->text(), u"100%"_s);
}

void TestForm13::keepAddressesWhole_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("joined"); // "|" marks a word joiner
    // The joiners stand between neighbouring characters from the start of the name up to the next
    // space, so the colon after "ru" is held on as well. None is put beside a space, where the
    // text may still wrap.
    QTest::newRow("host") << u"Не удалось найти сервер api-maps.yandex.ru: Host not found"_s
                          << u"Не удалось найти сервер a|p|i|-|m|a|p|s|.|y|a|n|d|e|x|.|r|u|: Host not found"_s;
    QTest::newRow("address") << u"Сервер http://a-b.kz/2.0/?x=1 отказал"_s
                             << u"Сервер h|t|t|p|:|/|/|a|-|b|.|k|z|/|2|.|0|/|?|x|=|1 отказал"_s;
    // A message without a host or address comes back unchanged; the bare number 404 is not taken
    // for one.
    QTest::newRow("no address") << u"Сервер вернул ошибку 404 (Not Found)"_s
                                << u"Сервер вернул ошибку 404 (Not Found)"_s;
}

void TestForm13::keepAddressesWhole()
{
    QFETCH(QString, message);
    QFETCH(QString, joined);
    // The joiner is invisible in source text, so the rows use "|", which is swapped for the real
    // character here.
    joined.replace(u'|', QChar(LocationLookup::WordJoiner));
    QCOMPARE(LocationLookup::keepAddressesWhole(message), joined);
}

SDOBNICA_TEST_MAIN(TestForm13)
#include "test_form13.moc"
