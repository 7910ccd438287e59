/*
 * Serves canned replies over HTTP or HTTPS on a loopback port, driven by the event loop of the
 * test's own thread. onConnection takes the waiting sockets and gives each a buffer and an
 * answered flag; once the headers of a request are complete, the request is recorded and its
 * target looked up among the routes. The reply is then written in one piece, withheld, or handed
 * to sendEndless. Routes are read when a request arrives, so a test may replace them between
 * requests.
 */
#include "support_httpserver.h"

#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

LocalHttpServer::LocalHttpServer(const QSslConfiguration *tls) : m_tls(tls != nullptr)
{
    if (tls) {
        auto secure = std::make_unique<QSslServer>();
        secure->setSslConfiguration(*tls);
        m_server = std::move(secure);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // A TLS server offers a connection only once its handshake is done.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &LocalHttpServer::onConnection);
    // Port 0 lets the system pick a free port, so several servers can run side by side; port()
    // reads the real number afterwards.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("cannot listen on 127.0.0.1");
}

QUrl LocalHttpServer::url(const QByteArray &target) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(QLatin1String(m_tls ? "https" : "http"))
                    .arg(port())
                    .arg(QString::fromLatin1(target)));
}

void LocalHttpServer::redirectChain(int count, const QByteArray &target)
{
    // With count 3, /hop/3 leads to /hop/2, that to /hop/1, and that to target: three redirects.
    // The target needs a route of its own, or the chain ends in a 404.
    for (int i = count; i >= 1; --i) {
        Reply reply;
        reply.status = 302;
        reply.reason = "Found";
        const QByteArray next = i == 1 ? target : "/hop/" + QByteArray::number(i - 1);
        reply.headers = {{"Location", next}};
        route("/hop/" + QByteArray::number(i), reply);
    }
}

void LocalHttpServer::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::bytesWritten, this, [this](qint64 bytes) { m_sent += bytes; });
        // The lambda runs again for each arrival of data, so what must last between runs sits
        // behind shared pointers that it holds.
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
            // One request per connection ("Connection: close"): anything the
            // client sends after that on the closing socket is never answered
            // (and the client sends it again on a new connection).
            if (*answered) {
                socket->readAll();
                return;
            }
            *buffer += socket->readAll();
            // A request may come in pieces, so nothing is done until the blank line that ends the
            // headers. A request body is not waited for.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->remove(0, end + 4);
            Request request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // Splits at the first colon only, so "Host: name:80" keeps its port. A repeated
                // name keeps its last value.
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // Recorded before the route is looked up, so silent routes and 404s count as requests
            // too.
            m_requests.append(request);
            *answered = true;

            Reply reply;
            if (auto it = m_routes.constFind(request.target); it != m_routes.constEnd()) {
                reply = *it;
            } else {
                reply.status = 404;
                reply.reason = "Not Found";
                reply.body = "no such page";
            }
            if (reply.silent)
                return;
            if (reply.endless != Reply::Endless::No) {
                sendEndless(socket, reply);
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
            for (const auto &header : reply.headers)
                out += header.first + ": " + header.second + "\r\n";
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n";
            out += reply.body;
            socket->write(out);
            // Closes only after the queued bytes are written, so the reply is not cut short.
            socket->disconnectFromHost();
        });
    }
}

void LocalHttpServer::sendEndless(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    if (reply.endless == Reply::Endless::Headers) {
        // Header lines, one after another, for as long as the client reads.
        const QByteArray line = "X-Padding: " + QByteArray(1000, 'h') + "\r\n";
        socket->write(head);
        // Tops the queue up to about 1 MiB each time bytesWritten reports progress: the stream has
        // no end, but its memory use does. The direct call below sets it going.
        const auto more = [socket, line] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20))
                socket->write(line);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    for (const auto &header : reply.headers)
        head += header.first + ": " + header.second + "\r\n";
    if (reply.announceLength)
        head += "Content-Length: 1000000000000\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (reply.endless == Reply::Endless::Drip) {
        // One byte at a time, never the end.
        auto *timer = new QTimer(socket);
        // The timer is a child of the socket and stops with it. A byte every 20 ms keeps a client
        // that only measures silence from giving up.
        connect(timer, &QTimer::timeout, socket, [socket] { socket->write("x"); });
        timer->start(20);
        return;
    }
    const QByteArray chunk(64 * 1024, 'b');
    const auto more = [socket, chunk] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20))
            socket->write(chunk);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}
