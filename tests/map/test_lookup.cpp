/*
 * Checks marker-based text extraction and the HTTP client that fetches the text it works on, using
 * a local server whose replies each test scripts. Functions ending in _data fill a table, and the
 * test of the same name runs once per row. The network tests register their routes first, then
 * make a blocking get on a client, and afterwards inspect both the returned text or error and the
 * requests the server recorded. Failures leave the client as AppError exceptions, which errorOf
 * turns into plain strings. The later tests also watch a real window, because the blocking get
 * must keep painting alive while holding back user input.
 */
#include "GuiTestSupport.h"

#include "data/AppError.h"
#include "map/LocationLookup.h"
#include "support_httpserver.h"
#include "toolkit/HttpClient.h"

#include <QMouseEvent>
#include <QNetworkCookieJar>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <qpa/qwindowsysteminterface.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    // Qt Test calls init before every test function and every data row, and drops the
    // fail-on-warning setting after each one, so it has to be set again here.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void pars_data();
    void pars();
    void extract_data();
    void extract();
    void requestAddressAndHeaders();
    void redirectChain_data();
    void redirectChain();
    void errorStatus_data();
    void errorStatus();
    void silentServerTimesOut();
    void refusedConnection();
    void cookieSentBack();
    void cookieFromRedirectKept();
    void bodyDecodedByCharset_data();
    void bodyDecodedByCharset();
    void waitKeepsPainting();
    void waitTakesNoUserInput();
    void redirectFromHttps_data();
    void redirectFromHttps();
    void hostileReplyEndsTheLookup_data();
    void hostileReplyEndsTheLookup();

private:
    // Returns an empty string when get succeeds, so the tests read "empty" as "no failure". On
    // success the text is copied to body if one was passed; on failure body keeps its old value.
    // Exceptions other than AppError pass through and fail the test.
    static QString errorOf(HttpClient &client, const QUrl &url, QString *body = nullptr)
    {
        try {
            const QString text = client.get(url);
            if (body)
                *body = text;
        } catch (const AppError &error) {
            return error.message();
        }
        return {};
    }
};

void TestLookup::pars_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("result");
    // The start is found at 0, the search for the end goes on from 1 and stops at 2, which leaves
    // "b". The second "abc" is not reached.
    QTest::newRow("first start only") << u"a"_s << u"abcabc"_s << u"c"_s << u"b"_s;
    // An empty result stands both for markers with nothing between them and for markers that were
    // not found; a caller cannot tell the two apart.
    QTest::newRow("end right after start") << u"b"_s << u"abc"_s << u"c"_s << QString();
    // The end at position 0 does not count, because the search for it begins after the start at 1.
    QTest::newRow("end only before start") << u"a"_s << u"cab"_s << u"c"_s << QString();
    QTest::newRow("no start") << u"x"_s << u"abc"_s << u"c"_s << QString();
    QTest::newRow("no end") << u"a"_s << u"abc"_s << u"x"_s << QString();
    // An empty marker yields nothing. It is not taken to match at position 0, which would return
    // "ab" here.
    QTest::newRow("empty start") << QString() << u"abc"_s << u"c"_s << QString();
    QTest::newRow("empty text") << u"a"_s << QString() << u"c"_s << QString();
    QTest::newRow("empty end") << u"a"_s << u"abc"_s << QString() << QString();
    QTest::newRow("case sensitive start") << u"A"_s << u"abcAxc"_s << u"c"_s << u"x"_s;
    QTest::newRow("case sensitive end") << u"a"_s << u"aXbxc"_s << u"x"_s << u"Xb"_s;
    // The start takes positions 0 to 2. The "bc" inside it, at 1, must be passed over, so the end
    // is the one at 4 and the result is the "x" at 3.
    QTest::newRow("end not inside start") << u"abc"_s << u"abcxbc"_s << u"bc"_s << u"x"_s;
    QTest::newRow("no trimming") << u":"_s << u": 69.59 ,"_s << u","_s << u" 69.59 "_s;
    // The first "aa" covers 0 and 1, and the end is found directly behind it at 2, so nothing lies
    // between. Taking the later "aa" at 1 would give "-" instead.
    QTest::newRow("markers overlap") << u"aa"_s << u"aaa-a"_s << u"a"_s << QString();
    QTest::newRow("cyrillic") << u"ост."_s << u"ост.Роща;"_s << u";"_s << u"Роща"_s;
}

void TestLookup::pars()
{
    QFETCH(QString, start);
    QFETCH(QString, text);
    QFETCH(QString, end);
    QFETCH(QString, result);
    QCOMPARE(Pars(start, text, end), result);
}

void TestLookup::extract_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");
    QTest::newRow("fragments")
        << u"ymaps({\"geolocation\":{\"longitude\":69.5945549,\"latitude\":42.3248799,\"isHighAccuracy\":false}})"_s
        << u"42.3248799"_s << u"69.5945549"_s;
    // Spaces after the colon stay in the position; it is the page generator that trims them.
    QTest::newRow("space kept") << u"\"longitude\": 69.59,\"latitude\": 42.3,\"isHighA"_s << u" 42.3"_s << u" 69.59"_s;
    // Latitude and longitude are searched for separately, each from the beginning of the reply.
    // The latitude therefore comes from the first match, 1.5, although another one follows the
    // longitude.
    QTest::newRow("earlier latitude wins")
        << u"\"latitude\":1.5,\"isHighA..\"longitude\":69.1,\"latitude\":42.1,\"isHighA"_s << u"1.5"_s << u"69.1"_s;
    QTest::newRow("no markers") << u"<html>nothing here</html>"_s << QString() << QString();
    // One missing marker empties only its own field: the longitude is still returned while the
    // latitude is empty.
    QTest::newRow("latitude end missing") << u"\"longitude\":69.1,\"latitude\":42.1}"_s << QString() << u"69.1"_s;
    QTest::newRow("markers need quotes") << u"longitude:69.1,latitude:42.1,isHighA"_s << QString() << QString();
}

void TestLookup::extract()
{
    QFETCH(QString, reply);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    // The fields are compared as text, so digits, spaces and precision must come through exactly
    // as the reply had them.
    const LocationLookup::Position position = LocationLookup::extract(reply);
    QCOMPARE(position.latitude, latitude);
    QCOMPARE(position.longitude, longitude);
}

void TestLookup::requestAddressAndHeaders()
{
    QCOMPARE(LocationLookup::requestUrl(u"api-maps.yandex.ru"_s).toString(),
             u"http://api-maps.yandex.ru/2.0/?load=package.full&lang=ru-RU"_s);
    // The lengths pin the marker constants: a quote, colon or comma lost or added in one of them
    // shows up here even if a sample reply would still match.
    QCOMPARE(QByteArray(LocationLookup::LongitudeStart).size(), 11);
    QCOMPARE(QByteArray(LocationLookup::LongitudeEnd).size(), 10);
    QCOMPARE(QByteArray(LocationLookup::LatitudeStart).size(), 10);
    QCOMPARE(QByteArray(LocationLookup::LatitudeEnd).size(), 9);

    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.headers = {{"Content-Type", "application/javascript; charset=utf-8"}};
    reply.body = "{\"longitude\":69.5945549,\"latitude\":42.3248799,\"isHighAccuracy\":false}";
    // The route includes the query string, so a request with changed or reordered parameters would
    // not reach this reply.
    server.route("/2.0/?load=package.full&lang=ru-RU", reply);

    HttpClient client;
    LocationLookup::configure(client);
    // The server's own host text goes through requestUrl, so the test exercises the same address
    // building as a real lookup.
    const QString text = client.get(LocationLookup::requestUrl(server.host()));
    QCOMPARE(text, QString::fromLatin1(reply.body));
    QCOMPARE(server.requests().size(), 1);
    const auto &request = server.requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/2.0/?load=package.full&lang=ru-RU"));
    // The recorded header names are looked up in lower case, whatever case the client sent them
    // in.
    QCOMPARE(request.headers.value("accept"),
             QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
    QCOMPARE(request.headers.value("host"), server.host().toLatin1());
}

// Fifteen redirects are the most that may be followed, so the rows sit on both sides of that
// limit.
void TestLookup::redirectChain_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("one") << 1 << true;
    QTest::newRow("fifteen") << 15 << true;
    QTest::newRow("sixteen") << 16 << false;
}

void TestLookup::redirectChain()
{
    QFETCH(int, hops);
    QFETCH(bool, succeeds);
    LocalHttpServer server;
    LocalHttpServer::Reply end;
    end.body = "\"longitude\":1,\"latitude\":2,\"isHighA";
    server.route("/end", end);
    // Sets up a countdown: /hop/15 leads to /hop/14 and so on to /hop/1, which leads to /end.
    // Fifteen hops thus mean sixteen different addresses asked.
    server.redirectChain(hops, "/end");

    HttpClient client;
    const QUrl start = server.url("/hop/" + QByteArray::number(hops));
    if (succeeds) {
        QCOMPARE(client.get(start), QString::fromLatin1(end.body));
        // Every hop was followed. (The client may send a request again when the
        // server closes the connection under it, so the count is not exact.)
        QSet<QByteArray> targets;
        for (const auto &request : server.requests())
            targets.insert(request.target);
        // Comparing sets ignores repeated requests but still catches a skipped hop as well as an
        // address that should not have been asked.
        QSet<QByteArray> expected{"/end"};
        for (int i = 1; i <= hops; ++i)
            expected.insert("/hop/" + QByteArray::number(i));
        QCOMPARE(targets, expected);
    } else {
        // The text must name the limit itself, 15, and not the length of the chain that was tried.
        const QString message = errorOf(client, start);
        QVERIFY2(message.contains(u"перенаправлений"_s) && message.contains(u"15"_s), qPrintable(message));
    }
}

void TestLookup::errorStatus_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("status");
    // No route is registered for /missing, so this row relies on the server answering unknown
    // addresses with 404.
    QTest::newRow("not found") << QByteArray("/missing") << u"404"_s;
    QTest::newRow("server error") << QByteArray("/broken") << u"500"_s;
    // The path is /hop/2, /hop/1, /missing. The error has to carry the status of the last reply,
    // 404, and not the 302 of the hops before it.
    QTest::newRow("not found after redirect") << QByteArray("/hop/2") << u"404"_s;
    // This reply has status 302 but no Location header, so there is nowhere to go. It must end as
    // an error rather than as a successful empty text.
    QTest::newRow("redirect without target") << QByteArray("/nowhere") << u"302"_s;
}

void TestLookup::errorStatus()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, status);
    LocalHttpServer server;
    LocalHttpServer::Reply broken;
    broken.status = 500;
    broken.reason = "Internal Server Error";
    // The body holds a complete set of markers on purpose: the status must decide, or coordinates
    // would be read out of an error reply.
    broken.body = "\"longitude\":1,\"latitude\":2,\"isHighA";
    server.route("/broken", broken);
    LocalHttpServer::Reply nowhere;
    nowhere.status = 302;
    nowhere.reason = "Found";
    server.route("/nowhere", nowhere);
    server.redirectChain(2, "/missing");

    HttpClient client;
    const QString message = errorOf(client, server.url(target));
    QVERIFY2(message.contains(status), qPrintable(message));
}

void TestLookup::silentServerTimesOut()
{
    LocalHttpServer server;
    LocalHttpServer::Reply silent;
    silent.silent = true;
    server.route("/2.0/?load=package.full&lang=ru-RU", silent);

    HttpClient client;
    // Pins the default of 20 seconds before it is shortened to keep the test quick.
    QCOMPARE(client.timeout(), 20000ms);
    client.setTimeout(300ms);
    const QString message = errorOf(client, LocationLookup::requestUrl(server.host()));
    // The message gives the time in seconds with a fraction where needed: 300 ms reads as 0.3.
    QVERIFY2(message.contains(u"не ответил за 0.3 с"_s), qPrintable(message));
    // One recorded request shows that the client did connect and ask, so the failure is the
    // missing answer, and that it did not ask again.
    QCOMPARE(server.requests().size(), 1);
    // The client is usable again afterwards.
    LocalHttpServer::Reply ok;
    ok.body = "ok";
    server.route("/ok", ok);
    QCOMPARE(client.get(server.url("/ok")), u"ok"_s);
}

void TestLookup::refusedConnection()
{
    quint16 port = 0;
    {
        // Borrows a free port: the server takes one, the number is copied out, and the end of the
        // block destroys the server, so nothing of this test listens there when the client
        // connects.
        LocalHttpServer closed;
        port = closed.port();
    }
    HttpClient client;
    const QString message = errorOf(client, QUrl(u"http://127.0.0.1:%1/2.0/"_s.arg(port)));
    QVERIFY2(!message.isEmpty(), "a refused connection is a failure");
}

void TestLookup::cookieSentBack()
{
    LocalHttpServer server;
    LocalHttpServer::Reply first;
    first.headers = {{"Set-Cookie", "yandexuid=12345; Path=/"}};
    first.body = "first";
    server.route("/first", first);
    LocalHttpServer::Reply second;
    second.body = "second";
    server.route("/second", second);

    HttpClient client;
    QCOMPARE(client.get(server.url("/first")), u"first"_s);
    // The first request must go out without a cookie, which shows that the one seen later came
    // from the reply.
    QVERIFY(!server.requests().first().headers.contains("cookie"));
    QCOMPARE(client.get(server.url("/second")), u"second"_s);
    // Only the name and value are sent back; attributes such as Path stay with the client.
    QCOMPARE(server.requests().last().headers.value("cookie"), QByteArray("yandexuid=12345"));

    // Another client (another run) has no cookies.
    HttpClient other;
    other.get(server.url("/second"));
    QVERIFY(!server.requests().last().headers.contains("cookie"));
}

void TestLookup::cookieFromRedirectKept()
{
    LocalHttpServer server;
    LocalHttpServer::Reply hop;
    hop.status = 302;
    hop.reason = "Found";
    // The cookie sits on the redirect itself, a reply the caller of get never sees. It has to be
    // stored before the next hop is sent, since /end is already expected to receive hop=1.
    hop.headers = {{"Location", "/end"}, {"Set-Cookie", "hop=1; Path=/"}};
    server.route("/start", hop);
    LocalHttpServer::Reply end;
    end.body = "end";
    server.route("/end", end);

    HttpClient client;
    QCOMPARE(client.get(server.url("/start")), u"end"_s);
    QCOMPARE(server.requests().first().target, QByteArray("/start"));
    QCOMPARE(server.requests().last().target, QByteArray("/end"));
    QCOMPARE(server.requests().last().headers.value("cookie"), QByteArray("hop=1"));
}

void TestLookup::bodyDecodedByCharset_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QByteArray("text/plain; charset=utf-8") << QString(u"Шымкент"_s).toUtf8() << u"Шымкент"_s;
    // The charset value may be quoted, and the quotes must not become part of the name. In this
    // encoding each of the seven bytes is one Cyrillic letter.
    QTest::newRow("quoted windows-1251") << QByteArray("text/html; charset=\"windows-1251\"")
                                         << QByteArray("\xd8\xfb\xec\xea\xe5\xed\xf2") << u"Шымкент"_s;
    QTest::newRow("latin-1") << QByteArray("text/plain;charset=ISO-8859-1") << QByteArray("caf\xe9") << u"café"_s;
    // Without a declared charset the bytes are read as UTF-8.
    QTest::newRow("none declared") << QByteArray("text/plain") << QString(u"Сдобница"_s).toUtf8() << u"Сдобница"_s;
    // An unknown charset must not make the request fail. The body is plain ASCII, so the row does
    // not depend on which encoding is used instead.
    QTest::newRow("unknown charset") << QByteArray("text/plain; charset=x-nonsense") << QByteArray("abc") << u"abc"_s;
}

void TestLookup::bodyDecodedByCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.headers = {{"Content-Type", contentType}};
    reply.body = body;
    server.route("/text", reply);
    HttpClient client;
    QCOMPARE(client.get(server.url("/text")), text);
}

// Counts the paints that arrive while a lookup waits.
struct PaintCounter : QWidget
{
    // Set by the test just around the blocking call, so that paints from showing the window are
    // not counted.
    bool waiting = false;
    int paintsWhileWaiting = 0;
    void paintEvent(QPaintEvent *) override
    {
        if (waiting)
            ++paintsWhileWaiting;
    }
};

void TestLookup::waitKeepsPainting()
{
    LocalHttpServer server;
    LocalHttpServer::Reply silent;
    silent.silent = true;
    server.route("/slow", silent);

    PaintCounter widget;
    widget.resize(50, 50);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Handles what is still queued after the window appears, so that leftover events are not
    // mistaken for activity during the wait.
    QCoreApplication::processEvents();

    HttpClient client;
    client.setTimeout(1000ms);
    // The timer can fire only once an event loop runs, which next happens inside get. Its update
    // then asks for a paint that needs the loop again, so a count above zero shows that both
    // timers and painting work during the wait.
    QTimer::singleShot(0, &widget, [&] { widget.update(); });
    widget.waiting = true;
    const QString message = errorOf(client, server.url("/slow"));
    widget.waiting = false;
    QVERIFY(!message.isEmpty());
    QVERIFY2(widget.paintsWhileWaiting > 0, "the window repaints while the request waits");
}

// A click the user makes while the request is under way waits until the
// reply is in: the command that asked finishes first. The click is queued as
// the window system delivers it, before the request starts, so a wait that
// took user input would take it at its first turn.
void TestLookup::waitTakesNoUserInput()
{
    LocalHttpServer server;
    LocalHttpServer::Reply reply;
    reply.body = "ok";
    server.route("/reply", reply);

    struct ClickCounter : QWidget
    {
        bool waiting = false;
        int presses = 0;
        int pressesWhileWaiting = 0;
        // Counts every press and, separately, those that arrive during the request; the test needs
        // the first number to show that the click was delayed and not dropped.
        void mousePressEvent(QMouseEvent *) override
        {
            ++presses;
            if (waiting)
                ++pressesWhileWaiting;
        }
    } widget;
    widget.resize(50, 50);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QCoreApplication::processEvents();

    const QPointF local(10, 10);
    const QPointF global = widget.mapToGlobal(local);
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    // Asynchronous delivery only puts the event in the window system queue and returns.
    // Synchronous delivery would reach the widget right here, before the request starts, and prove
    // nothing about the wait.
    QWindowSystemInterface::handleMouseEvent<Async>(widget.windowHandle(), local, global, Qt::LeftButton,
                                                    Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(widget.windowHandle(), local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease);
    HttpClient client;
    widget.waiting = true;
    QCOMPARE(client.get(server.url("/reply")), u"ok"_s);
    widget.waiting = false;
    QCOMPARE(widget.pressesWhileWaiting, 0);
    // Not lost: it arrives once the command is done.
    QTRY_COMPARE(widget.presses, 1);
}

// A redirect from a protected address to an unprotected one is refused and
// the unprotected address is never asked; from https to https it is followed.
void TestLookup::redirectFromHttps_data()
{
    QTest::addColumn<bool>("toHttps");
    QTest::newRow("to http") << false;
    QTest::newRow("to https") << true;
}

void TestLookup::redirectFromHttps()
{
    QFETCH(bool, toHttps);
    // A certificate of the test's own for 127.0.0.1, trusted for this test only.
    QTemporaryDir dir;
    QProcess openssl;
    // Needs the openssl command on the machine. The -nodes option leaves the key unencrypted so it
    // can be loaded without a passphrase, and the address is listed as an IP entry because the
    // client connects by address and not by name.
    openssl.start(u"openssl"_s, {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
                                 u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s,
                                 u"-keyout"_s, dir.filePath(u"key.pem"_s), u"-out"_s, dir.filePath(u"cert.pem"_s)});
    QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
    QFile certFile(dir.filePath(u"cert.pem"_s));
    QFile keyFile(dir.filePath(u"key.pem"_s));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    // Unreadable PEM data gives null objects rather than an error, so this stops the test before a
    // TLS server is built on them.
    QVERIFY(!certificate.isNull() && !key.isNull());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    // The default configuration is shared by the whole process. The old one is kept by value and
    // put back by the scope guard, which also runs when a failed check returns early; otherwise
    // later tests would go on trusting this certificate.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = previous;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([previous] { QSslConfiguration::setDefaultConfiguration(previous); });

    LocalHttpServer plain;
    // The server is handed a pointer to tls, which is declared earlier and therefore outlives it.
    LocalHttpServer secure(&tls);
    LocalHttpServer::Reply end;
    end.body = "the end";
    plain.route("/end", end);
    secure.route("/end", end);
    LocalHttpServer::Reply redirect;
    redirect.status = 302;
    redirect.reason = "Found";
    // Both servers offer the same /end, so the rows differ only in which of them the redirect
    // points to.
    redirect.headers = {{"Location", (toHttps ? secure : plain).url("/end").toEncoded()}};
    secure.route("/start", redirect);

    HttpClient client;
    QString body;
    const QString message = errorOf(client, secure.url("/start"), &body);
    if (toHttps) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(body, u"the end"_s);
        return;
    }
    QVERIFY2(message.contains(u"с защищённого адреса на незащищённый"_s), qPrintable(message));
    // A request on the secure server proves that the redirect was really received; together with
    // the empty list on the plain one it shows that the refusal came before any contact.
    QVERIFY(!secure.requests().isEmpty());
    QVERIFY(plain.requests().isEmpty());
}

// However the server misbehaves, the lookup gives up with a message, holds
// no more than the cap in memory, and the windows keep painting meanwhile.
void TestLookup::hostileReplyEndsTheLookup_data()
{
    using Endless = LocalHttpServer::Reply::Endless;
    // The kind of endless reply travels through the table as an int and is cast back to the enum
    // in the test.
    QTest::addColumn<int>("endless");
    QTest::addColumn<bool>("announceLength");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("waits"); // until the give-up time
    // The expected size is computed from the client's own constant, so changing the cap does not
    // break these rows as long as it stays a whole number of megabytes.
    const QString tooLarge = u"больше %1 МБ"_s.arg(HttpClient::DefaultMaxReplyBytes / (1024 * 1024));
    QTest::newRow("endless body, huge length announced") << int(Endless::Body) << true << tooLarge << false;
    QTest::newRow("endless body, no length") << int(Endless::Body) << false << tooLarge << false;
    // Qt reads header lines a byte at a time and sets them no bound of its own;
    // the give-up time bounds them.
    QTest::newRow("endless headers") << int(Endless::Headers) << false << u"не ответил за 1 с"_s << true;
    // Data keeps trickling in, so a timer restarted on each arrival would never run out. The limit
    // has to cover the request as a whole.
    QTest::newRow("slow drip") << int(Endless::Drip) << false << u"не ответил за 1 с"_s << true;
}

void TestLookup::hostileReplyEndsTheLookup()
{
    QFETCH(int, endless);
    QFETCH(bool, announceLength);
    QFETCH(QString, message);
    QFETCH(bool, waits);
    LocalHttpServer server;
    LocalHttpServer::Reply hostile;
    hostile.endless = LocalHttpServer::Reply::Endless(endless);
    hostile.announceLength = announceLength;
    server.route("/2.0/?load=package.full&lang=ru-RU", hostile);

    PaintCounter widget;
    widget.resize(50, 50);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    // Asks for a repaint every 10 ms for as long as an event loop runs; the ticks during get are
    // the ones that matter here.
    QTimer repaint;
    connect(&repaint, &QTimer::timeout, &widget, [&] { widget.update(); });
    repaint.start(10);

    HttpClient client;
    client.setTimeout(1000ms);
    widget.waiting = true;
    const QString shown = errorOf(client, LocationLookup::requestUrl(server.host()));
    widget.waiting = false;
    QVERIFY2(shown.contains(message), qPrintable(shown));
    // Keeps the message fit to show to a user: the server's data must not be poured into it.
    QVERIFY2(shown.size() < 400, qPrintable(shown));
    // Replies stopped by the size cap may end before a single repaint is due, so paints are
    // required only for the rows that last the full second.
    if (waits)
        QVERIFY2(widget.paintsWhileWaiting > 0, "the window repaints while the request waits");
    // Given up near the cap, not after reading whatever came in the time
    // allowed (hundreds of megabytes here); the operating system's socket
    // buffers take some megabytes more than the client itself ever holds.
    QVERIFY2(server.bytesSent() < 32 * 1024 * 1024, qPrintable(QString::number(server.bytesSent())));
}

SDOBNICA_TEST_MAIN(TestLookup)
#include "test_lookup.moc"
