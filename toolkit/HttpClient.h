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

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Sent with every request; a second call with the same name replaces it.
    void setHeader(const QByteArray &name, const QByteArray &value);
    QList<QPair<QByteArray, QByteArray>> headers() const { return m_headers; }

    void setMaxRedirects(int count) { m_maxRedirects = count; }
    int maxRedirects() const { return m_maxRedirects; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // The reply body decoded by the character set it declares (UTF-8 when it
    // declares none or one unknown here). Throws AppError on any failure:
    // no connection, unknown host, a status other than 2xx after redirects,
    // too many redirects, a dropped connection, the time-out.
    QString get(const QUrl &url);

    QNetworkCookieJar *cookieJar() const;

    static QString decodeBody(const QByteArray &body, const QByteArray &contentType);

private:
    QNetworkAccessManager *m_manager;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    int m_maxRedirects = DefaultMaxRedirects;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
    bool m_busy = false;
};
