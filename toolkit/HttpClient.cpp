/*
 * Fetches a URL by GET and returns its text, so that Qt's asynchronous network calls look like one
 * blocking call to the caller. The request takes the stored headers, then a Wait holds the method
 * until the reply finishes, passes the size cap or runs out of time. The outcome is judged in a
 * fixed order, size, time-out, network error, HTTP status, before the body is decoded. Events are
 * still handled during the wait, so a busy flag refuses a second request on the same client.
 * Headers and cookies carry over from one request to the next.
 */
#include "HttpClient.h"

#include "data/AppError.h"
#include "data/Quote.h"
#include "toolkit/Wait.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>

HttpClient::HttpClient(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    m_manager->setProxy(QNetworkProxy::NoProxy);
    // An explicit jar so that cookies live exactly as long as this client.
    m_manager->setCookieJar(new QNetworkCookieJar(m_manager));
}

HttpClient::~HttpClient() = default;

void HttpClient::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Names match without regard to case, as in HTTP: setting "user-agent" after "User-Agent"
    // changes the value but keeps the first spelling and position.
    for (auto &header : m_headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    m_headers.append({name, value});
}

QNetworkCookieJar *HttpClient::cookieJar() const
{
    // The manager owns the jar, so the pointer must not be deleted or kept beyond this client.
    return m_manager->cookieJar();
}

QString HttpClient::decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    // The capture stops at a quote, semicolon or space, so text/html; charset="windows-1251"
    // yields windows-1251. A name the decoder does not know falls through to UTF-8.
    static const QRegularExpression charsetPattern(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charsetPattern.match(QString::fromLatin1(contentType));
    if (match.hasMatch()) {
        QStringDecoder decoder(match.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

QString HttpClient::get(const QUrl &url)
{
    // Reached when something run during the wait calls get() again. It throws before the flag is
    // touched, so the request in progress keeps its claim.
    if (m_busy)
        throw AppError(
            QStringLiteral("Предыдущий запрос к %1 ещё не завершён.").arg(Quote::elided(url.toDisplayString())));
    m_busy = true;
    // Clears the flag on every way out, the throws below included; otherwise one failed request
    // would block all later ones.
    struct Release
    {
        bool &flag;
        ~Release() { flag = false; }
    } release{m_busy};

    QNetworkRequest request(url);
    // Redirects from http to https are followed; one from https to http ends in
    // InsecureRedirectError, reported below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(DefaultMaxRedirects);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto &header : m_headers)
        request.setRawHeader(header.first, header.second);

    QNetworkReply *reply = m_manager->get(request);
    Wait wait;
    connect(reply, &QNetworkReply::finished, reply, [&wait] { wait.finish(); });
    // The body waits in the reply's buffer, which is bounded (Qt stops reading
    // the socket while it is full, and fills it only in whole network chunks,
    // so it is made roomier than the cap itself); the request is given up as
    // soon as the cap is passed.
    bool tooLarge = false;
    reply->setReadBufferSize(2 * DefaultMaxReplyBytes + 1);
    // Runs when headers arrive and again as data comes in. An announced length lets the request
    // stop before the body; without that header ok stays false and only the bytes received count.
    // Exactly 1048576 bytes pass, 1048577 do not.
    const auto checkSize = [&] {
        bool ok = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if ((ok && announced > DefaultMaxReplyBytes) || reply->bytesAvailable() > DefaultMaxReplyBytes) {
            tooLarge = true;
            wait.finish();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, checkSize);
    connect(reply, &QNetworkReply::readyRead, reply, checkSize);
    // Windows keep painting while we wait, but clicks and keys wait until the
    // reply is in: the command that asked must finish first.
    const bool timedOut = !reply->isFinished() && !wait.run(m_timeout);

    // Disconnecting comes first: abort() emits finished, and the connected lambdas refer to locals
    // of this call. Being declared after wait, the owner is also destroyed before it, whether the
    // method returns or throws.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) {
        r->disconnect();
        r->abort();
        r->deleteLater();
    });

    const QString address = Quote::elided(url.toDisplayString());
    // Size and time-out are tested before the error switch because a reply given up while still
    // running may have no error set and would pass for a success.
    if (tooLarge || reply->bytesAvailable() > DefaultMaxReplyBytes) {
        throw AppError(QStringLiteral("Сервер %1 прислал ответ больше %2 МБ; запрос прерван. Настоящий ответ этой "
                                      "службы намного меньше: проверьте адрес службы в настройках.")
                           .arg(address, QString::number(DefaultMaxReplyBytes / (1024 * 1024))));
    }
    // A reply that finished just as the time ran out is still used.
    if (timedOut && !reply->isFinished()) {
        throw AppError(QStringLiteral("Сервер %1 не ответил за %2 с. Запрос прерван; проверьте подключение "
                                      "к сети и повторите попытку.")
                           .arg(address, QString::number(m_timeout.count() / 1000.0)));
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The address after redirects, which may differ from the one asked for; the messages below
    // name the server that actually answered.
    const QString finalAddress = Quote::elided(reply->url().toDisplayString());
    switch (reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::TooManyRedirectsError:
        throw AppError(QStringLiteral("Запрос к %1 прерван: больше %2 перенаправлений подряд.")
                           .arg(address)
                           .arg(DefaultMaxRedirects));
    case QNetworkReply::InsecureRedirectError:
        throw AppError(QStringLiteral("Запрос к %1 прерван: сервер перенаправил его с защищённого адреса на "
                                      "незащищённый.")
                           .arg(address));
    case QNetworkReply::HostNotFoundError:
        throw AppError(QStringLiteral("Не удалось найти сервер %1: %2")
                           .arg(Quote::elided(url.host()), Quote::elided(reply->errorString())));
    case QNetworkReply::ConnectionRefusedError:
        throw AppError(QStringLiteral("Сервер %1 отказал в соединении: %2").arg(finalAddress, reply->errorString()));
    default:
        // Status 0 means no HTTP response came at all. A 404 sets both an error and a status, so
        // it goes on to the range test, whose message gives the number.
        if (status == 0)
            throw AppError(
                QStringLiteral("Не удалось выполнить запрос к %1: %2").arg(finalAddress, reply->errorString()));
        break; // an HTTP error status; reported below
    }
    // A 204 passes and gives an empty string.
    if (status < 200 || status > 299) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw AppError(QStringLiteral("Сервер вернул ошибку %1%2 на запрос %3.")
                           .arg(status)
                           .arg(reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason), finalAddress));
    }
    const QByteArray body = reply->readAll();
    return decodeBody(body, reply->rawHeader("Content-Type"));
}
