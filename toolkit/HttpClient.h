#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>

class QNetworkAccessManager;
class QNetworkCookieJar;

// A synchronous HTTP client: one GET at a time, fixed headers, cookies kept in
// memory for the life of the client, redirects followed up to a limit, no
// proxy. While it waits the windows keep painting but take no user input, and
// it gives up after a time-out. Every failure is thrown as AppError.
class HttpClient final : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultMaxRedirects = 15;
    static constexpr std::chrono::milliseconds DefaultTimeout{20000};
    // The location service's reply is the map loader, a script far smaller
    // than a megabyte. The cap leaves it room to grow while bounding what a
    // hostile or mistaken server can make the program decode, put into the map
    // window's text box and search: laying out a 1 MB single line there takes
    // about 0.4 s here, 2 MB already 0.9 s without a repaint.
    static constexpr qint64 DefaultMaxReplyBytes = 1024 * 1024;

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Sent with every request; a second call with the same name replaces it.
    void setHeader(const QByteArray &name, const QByteArray &value);
    QList<QPair<QByteArray, QByteArray>> headers() const { return m_headers; }

    int maxRedirects() const { return DefaultMaxRedirects; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // The reply body decoded by the character set it declares (UTF-8 when it
    // declares none or one unknown here). Throws AppError on any failure:
    // no connection, unknown host, a status other than 2xx after redirects,
    // too many redirects, a dropped connection, a body beyond DefaultMaxReplyBytes,
    // the time-out (which covers the whole request, headers and body).
    QString get(const QUrl &url);

    QNetworkCookieJar *cookieJar() const;

    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);

private:
    QNetworkAccessManager *m_manager;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
    bool m_busy = false;
};
