#include "GuiTestSupport.h"

#include "map/MapPage.h"
#include "support_httpserver.h"
#include "toolkit/Browser.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>

#ifdef SDOBNICA_WITH_BROWSER
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

using namespace Qt::StringLiterals;

// Starts the real web engine offscreen; no page here needs the internet.
class TestBrowser : public QObject
{
    Q_OBJECT

private slots:
    void createdOnFirstNavigation();
    void pageWithUnreachableScriptFinishes();

private:
    static bool waitFinished(QSignalSpy &spy)
    {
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
#ifndef SDOBNICA_WITH_BROWSER
    QSKIP("built without the web engine");
#else
    TestSupport::WorkDir dir;
    QFile page(dir.file(u"page.html"_s));
    QVERIFY(page.open(QIODevice::WriteOnly));
    // A local page that runs a script of its own and one from a (local) remote server.
    LocalHttpServer server;
    LocalHttpServer::Reply script;
    script.headers = {{"Content-Type", "text/javascript"}};
    script.body = "var remote = 'remote';";
    server.route("/s.js", script);
    page.write("<html><head><script src=\"" + server.url("/s.js").toEncoded() +
               "\"></script><script>document.title = 'ran ' + (1 + 1) + ' ' + "
               "(typeof remote === 'undefined' ? 'local' : remote);</script></head><body>x</body></html>");
    page.close();

    Browser browser;
    browser.resize(497, 356);
    browser.show();
    QVERIFY(!browser.isCreated());
    QVERIFY(browser.view() == nullptr);

    QSignalSpy progress(&browser, &Browser::progressChange);
    browser.navigate(page.fileName());
    QVERIFY(browser.isCreated());
    QVERIFY(browser.view()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    QCOMPARE(browser.url(), QUrl::fromLocalFile(page.fileName()));
    QVERIFY(waitFinished(progress));
    bool sawProgress = false;
    for (const auto &args : progress) {
        QCOMPARE(args.at(1).toInt(), 100);
        sawProgress = sawProgress || args.at(0).toInt() > 0;
    }
    QVERIFY(sawProgress);
    QCOMPARE(progress.last().at(0).toInt(), -1);
    QTRY_COMPARE(browser.view()->title(), u"ran 2 remote"_s);

    // Navigating again reuses the same view.
    QWebEngineView *view = browser.view();
    browser.navigate(page.fileName());
    QCOMPARE(browser.view(), view);
#endif
}

void TestBrowser::pageWithUnreachableScriptFinishes()
{
#ifndef SDOBNICA_WITH_BROWSER
    QSKIP("built without the web engine");
#else
    TestSupport::WorkDir dir;
    quint16 port = 0;
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    const QString path = dir.file(QString::fromLatin1(MapPage::FileName));
    MapPage::writeLines(path, MapPage::splitLines(MapPage::generate(
                                  u"42.3211264"_s, u"69.5644688"_s, u"15"_s,
                                  MapPage::scriptAddress(u"127.0.0.1:%1"_s.arg(port)))));
    Browser browser;
    browser.resize(497, 356);
    browser.show();
    QSignalSpy progress(&browser, &Browser::progressChange);
    browser.navigate(path);
    QVERIFY(waitFinished(progress));
    QCOMPARE(progress.last().at(0).toInt(), -1);
    QTRY_COMPARE(browser.view()->title(), u"Marker Animations"_s);
#endif
}

SDOBNICA_TEST_MAIN(TestBrowser)
#include "test_browser.moc"
