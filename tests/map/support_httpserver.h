#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>
#include <memory>

// A tiny HTTP/1.1 server on 127.0.0.1 for the lookup tests: each path answers
// with a canned reply (or never answers), and every request is recorded.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        int status = 200;
        QByteArray reason = "OK";
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        bool silent = false; // read the request, never answer
        // A hostile peer: after the status line it never ends its reply.
        enum class Endless { No, Headers, Body, Drip };
        Endless endless = Endless::No;
        bool announceLength = true; // a Content-Length for the endless body, far beyond what comes
    };
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };

    // With tls, the server speaks HTTPS with that certificate and key.
    explicit LocalHttpServer(const QSslConfiguration *tls = nullptr);
    quint16 port() const { return m_server->serverPort(); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    QUrl url(const QByteArray &target) const;

    void route(const QByteArray &target, const Reply &reply) { m_routes.insert(target, reply); }
    // A chain of count redirects starting at /hop/<count> and ending at target.
    void redirectChain(int count, const QByteArray &target);

    const QList<Request> &requests() const { return m_requests; }
    // Bytes of replies that reached the network so far.
    qint64 bytesSent() const { return m_sent; }
    void clearRequests() { m_requests.clear(); }

private:
    void onConnection();
    void sendEndless(class QTcpSocket *socket, const Reply &reply);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QHash<QByteArray, Reply> m_routes;
    QList<Request> m_requests;
    qint64 m_sent = 0;
};
