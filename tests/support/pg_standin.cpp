// A stand-in PostgreSQL server that misbehaves on purpose, for the tests of
// the client's limits. It listens on <folder>/.s.PGSQL.<port> (a Unix socket,
// as libpq's host=<folder> port=<port> finds it), prints "ready" once it does
// and "connected" for every client,
// and serves every connection in the manner named:
//   silent-after-auth   logs in (trust) and says nothing more
//   silent-after-ready  logs in, says it is ready, and never answers a query
//   notices             logs in and sends notices without end
//   parameters          logs in and sends parameter messages without end
//   scram               asks for SCRAM-SHA-256 with 2^31-1 iterations
//   long-names          answers every SELECT with a row of two 300 kB texts
//   violation           answers plainly, but the COMMIT with a message no
//                       server sends
//   commit-rollback     answers plainly, but the COMMIT as a ROLLBACK
// It runs until it is killed.

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

std::string g_mode;

bool readAll(int fd, void *buf, size_t n)
{
    auto *p = static_cast<char *>(buf);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += r;
        n -= size_t(r);
    }
    return true;
}

bool writeAll(int fd, const std::string &bytes)
{
    const char *p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) {
            if (r < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += r;
        n -= size_t(r);
    }
    return true;
}

std::string int32(uint32_t v)
{
    const uint32_t be = htonl(v);
    return std::string(reinterpret_cast<const char *>(&be), 4);
}

std::string int16(uint16_t v)
{
    const uint16_t be = htons(v);
    return std::string(reinterpret_cast<const char *>(&be), 2);
}

std::string message(char type, const std::string &body)
{
    return std::string(1, type) + int32(uint32_t(body.size() + 4)) + body;
}

std::string authOk()
{
    return message('R', int32(0));
}

std::string ready()
{
    return message('S', std::string("server_version") + '\0' + "15.0" + '\0') +
           message('S', std::string("client_encoding") + '\0' + "UTF8" + '\0') +
           message('K', int32(4242) + int32(4343)) + message('Z', "I");
}

std::string notice(int n)
{
    const std::string text = "stand-in notice " + std::to_string(n);
    return message('N', std::string("SNOTICE") + '\0' + "C00000" + '\0' + 'M' + text + '\0' + '\0');
}

// The start-up packet, after refusing SSL and GSS encryption requests.
bool readStartup(int fd)
{
    for (;;) {
        uint32_t len = 0;
        if (!readAll(fd, &len, 4))
            return false;
        len = ntohl(len);
        if (len < 8 || len > 10000)
            return false;
        std::string body(len - 4, '\0');
        if (!readAll(fd, body.data(), body.size()))
            return false;
        uint32_t code = 0;
        std::memcpy(&code, body.data(), 4);
        code = ntohl(code);
        if (code == 80877103 || code == 80877104) { // SSLRequest, GSSENCRequest
            if (!writeAll(fd, "N"))
                return false;
            continue;
        }
        return true;
    }
}

// One message from the client: its type and body.
bool readMessage(int fd, char *type, std::string *body)
{
    uint32_t len = 0;
    if (!readAll(fd, type, 1) || !readAll(fd, &len, 4))
        return false;
    len = ntohl(len);
    if (len < 4 || len > (1u << 24))
        return false;
    body->assign(len - 4, '\0');
    return readAll(fd, body->data(), body->size());
}

void waitForEnd(int fd)
{
    char buf[4096];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

// The modes that log in and answer: the simple protocol for the session's
// settings, the extended one (Parse ... Sync) for every statement.
void speak(int fd)
{
    writeAll(fd, authOk() + ready());
    char type = 0;
    std::string body;
    std::string query;
    bool inTransaction = false;
    const std::string huge(300000, '"');
    while (readMessage(fd, &type, &body)) {
        if (type == 'X')
            break;
        if (type == 'Q') {
            writeAll(fd, message('C', std::string("SET") + '\0') + message('Z', "I"));
            continue;
        }
        if (type == 'P') { // statement name, then its text
            const size_t nameEnd = body.find('\0');
            query = nameEnd == std::string::npos ? std::string() : std::string(body.c_str() + nameEnd + 1);
            continue;
        }
        if (type != 'S')
            continue;
        const bool commit = query.rfind("COMMIT", 0) == 0;
        std::string reply = message('1', "") + message('2', "");
        if (g_mode == "long-names" && query.rfind("SELECT", 0) == 0) {
            // A table whose column name and type are 300 kB of quotes and
            // words: what a message must not repeat whole.
            const std::string name = huge + "'; DROP TABLE \"Sotr\"; --";
            std::string fields = int16(2);
            for (int i = 0; i < 2; ++i)
                fields += "c" + std::to_string(i) + '\0' + int32(0) + int16(0) + int32(25) + int16(uint16_t(-1)) +
                          int32(uint32_t(-1)) + int16(0);
            std::string row = int16(2);
            for (int i = 0; i < 2; ++i) {
                row += int32(uint32_t(name.size()));
                row += name;
            }
            reply += message('T', fields);
            reply += message('D', row);
            reply += message('C', std::string("SELECT 1") + '\0');
        } else if (g_mode == "violation" && commit) {
            reply += message('n', "") + message('!', "no such message");
        } else if (g_mode == "commit-rollback" && commit) {
            reply += message('n', "") + message('C', std::string("ROLLBACK") + '\0');
        } else {
            reply += message('n', "") + message('C', (commit ? std::string("COMMIT") : std::string("SELECT 0")) + '\0');
        }
        if (query.rfind("BEGIN", 0) == 0)
            inTransaction = true;
        else if (commit || query.rfind("ROLLBACK", 0) == 0)
            inTransaction = false;
        writeAll(fd, reply + message('Z', inTransaction ? "T" : "I"));
    }
}

void serve(int fd)
{
    if (!readStartup(fd)) {
        ::close(fd);
        return;
    }
    if (g_mode == "silent-after-auth") {
        writeAll(fd, authOk());
        waitForEnd(fd);
    } else if (g_mode == "silent-after-ready") {
        writeAll(fd, authOk() + ready());
        waitForEnd(fd);
    } else if (g_mode == "notices") {
        writeAll(fd, authOk());
        for (int i = 0; writeAll(fd, notice(i)); ++i) {
        }
    } else if (g_mode == "parameters") {
        writeAll(fd, authOk());
        for (int i = 0;; ++i) {
            const std::string p = message('S', "stand_in_" + std::to_string(i % 50) + '\0' + std::to_string(i) + '\0');
            if (!writeAll(fd, p))
                break;
        }
    } else if (g_mode == "scram") {
        writeAll(fd, message('R', int32(10) + "SCRAM-SHA-256" + '\0' + '\0'));
        char type = 0;
        std::string body;
        if (readMessage(fd, &type, &body) && type == 'p') {
            // SASLInitialResponse: mechanism, length, client-first-message "n,,n=,r=NONCE".
            const size_t mechEnd = body.find('\0');
            const std::string first = mechEnd == std::string::npos ? std::string() : body.substr(mechEnd + 5);
            const size_t r = first.find("r=");
            const std::string nonce = r == std::string::npos ? std::string("x") : first.substr(r + 2);
            const std::string serverFirst = "r=" + nonce + "standin,s=c2FsdHNhbHRzYWx0c2FsdA==,i=2147483647";
            writeAll(fd, message('R', int32(11) + serverFirst));
        }
        waitForEnd(fd);
    } else {
        speak(fd);
    }
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pg_standin FOLDER PORT MODE\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    g_mode = argv[3];
    const std::string path = std::string(argv[1]) + "/.s.PGSQL." + argv[2];
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        std::fprintf(stderr, "socket path too long\n");
        return 1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 16) != 0) {
        std::perror("pg_standin");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        // Said for every client, so that a test knows it is being waited on.
        std::printf("connected\n");
        std::fflush(stdout);
        std::thread(serve, fd).detach();
    }
}
