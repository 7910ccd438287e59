/*
 * Opens small local pages in the browser widget and checks what it reports through progressChange,
 * title, url and message. Loading is asynchronous, so a test connects its spy before calling
 * navigate and then lets waitFinished look for the end of loading. Tests that need the engine ask
 * engineBuilt first and skip, or stop early, when the module is not in the build folder. The test
 * of a missing engine points the module search at a temporary folder instead, so it runs with
 * either kind of build.
 */
#include "GuiTestSupport.h"

#include "map/MapPage.h"
#include "support_httpserver.h"
#include "toolkit/Browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>

using namespace Qt::StringLiterals;

// Starts the real web engine offscreen; no page here needs the internet.
class TestBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // failOnWarning holds only for the test function about to run, so it is set again before each
    // one.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void createdOnFirstNavigation();
    void pageWithUnreachableScriptFinishes();
    void withoutTheEngineTheAreaSaysWhy();
    void aMessageShowsWithOrWithoutTheEngine();

private:
    static bool engineBuilt()
    {
        // Looks only for the file, under either platform's suffix; it does not try to load it.
        return QFileInfo::exists(QDir(TestSupport::buildDir()).filePath(Browser::engineModuleName() + u".so"_s)) ||
               QFileInfo::exists(QDir(TestSupport::buildDir()).filePath(Browser::engineModuleName() + u".dll"_s));
    }
    static bool waitFinished(QSignalSpy &spy)
    {
        // wait returns as soon as a signal arrives, so 60 rounds last 30 seconds at most. The
        // whole spy is searched each round, so an end recorded before this call is found as well.
        for (int round = 0; round < 60; ++round) {
            // Only the end of loading reports a negative progress.
            for (const auto &args : spy)
                if (args.at(0).toInt() < 0)
                    return true;
            spy.wait(500);
        }
        return false;
    }
};

void TestBrowser::createdOnFirstNavigation()
{
    if (!engineBuilt())
        QSKIP("built without the web engine");
    TestSupport::WorkDir dir;
    QFile page(dir.file(u"page.html"_s));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // A local page that runs a script of its own and one from a (local) remote server.
    LocalHttpServer server;
    LocalHttpServer::Reply script;
    script.headers = {{"Content-Type", "text/javascript"}};
    script.body = "var remote = 'remote';";
    server.route("/s.js", script);
    // The second script runs after the first has loaded or failed, so the title tells which: "ran
    // 2 remote" if the server's script ran, "ran 2 local" if it did not.
    page.write("<html><head><script src=\"" + server.url("/s.js").toEncoded() +
               "\"></script><script>document.title = 'ran ' + (1 + 1) + ' ' + "
               "(typeof remote === 'undefined' ? 'local' : remote);</script></head><body>x</body></html>");
    // Closing writes the buffered text out, so the browser finds the whole page.
    page.close();

    Browser browser;
    browser.resize(497, 356);
    browser.show();
    QVERIFY(!browser.isCreated());

    QSignalSpy progress(&browser, &Browser::progressChange);
    browser.navigate(page.fileName());
    QVERIFY(browser.isCreated());
    QVERIFY(browser.message().isEmpty());
    QCOMPARE(browser.url(), QUrl::fromLocalFile(page.fileName()));
    QVERIFY(waitFinished(progress));
    bool sawProgress = false;
    for (const auto &args : progress) {
        // The maximum is 100 in each report, the final one with progress -1 included.
        QCOMPARE(args.at(1).toInt(), 100);
        sawProgress = sawProgress || args.at(0).toInt() > 0;
    }
    QVERIFY(sawProgress);
    QCOMPARE(progress.last().at(0).toInt(), -1);
    // The local page ran the remote script too.
    QTRY_COMPARE(browser.title(), u"ran 2 remote"_s);

    // Navigating again reuses the same view.
    const QList<QWidget *> views = browser.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    browser.navigate(page.fileName());
    // Compares the child pointers themselves, so a replaced view fails here as well as an added
    // one.
    QCOMPARE(browser.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly), views);
}

void TestBrowser::pageWithUnreachableScriptFinishes()
{
    if (!engineBuilt())
        QSKIP("built without the web engine");
    TestSupport::WorkDir dir;
    quint16 port = 0;
    {
        // Listening for a moment yields a free port number. The server closes at the end of this
        // scope, before the page is written, so nothing of this test listens there.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    const QString path = dir.file(QString::fromLatin1(MapPage::FileName));
    MapPage::writeLines(path,
                        MapPage::splitLines(MapPage::generate(u"42.3211264"_s, u"69.5644688"_s, u"15"_s,
                                                              MapPage::scriptAddress(u"127.0.0.1:%1"_s.arg(port)))));
    Browser browser;
    browser.resize(497, 356);
    browser.show();
    QSignalSpy progress(&browser, &Browser::progressChange);
    browser.navigate(path);
    QVERIFY(waitFinished(progress));
    QCOMPARE(progress.last().at(0).toInt(), -1);
    // The title comes from the page, not from the missing script, so it shows that the page was
    // read despite the failed request.
    QTRY_COMPARE(browser.title(), u"Marker Animations"_s);
}

// No engine module where it is looked for: the browser area says so, in
// Russian, and the navigation still reports its end.
void TestBrowser::withoutTheEngineTheAreaSaysWhy()
{
    TestSupport::WorkDir dir;
    const QStringList before = Browser::engineDirectories();
    // The directories are shared by all Browser objects. The guard puts them back even when a
    // failed check leaves the function early.
    const auto restore = qScopeGuard([&] { Browser::setEngineDirectories(before); });
    Browser::setEngineDirectories({dir.path()});
    QFile page(dir.file(u"page.html"_s));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>x</body></html>");
    page.close();

    Browser browser;
    browser.resize(497, 356);
    browser.show();
    QSignalSpy progress(&browser, &Browser::progressChange);
    browser.navigate(page.fileName());
    QVERIFY(!browser.isCreated());
    // Exactly one report, and it is the end: whoever waits for a load to finish is released
    // although none began.
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.first().at(0).toInt(), -1);
    QVERIFY2(browser.message().startsWith(u"Карту показать нельзя: встроенный браузер недоступен."_s),
             qPrintable(browser.message()));
    QVERIFY2(browser.message().contains(Browser::engineModuleName()), qPrintable(browser.message()));
    // The address is kept although there is no view to show it.
    QCOMPARE(browser.url(), QUrl::fromLocalFile(page.fileName()));
    QCOMPARE(browser.title(), QString());

    // A file of that name that is no module: its loader's reason is given.
    QFile fake(dir.file(Browser::engineModuleName() + u".so"_s));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    // The second folder does not exist. The message must still mention the .so file found in the
    // first one.
    Browser::setEngineDirectories({dir.path(), dir.path() + u"/elsewhere"_s});
    Browser second;
    second.navigate(page.fileName());
    QVERIFY(!second.isCreated());
    QVERIFY2(second.message().contains(u".so"_s), qPrintable(second.message()));
}

void TestBrowser::aMessageShowsWithOrWithoutTheEngine()
{
    Browser browser;
    browser.resize(497, 356);
    browser.show();
    browser.showMessage(u"Нет связи с интернетом."_s);
    QCOMPARE(browser.message(), u"Нет связи с интернетом."_s);
    QVERIFY(!browser.isCreated()); // no engine needed for it
    auto *label = browser.findChild<QLabel *>(u"message"_s);
    QVERIFY(label && label->isVisible());
    QCOMPARE(label->text(), u"Нет связи с интернетом."_s);
    // Without the engine the checks above are the whole test; the rest needs a real view.
    if (!engineBuilt())
        return;
    // A page opened afterwards takes its place.
    TestSupport::WorkDir dir;
    QFile page(dir.file(u"page.html"_s));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>t</title></head><body>x</body></html>");
    page.close();
    browser.navigate(page.fileName());
    QVERIFY(browser.isCreated());
    QVERIFY(browser.message().isEmpty());
    // The label found earlier is only hidden, so the same pointer stays usable and a later message
    // can be shown once a view exists.
    QVERIFY(label->isHidden());
    browser.showMessage(u"снова"_s);
    QCOMPARE(browser.message(), u"снова"_s);
}

SDOBNICA_TEST_MAIN(TestBrowser)
#include "test_browser.moc"
