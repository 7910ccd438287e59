#include "data/PgEngine.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/DateText.h"
#include "data/EngineErrors.h"
#include "data/Money.h"
#include "data/Quote.h"
#include "data/ServerSettings.h"
#include "data/StatementText.h"
#include "data/Waiter.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <charconv>
#include <deque>
#include <exception>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <openssl/crypto.h>
#include <thread>
#include <utility>
#include <vector>

using EngineErrors::Failure;

namespace {

// A statement that runs longer than this on the server is cancelled by the
// server itself. Reading the whole assortment (100,000 products) takes well
// under a second on a café network and a commission a few milliseconds, so
// 15 s means the server is stuck or overloaded; a cashier then gets a clear
// message instead of a frozen counter.
constexpr int kStatementTimeoutMs = 15000;
// Waiting for another counter's row lock: as long as the local files wait
// for another program's write lock.
constexpr int kLockTimeoutMs = 5000;
// Logging in: long enough for a slow VPN, short enough to be told soon.
constexpr int kConnectTimeoutMs = 10000;
// The client's own limit for a server that stops answering altogether
// (network gone without a reset): the server's limit plus a margin.
constexpr int kReplyMarginMs = 5000;

// The server's own lock_timeout ends a single lock wait at 5 s; this much
// later the client cancels a statement still waiting (a second lock in turn).
constexpr int kLockCancelMarginMs = 300;
// After a give-up the server is taken for silent: until it answers again the
// next waits (a reopen, a look-up) get only this long, so that a failure is
// not followed by a second full wait of its own.
constexpr int kSilentProbeMs = 1500;
// A log-in that spends longer than this inside one step of libpq while the
// server waits for the client's proof: a SCRAM iteration count the server
// chose to cost minutes.
constexpr int kStuckStepMs = 1000;
// More messages than any real log-in sends: a server flooding the client.
constexpr int kFloodMessages = 2000;
// A log-in reads its answers in a handful of steps; hundreds mean a stream.
constexpr int kFloodPolls = 300;

int g_statementTimeoutMs = kStatementTimeoutMs;
int g_connectTimeoutMs = kConnectTimeoutMs;
std::atomic<bool> g_silent{false};
// Idle sessions kept per server for the next dataset to open.
constexpr int kPoolSize = 6;

constexpr Oid kBoolOid = 16, kByteaOid = 17, kInt8Oid = 20, kInt2Oid = 21, kInt4Oid = 23, kOidOid = 26,
              kFloat4Oid = 700, kFloat8Oid = 701, kDateOid = 1082, kNumericOid = 1700;

QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

struct Pool
{
    QHash<QString, std::vector<PGconn *>> idle;
    ~Pool()
    {
        for (auto &list : idle)
            for (PGconn *c : list)
                PQfinish(c);
    }
};

// The pool and the catalogs are shared by the sessions of every thread: the
// outbox is delivered on a thread of its own while the windows sell.
std::mutex &sharedMutex()
{
    static std::mutex m;
    return m;
}

Pool &pool()
{
    static Pool p;
    return p;
}

// Something to read on a session that sent nothing: the server said goodbye
// (a restart, a shutdown, an administrator) or closed the socket.
bool saysSomething(PGconn *c)
{
    const int fd = PQsocket(c);
    if (fd < 0)
        return true;
    return Waiter::pollSocket(fd, false, 0);
}

// The idle session is still good; false when the server ended it.
bool stillAlive(PGconn *c)
{
    if (PQstatus(c) != CONNECTION_OK)
        return false;
    if (!saysSomething(c))
        return true;
    if (!PQconsumeInput(c))
        return false;
    PQisBusy(c); // parses what came
    while (PGnotify *n = PQnotifies(c))
        PQfreemem(n);
    return PQstatus(c) == CONNECTION_OK && !saysSomething(c);
}

// What the catalog says, per server, for the whole run: looked up again
// only when a statement names something it does not know.
struct Catalog
{
    QStringList names;
    bool namesLoaded = false;
    QHash<QString, TableInfo> tables;
};

QHash<QString, Catalog> &catalogs()
{
    static QHash<QString, Catalog> c;
    return c;
}

// Words that are never a name of ours: a statement made only of them needs no
// look-up of the catalog.
bool isKeyword(const QString &word)
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *w :
             {"select", "from",  "where",  "and",      "or",      "not",     "null",      "is",    "distinct",
              "insert", "into",  "values", "update",   "set",     "delete",  "returning", "order", "by",
              "as",     "begin", "commit", "rollback", "default", "limit",   "offset",    "asc",   "desc",
              "true",   "false", "count",  "in",       "like",    "between", "exists"})
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words.contains(word.toLower());
}

PGconn *takeIdle(const QString &key)
{
    const std::lock_guard lock(sharedMutex());
    auto it = pool().idle.find(key);
    if (it == pool().idle.end())
        return nullptr;
    while (!it->empty()) {
        PGconn *c = it->back();
        it->pop_back();
        // A session the server ended while it sat idle (restart, shutdown)
        // has its end waiting in the socket.
        if (stillAlive(c) && PQtransactionStatus(c) == PQTRANS_IDLE)
            return c;
        PQfinish(c);
    }
    return nullptr;
}

void giveBack(const QString &key, PGconn *c)
{
    const std::lock_guard lock(sharedMutex());
    auto &list = pool().idle[key];
    if (int(list.size()) < kPoolSize && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE)
        list.push_back(c);
    else
        PQfinish(c);
}

QString errorText(const PGconn *c)
{
    return QString::fromUtf8(PQerrorMessage(c)).trimmed();
}

// Asks the server to cancel the running statement without waiting for it:
// PQcancel blocks until the server answers, and a stopped server never does.
// The request runs on a thread of its own, left to end whenever it ends.
void cancelDetached(PGconn *c)
{
    static std::atomic<int> running{0};
    PGcancel *cancel = PQgetCancel(c);
    if (!cancel)
        return;
    if (running.load() >= 4) { // those already waiting say it all
        PQfreeCancel(cancel);
        return;
    }
    ++running;
    std::thread([cancel] {
        char buf[256];
        PQcancel(cancel, buf, sizeof buf);
        PQfreeCancel(cancel);
        --running;
    }).detach();
}

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// libpq repeats a reason for every address it tried; once is enough.
QString withoutRepeats(const QString &text)
{
    QStringList kept;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QString l = line.trimmed();
        if (!l.isEmpty() && !kept.contains(l))
            kept << l;
    }
    return kept.join(u' ');
}

// One log-in, on a thread of its own: libpq can spend minutes inside one call
// (the SCRAM proof over an iteration count the server chose), where no wait of
// ours can reach it. The caller waits with the windows painted and abandons
// the attempt at its limit; an abandoned attempt closes its session itself.
struct ConnectAttempt
{
    std::mutex mutex;
    PGconn *conn = nullptr; // the ready session, handed over
    QString failure;        // why not, when it ended without one
    bool abandoned = false;
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::atomic<int> notices{0};
    std::atomic<int> polls{0};
    bool flooded() const { return notices.load() > kFloodMessages || polls.load() > kFloodPolls; }
    std::atomic<qint64> stepSince{-1}; // inside PQconnectPoll while the server awaits our proof, since
};

void runConnect(const std::shared_ptr<ConnectAttempt> &a, const QByteArray &conninfo, const QByteArray &setup,
                int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    const char *keys[] = {"dbname", "application_name", "client_encoding", nullptr};
    const char *values[] = {conninfo.constData(), "sdobnica", "UTF8", nullptr};
    PGconn *c = PQconnectStartParams(keys, values, 1);
    QString failure;
    bool ok = false;
    const auto silent = [limitMs] { return QStringLiteral("сервер не ответил за %1 с").arg((limitMs + 999) / 1000); };
    const auto flood = [] {
        return QStringLiteral("сервер присылает служебные сообщения без конца и не завершает вход");
    };
    if (c && PQstatus(c) != CONNECTION_BAD) {
        // The server's notices ("table does not exist, skipping") are for a
        // console; here they are only counted, to see a flood.
        PQsetNoticeProcessor(
            c, [](void *arg, const char *) { ++static_cast<ConnectAttempt *>(arg)->notices; }, a.get());
        PostgresPollingStatusType st = PGRES_POLLING_WRITING;
        while (st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED) {
            if (a->stop.load() || deadline.hasExpired() ||
                !Waiter::pollSocket(PQsocket(c), st == PGRES_POLLING_WRITING, remainingMs(deadline))) {
                failure = a->flooded() ? flood() : silent();
                break;
            }
            const bool proving = PQstatus(c) == CONNECTION_AWAITING_RESPONSE;
            if (proving)
                a->stepSince.store(steadyMs());
            st = PQconnectPoll(c);
            a->stepSince.store(-1);
            ++a->polls;
        }
        if (st == PGRES_POLLING_FAILED)
            failure = withoutRepeats(errorText(c));
        else if (st == PGRES_POLLING_OK) {
            // The session's settings, sent and waited for within the same
            // limit: a server that logs in and falls silent is cut there too.
            ok = PQsendQuery(c, setup.constData()) == 1;
            while (ok && PQisBusy(c)) {
                if (a->stop.load() || deadline.hasExpired() ||
                    !Waiter::pollSocket(PQsocket(c), false, remainingMs(deadline))) {
                    ok = false;
                    failure = a->flooded() ? flood() : silent();
                } else if (!PQconsumeInput(c)) {
                    ok = false;
                }
                ++a->polls;
            }
            while (PGresult *r = ok ? PQgetResult(c) : nullptr) {
                if (PQresultStatus(r) != PGRES_COMMAND_OK)
                    ok = false;
                PQclear(r);
            }
            if (!ok && failure.isEmpty())
                failure = withoutRepeats(errorText(c));
        }
        PQsetNoticeProcessor(
            c, [](void *, const char *) {}, nullptr);
    } else if (c) {
        failure = withoutRepeats(errorText(c));
    }
    std::lock_guard lock(a->mutex);
    if (ok && !a->abandoned) {
        a->conn = c;
    } else {
        if (c)
            PQfinish(c);
        a->failure = failure;
    }
    a->done.store(true);
}

QString field(const PGresult *r, int code)
{
    const char *v = PQresultErrorField(r, code);
    return v ? QString::fromUtf8(v) : QString();
}

// The name inside the first pair of double quotes: relation "X" does not exist.
QString quotedName(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\"([^\"]+)\""));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QByteArray hexToBytes(const char *p, int n)
{
    // bytea in text form: "\x" then two hex digits a byte.
    if (n < 2 || p[0] != '\\' || p[1] != 'x') {
        size_t len = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &len);
        QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(len));
        PQfreemem(raw);
        return out;
    }
    const int bytes = (n - 2) / 2;
    QByteArray out(bytes, Qt::Uninitialized);
    auto nibble = [](char c) -> int { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (int i = 0; i < bytes; ++i)
        out[i] = char(nibble(p[2 + 2 * i]) << 4 | nibble(p[3 + 2 * i]));
    if (out.isNull())
        out = QByteArray("", 0);
    return out;
}

class PgStatement final : public EngineStatement, public PgRunning
{
public:
    PgStatement(PgEngine &engine, const QString &sql) : m_engine(engine), m_text(sql)
    {
        QString text = PgEngine::translate(
            sql, [&engine]() -> const QStringList & { return engine.knownNames(); }, &m_names);
        if (text.trimmed().isEmpty())
            throw AppError(QStringLiteral("Текст запроса пуст."));
        m_sql = text.toUtf8();
        static const QRegularExpression readOnly(QStringLiteral("^\\s*\\(*\\s*(select|values|show|table)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        m_readOnly = readOnly.match(text).hasMatch();
        // What may wait for another's lock: a change, a row locked for one, an
        // advisory lock. The server's lock_timeout holds per lock taken, and a
        // row may take two in turn (the row's place in the queue, then the
        // holder's end): the client keeps the whole wait at its 5 s.
        static const QRegularExpression locking(
            QStringLiteral("\\bfor\\s+(update|share|no\\s+key\\s+update|key\\s+share)\\b|pg_advisory"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression ends(QStringLiteral("^\\s*(commit|end|rollback|abort|begin|start|set|show)\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
        m_lockCapped = !ends.match(text).hasMatch() && (!m_readOnly || locking.match(text).hasMatch());
        static const QRegularExpression fetch(QStringLiteral("^\\s*fetch\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        m_batch = fetch.match(text).hasMatch();
        m_values.resize(m_names.size());
        m_null.assign(size_t(m_names.size()), 1);
        m_binary.assign(size_t(m_names.size()), 0);
    }
    ~PgStatement() override { finish(); }

    int parameterCount() const override { return int(m_names.size()); }
    QString parameterName(int index) const override { return m_names.value(index - 1); }

    void bind(int index, const QVariant &value) override
    {
        const size_t i = size_t(index - 1);
        if (index < 1 || i >= m_values.size())
            return;
        m_binary[i] = 0;
        m_null[i] = 0;
        if (!value.isValid() || value.isNull()) {
            m_null[i] = 1;
            m_values[i].clear();
            return;
        }
        if (value.metaType() == QMetaType::fromType<ExactAmount>()) {
            m_values[i] = value.value<ExactAmount>().stored();
            return;
        }
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            m_values[i] = QByteArray::number(value.toDouble(), 'g', 17);
            break;
        case QMetaType::Bool:
            m_values[i] = value.toBool() ? "1" : "0";
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            m_values[i] = QByteArray::number(value.toLongLong());
            break;
        case QMetaType::QByteArray:
            m_values[i] = value.toByteArray();
            m_binary[i] = 1;
            break;
        case QMetaType::QDate:
            m_values[i] = DateText::toStored(value.toDate()).toUtf8();
            break;
        default:
            m_values[i] = value.toString().toUtf8();
            break;
        }
    }

    void bindText(int index, QByteArrayView bytes) override
    {
        const size_t i = size_t(index - 1);
        if (index < 1 || i >= m_values.size())
            return;
        m_binary[i] = 0;
        m_null[i] = 0;
        m_values[i] = bytes.toByteArray();
    }

    bool step() override
    {
        if (m_done)
            return false;
        if (!m_started)
            start();
        if (m_row && ++m_index < PQntuples(m_row))
            return true;
        if (m_row) {
            PQclear(m_row);
            m_row = nullptr;
        }
        for (;;) {
            PGresult *r = nextResult();
            if (!r) {
                m_done = true;
                return false;
            }
            switch (PQresultStatus(r)) {
            case PGRES_SINGLE_TUPLE:
            case PGRES_TUPLES_OK:
            case PGRES_COMMAND_OK: {
                if (m_oids.empty())
                    describe(r);
                if (PQresultStatus(r) != PGRES_SINGLE_TUPLE) {
                    const char *n = PQcmdTuples(r);
                    m_engine.setChanges(n && *n ? atoi(n) : 0);
                    m_engine.setLastCommand(PQcmdStatus(r));
                }
                if (PQntuples(r) > 0) {
                    m_row = r;
                    m_index = 0;
                    return true;
                }
                PQclear(r);
                continue;
            }
            default: {
                // Read the rest so the session is ready for the next statement.
                while (PGresult *more = nextResultNoThrow())
                    PQclear(more);
                m_done = true;
                if (retryWithFreshNames(r))
                    return step();
                struct Guard
                {
                    PGresult *r;
                    ~Guard() { PQclear(r); }
                } guard{r};
                m_engine.failResult(r, mayHaveWritten());
            }
            }
        }
    }

    // A name the server did not know may be one made since the catalog was
    // read. Such a statement failed before doing anything, so outside a
    // transaction it is safe to spell it again from a fresh catalog, once.
    bool retryWithFreshNames(PGresult *r)
    {
        const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        if (m_retried || m_engine.inTransaction() || !state ||
            (qstrcmp(state, "42P01") != 0 && qstrcmp(state, "42703") != 0))
            return false;
        m_retried = true;
        m_engine.forgetCatalog();
        QStringList names;
        const QByteArray again = PgEngine::translate(
                                     m_text, [this]() -> const QStringList & { return m_engine.knownNames(); }, &names)
                                     .toUtf8();
        if (again == m_sql)
            return false;
        PQclear(r);
        m_sql = again;
        m_started = m_done = false;
        return true;
    }

    void reset() override
    {
        finish();
        m_started = m_done = false;
    }

    bool isReadOnly() const override { return m_readOnly; }

    void setAside() override
    {
        m_setAside = true;
        // Its limits start again: it may have sat between its steps for long.
        m_deadline = QDeadlineTimer(PgEngine::replyLimitMs());
        m_lockDeadline = QDeadlineTimer(kLockTimeoutMs + kLockCancelMarginMs);
        try {
            while (PGresult *r = readResult())
                m_kept.push_back(r);
        } catch (...) {
            // Said to the statement that wanted the session, and again at
            // this one's next step once what came before is read.
            m_done = false;
            m_keptError = std::current_exception();
            throw;
        }
    }

    void sessionLost() noexcept override
    {
        m_setAside = true;
        if (m_keptError)
            return;
        try {
            m_keptError = std::make_exception_ptr(m_engine.lostError());
        } catch (...) {
        }
    }

    int columnCount() const override
    {
        const_cast<PgStatement *>(this)->ensureDescribed();
        return int(m_columnNames.size());
    }
    QString columnName(int column) const override
    {
        const_cast<PgStatement *>(this)->ensureDescribed();
        return m_columnNames.value(column);
    }
    QString columnDeclType(int column) const override
    {
        const_cast<PgStatement *>(this)->ensureDescribed();
        switch (m_oids[size_t(column)]) {
        case kBoolOid:
        case kInt2Oid:
        case kInt4Oid:
        case kInt8Oid:
        case kOidOid:
            return QStringLiteral("INTEGER");
        case kFloat4Oid:
        case kFloat8Oid:
            return QStringLiteral("REAL");
        case kNumericOid:
            return QStringLiteral("NUMERIC");
        case kDateOid:
            return QStringLiteral("DATE");
        case kByteaOid:
            return QStringLiteral("BLOB");
        default:
            return QStringLiteral("TEXT");
        }
    }
    CellKind columnKind(int column) const override
    {
        if (!m_row || PQgetisnull(m_row, m_index, column))
            return CellKind::Null;
        return m_kinds[size_t(column)];
    }
    qint64 columnInt64(int column) const override
    {
        const char *p = PQgetvalue(m_row, m_index, column);
        const int n = PQgetlength(m_row, m_index, column);
        if (m_oids[size_t(column)] == kBoolOid)
            return n > 0 && p[0] == 't';
        qint64 v = 0;
        const auto res = std::from_chars(p, p + n, v);
        if (res.ec != std::errc())
            return qint64(columnDouble(column));
        return v;
    }
    double columnDouble(int column) const override
    {
        const char *p = PQgetvalue(m_row, m_index, column);
        const int n = PQgetlength(m_row, m_index, column);
        double v = 0;
        std::from_chars(p, p + n, v);
        return v;
    }
    const char *columnUtf8(int column, int *bytes) const override
    {
        *bytes = PQgetlength(m_row, m_index, column);
        return PQgetvalue(m_row, m_index, column);
    }
    QByteArray columnBlob(int column) const override
    {
        return hexToBytes(PQgetvalue(m_row, m_index, column), PQgetlength(m_row, m_index, column));
    }

private:
    void start()
    {
        PGconn *c = m_engine.session();
        const int n = int(m_values.size());
        const auto count = size_t(n);
        std::vector<const char *> values(count);
        std::vector<int> lengths(count), formats(count);
        std::vector<Oid> types(count);
        for (int i = 0; i < n; ++i) {
            values[size_t(i)] = m_null[size_t(i)] ? nullptr : m_values[size_t(i)].constData();
            lengths[size_t(i)] = int(m_values[size_t(i)].size());
            formats[size_t(i)] = m_binary[size_t(i)];
            types[size_t(i)] = m_binary[size_t(i)] ? kByteaOid : 0;
        }
        clearKept();
        m_engine.claimSession(this);
        m_started = true;
        m_lockCancelSent = false;
        m_engine.setLockCancelled(false);
        if (!PQsendQueryParams(c, m_sql.constData(), n, types.data(), values.data(), lengths.data(), formats.data(), 0))
            m_engine.failConnection(false);
        // From the moment all is sent: a photo of many megabytes takes its
        // time on a slow line before the server can begin.
        m_deadline = QDeadlineTimer(PgEngine::replyLimitMs());
        m_lockDeadline = QDeadlineTimer(kLockTimeoutMs + kLockCancelMarginMs);
        // A FETCH brings at most its count of rows: they come as one result,
        // not as a result a row, which costs an allocation and a parse each.
        if (!m_batch)
            PQsetSingleRowMode(c);
    }

    PGresult *nextResult()
    {
        if (m_setAside) {
            if (!m_kept.empty()) {
                PGresult *r = m_kept.front();
                m_kept.pop_front();
                return r;
            }
            if (m_keptError) {
                m_done = true;
                const std::exception_ptr e = std::exchange(m_keptError, nullptr);
                std::rethrow_exception(e);
            }
            return nullptr;
        }
        PGresult *r = readResult();
        if (!r)
            m_engine.releaseSession(this);
        return r;
    }

    void clearKept() noexcept
    {
        for (PGresult *r : m_kept)
            PQclear(r);
        m_kept.clear();
        m_setAside = false;
        m_keptError = nullptr;
    }

    // The next result on the session, waiting with the windows painted.
    PGresult *readResult()
    {
        PGconn *c = m_engine.current();
        if (!c)
            m_engine.failConnection(false);
        while (PQisBusy(c)) {
            int limit = remainingMs(m_deadline);
            if (g_silent.load())
                limit = qMin(limit, kSilentProbeMs);
            if (Waiter::current().isEnding())
                limit = 0; // what has not come by now is not waited for
            const bool capping = m_lockCapped && !m_lockCancelSent && remainingMs(m_lockDeadline) < limit;
            if (capping)
                limit = remainingMs(m_lockDeadline);
            if (!m_engine.waitSocket(false, limit)) {
                if (capping) {
                    // Past the lock's limit: the server is asked to stop the
                    // statement, and its answer (the cancel, or what it did
                    // just before it) is still waited for.
                    cancelDetached(c);
                    m_lockCancelSent = true;
                    m_engine.setLockCancelled(true);
                    continue;
                }
                // The server stopped answering: ask it to stop without
                // waiting for it, then give the session up.
                cancelDetached(c);
                m_done = true;
                g_silent.store(true);
                m_engine.failConnection(true, mayHaveWritten());
            }
            if (!PQconsumeInput(c)) {
                m_done = true;
                m_engine.failConnection(false, mayHaveWritten());
            }
            g_silent.store(false);
        }
        PGresult *r = PQgetResult(c);
        if (r && PQresultStatus(r) == PGRES_FATAL_ERROR && PQstatus(c) == CONNECTION_BAD) {
            PQclear(r);
            m_done = true;
            m_engine.failConnection(false, mayHaveWritten());
        }
        return r;
    }

    // Whether the server may have done what was sent, although no answer
    // came: a change outside a transaction, or the commit of one. A statement
    // inside a transaction is undone with the session.
    bool mayHaveWritten() const
    {
        static const QRegularExpression inert(QStringLiteral("^\\s*(begin|start|rollback|abort|set|show)\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        if (m_readOnly || m_describing || inert.match(QString::fromUtf8(m_sql)).hasMatch())
            return false;
        static const QRegularExpression commit(QStringLiteral("^\\s*(commit|end)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        return !m_engine.inTransaction() || commit.match(QString::fromUtf8(m_sql)).hasMatch();
    }

    PGresult *nextResultNoThrow() noexcept
    {
        try {
            return nextResult();
        } catch (...) {
            return nullptr;
        }
    }

    void finish() noexcept
    {
        if (m_row) {
            PQclear(m_row);
            m_row = nullptr;
        }
        const bool setAside = m_setAside;
        clearKept();
        if (m_started && !m_done && !setAside && m_engine.isRunning(this)) {
            // Rows not read: the statement is abandoned, the session kept usable.
            try {
                PGconn *c = m_engine.current();
                if (c && PQisBusy(c))
                    cancelDetached(c);
                while (PGresult *r = c ? nextResultNoThrow() : nullptr)
                    PQclear(r);
            } catch (...) {
            }
        }
        if (m_started)
            m_done = true;
        m_engine.releaseSession(this);
    }

    void describe(const PGresult *r)
    {
        const int n = PQnfields(r);
        m_columnNames.clear();
        m_oids.clear();
        m_kinds.clear();
        for (int i = 0; i < n; ++i) {
            m_columnNames << QString::fromUtf8(PQfname(r, i));
            const Oid oid = PQftype(r, i);
            m_oids.push_back(oid);
            switch (oid) {
            case kBoolOid:
            case kInt2Oid:
            case kInt4Oid:
            case kInt8Oid:
            case kOidOid:
                m_kinds.push_back(CellKind::Integer);
                break;
            case kFloat4Oid:
            case kFloat8Oid:
                m_kinds.push_back(CellKind::Float);
                break;
            case kNumericOid:
                m_kinds.push_back(CellKind::Decimal);
                break;
            case kByteaOid:
                m_kinds.push_back(CellKind::Blob);
                break;
            default:
                m_kinds.push_back(CellKind::Text);
                break;
            }
        }
    }

    // Column names before the first step: the server describes the statement.
    void ensureDescribed()
    {
        if (!m_oids.empty() || m_started)
            return;
        PGconn *c = m_engine.session();
        m_describing = true;
        const auto described = qScopeGuard([this] { m_describing = false; });
        PGresult *prepared = prepareBounded(c);
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK && PQstatus(c) == CONNECTION_OK &&
            retryWithFreshNames(prepared)) {
            m_started = m_done = false;
            prepared = prepareBounded(c);
        }
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK) {
            struct Guard
            {
                PGresult *r;
                ~Guard() { PQclear(r); }
            } guard{prepared};
            if (PQstatus(c) == CONNECTION_BAD)
                m_engine.failConnection(false);
            m_engine.failResult(prepared);
        }
        PQclear(prepared);
        m_deadline = QDeadlineTimer(PgEngine::replyLimitMs());
        m_engine.claimSession(this);
        if (!PQsendDescribePrepared(c, ""))
            m_engine.failConnection(false);
        PGresult *d = lastResult();
        describe(d);
        PQclear(d);
    }

    // Preparing and describing wait like a statement, never in libpq's own
    // blocking calls.
    PGresult *prepareBounded(PGconn *c)
    {
        m_engine.claimSession(this);
        m_deadline = QDeadlineTimer(PgEngine::replyLimitMs());
        if (!PQsendPrepare(c, "", m_sql.constData(), int(m_values.size()), nullptr))
            m_engine.failConnection(false);
        return lastResult();
    }

    PGresult *lastResult()
    {
        PGresult *last = nullptr;
        while (PGresult *r = nextResult()) {
            PQclear(last);
            last = r;
        }
        return last;
    }

    PgEngine &m_engine;
    QString m_text; // as the program wrote it
    bool m_retried = false;
    QByteArray m_sql;
    QStringList m_names;
    std::vector<QByteArray> m_values;
    std::vector<char> m_null, m_binary;
    bool m_readOnly = false;
    bool m_batch = false;          // a FETCH: its rows in one result
    bool m_describing = false;     // preparing or describing: nothing runs
    bool m_lockCapped = false;     // may wait for another's lock
    bool m_lockCancelSent = false; // cancelled at the lock's limit
    QDeadlineTimer m_lockDeadline;
    bool m_started = false;
    bool m_done = false;
    QDeadlineTimer m_deadline;
    PGresult *m_row = nullptr; // the result holding the current row
    // Set aside for another statement: the rest of the results, taken off the
    // session, and what ended the taking if it failed.
    bool m_setAside = false;
    std::deque<PGresult *> m_kept;
    std::exception_ptr m_keptError;
    int m_index = 0;
    QStringList m_columnNames;
    std::vector<Oid> m_oids;
    std::vector<CellKind> m_kinds;
};

} // namespace

PgEngine::PgEngine(QString connectionString)
    : m_connectionString(std::move(connectionString)), m_description(ServerSettings::describe(m_connectionString))
{
    m_conn = takeIdle(m_connectionString);
    if (!m_conn)
        connect();
}

PgEngine::~PgEngine()
{
    if (m_conn) {
        rollback();
        giveBack(m_connectionString, m_conn);
        m_conn = nullptr;
    }
}

QString PgEngine::hiddenIdentity()
{
    return QStringLiteral("Код_записи");
}

void PgEngine::setStatementTimeoutMs(int ms)
{
    g_statementTimeoutMs = ms > 0 ? ms : kStatementTimeoutMs;
}

void PgEngine::setConnectTimeoutMs(int ms)
{
    g_connectTimeoutMs = ms > 0 ? ms : kConnectTimeoutMs;
}

int PgEngine::replyLimitMs()
{
    return g_statementTimeoutMs + kReplyMarginMs;
}

void PgEngine::connect()
{
    auto unreachable = [&](const QString &reason) -> AppError {
        return AppError(QStringLiteral("Не удалось подключиться к серверу базы данных «%1». Проверьте, что сервер "
                                       "работает и доступен по сети, и настройку %2.%3")
                            .arg(m_description, QLatin1String(ServerSettings::ServerKey),
                                 reason.isEmpty() ? QString() : QStringLiteral(" Подробности: ") + reason));
    };
    const QByteArray setup = QStringLiteral("SET statement_timeout = '%1ms'; SET lock_timeout = '%2ms'; "
                                            "SET idle_in_transaction_session_timeout = '60s'; SET DateStyle = ISO")
                                 .arg(g_statementTimeoutMs)
                                 .arg(kLockTimeoutMs)
                                 .toUtf8();
    // An attempt abandoned inside libpq's SCRAM proof goes on computing on its
    // thread until the program ends; OpenSSL must not tear itself down under
    // it at exit.
    static const bool kept = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    Q_UNUSED(kept);
    if (Waiter::current().isEnding())
        throw unreachable(QStringLiteral("программа завершается"));
    // A server that just gave up on us gets a short try, not a second full wait.
    const int limit = g_silent.load() ? qMin(kSilentProbeMs, g_connectTimeoutMs) : g_connectTimeoutMs;
    auto attempt = std::make_shared<ConnectAttempt>();
    std::thread(runConnect, attempt, m_connectionString.toUtf8(), setup, limit).detach();
    // A little beyond the attempt's own limit, so that its own reason comes first.
    constexpr int kGraceMs = 300;
    Waiter::current().waitFlag(attempt->done, limit + kGraceMs);
    std::lock_guard lock(attempt->mutex);
    if (!attempt->done.load()) {
        attempt->abandoned = true;
        attempt->stop.store(true);
        g_silent.store(true);
        const qint64 since = attempt->stepSince.load();
        if (since >= 0 && steadyMs() - since >= kStuckStepMs)
            throw unreachable(QStringLiteral("сервер потребовал проверку пароля со слишком большим числом "
                                             "повторений (SCRAM), которая заняла бы минуты; вход прерван"));
        if (attempt->flooded())
            throw unreachable(QStringLiteral("сервер присылает служебные сообщения без конца и не завершает вход"));
        throw unreachable(QStringLiteral("сервер не ответил за %1 с").arg((limit + 999) / 1000));
    }
    if (!attempt->conn) {
        if (attempt->failure.startsWith(QLatin1String("сервер ")))
            g_silent.store(true);
        throw unreachable(attempt->failure);
    }
    g_silent.store(false);
    m_conn = attempt->conn;
}

int PgEngine::sessionProcess() const
{
    return m_conn ? PQbackendPID(m_conn) : 0;
}

void PgEngine::dropSession() noexcept
{
    if (PgRunning *running = std::exchange(m_running, nullptr))
        running->sessionLost();
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_inTransaction = false;
}

void PgEngine::claimSession(PgRunning *statement)
{
    if (m_running && m_running != statement)
        std::exchange(m_running, nullptr)->setAside();
    m_running = statement;
}

void PgEngine::releaseSession(const PgRunning *statement) noexcept
{
    if (m_running == statement)
        m_running = nullptr;
}

AppError PgEngine::lostError() const
{
    return EngineErrors::error(Failure::ConnectionLost, m_description);
}

PGconn *PgEngine::session()
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && (m_inTransaction || PQisBusy(m_conn) || stillAlive(m_conn)))
        return m_conn;
    // A transaction does not survive its session: the statements after the
    // loss must not run on a new one as if nothing happened.
    if (m_inTransaction)
        failConnection(false);
    dropSession();
    connect();
    return m_conn;
}

void PgEngine::failConnection(bool timedOut, bool mayHaveWritten)
{
    dropSession();
    if (mayHaveWritten)
        throw OutcomeUnknown(
            QStringLiteral("%1 «%2» %3, и неизвестно, выполнена ли операция. Посмотрите, записано ли изменение, прежде "
                           "чем повторять его.")
                .arg(timedOut ? QStringLiteral("Сервер базы данных") : QStringLiteral("Связь с сервером базы данных"),
                     m_description, timedOut ? QStringLiteral("не ответил вовремя") : QStringLiteral("прервалась")));
    throw EngineErrors::error(timedOut ? Failure::Timeout : Failure::ConnectionLost, m_description);
}

void PgEngine::failResult(const pg_result *result, bool mayHaveWritten)
{
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD)
        failConnection(false, mayHaveWritten);
    const QString state = field(result, PG_DIAG_SQLSTATE);
    if (state.isEmpty()) {
        // No code: libpq's own complaint about what came (a message no
        // server sends, a length that does not add up). Nothing more said on
        // that session can be trusted.
        const QString detail = Quote::guillemets(withoutRepeats(QString::fromUtf8(PQresultErrorMessage(result))));
        dropSession();
        const QString sentence =
            QStringLiteral("Сервер базы данных «%1» ответил не по протоколу PostgreSQL, связь с ним прервана")
                .arg(m_description);
        if (mayHaveWritten)
            throw OutcomeUnknown(sentence + QStringLiteral(", и неизвестно, выполнена ли операция. Подробности: ") +
                                 detail);
        throw AppError(sentence + QStringLiteral(": операция не выполнена. Подробности: ") + detail);
    }
    const QString primary = field(result, PG_DIAG_MESSAGE_PRIMARY);
    EngineErrors::Details d;
    d.table = field(result, PG_DIAG_TABLE_NAME);
    d.column = field(result, PG_DIAG_COLUMN_NAME);
    d.constraint = field(result, PG_DIAG_CONSTRAINT_NAME);
    d.engineText = primary;
    Failure f = Failure::Other;
    const QString cls = state.left(2);
    if (state == QLatin1String("42P01") || state == QLatin1String("42703"))
        forgetCatalog();
    if (state == QLatin1String("42P01")) {
        f = Failure::MissingTable;
        if (d.table.isEmpty())
            d.table = quotedName(primary);
    } else if (state == QLatin1String("42703")) {
        f = Failure::MissingColumn;
        if (d.column.isEmpty())
            d.column = quotedName(primary);
        const qsizetype dot = d.column.lastIndexOf(u'.');
        if (d.column.isEmpty()) { // column T.C does not exist
            static const QRegularExpression re(QStringLiteral("column (\\S+) does not exist"));
            const auto m = re.match(primary);
            d.column = m.hasMatch() ? m.captured(1) : QString();
        }
        if (dot > 0) {
            d.table = d.column.left(dot);
            d.column = d.column.mid(dot + 1);
        }
    } else if (state == QLatin1String("23505")) {
        f = Failure::Duplicate;
        static const QRegularExpression key(QStringLiteral("^Key \\(([^)]+)\\)"));
        const auto m = key.match(field(result, PG_DIAG_MESSAGE_DETAIL));
        if (m.hasMatch())
            d.column = m.captured(1).remove(u'"');
    } else if (state == QLatin1String("23502")) {
        f = Failure::Required;
    } else if (state == QLatin1String("23514")) {
        f = Failure::Check;
    } else if (state == QLatin1String("23503")) {
        f = Failure::Reference;
    } else if (cls == QLatin1String("22") || state == QLatin1String("42804")) {
        f = Failure::TypeMismatch;
    } else if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001")) {
        f = Failure::Busy;
    } else if (state == QLatin1String("25006") || state == QLatin1String("42501")) {
        f = Failure::ServerReadOnly;
    } else if (cls == QLatin1String("53")) {
        f = Failure::Full;
    } else if (state == QLatin1String("XX001") || state == QLatin1String("XX002")) {
        f = Failure::Damaged;
    } else if (state == QLatin1String("58030")) {
        f = Failure::Io;
    } else if (state == QLatin1String("57014")) {
        // Cancelled by the client at the lock's limit: waiting for a lock.
        f = m_lockCancelled ? Failure::Busy : Failure::Timeout;
    } else if (cls == QLatin1String("08") || state.startsWith(QLatin1String("57P"))) {
        failConnection(false);
    } else if (state == QLatin1String("42601") && primary.contains(QLatin1String("multiple commands"))) {
        throw AppError(QStringLiteral("Текст запроса содержит больше одного оператора."));
    } else if (cls == QLatin1String("42")) {
        f = Failure::BadStatement;
    } else if (cls == QLatin1String("54")) {
        f = Failure::TooBig;
    }
    throw EngineErrors::error(f, m_description, d);
}

bool PgEngine::waitSocket(bool forWrite, int timeoutMs)
{
    const int fd = PQsocket(m_conn);
    if (fd < 0)
        return true; // let libpq report the broken session
    return Waiter::current().waitSocket(fd, forWrite, timeoutMs);
}

std::unique_ptr<EngineStatement> PgEngine::prepare(const QString &sql)
{
    session();
    return std::make_unique<PgStatement>(*this, sql);
}

void PgEngine::exec(const QString &sql)
{
    PgStatement st(*this, sql);
    while (st.step()) {
    }
}

void PgEngine::begin()
{
    exec(QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void PgEngine::commit()
{
    try {
        m_lastCommand.clear();
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        m_inTransaction = false;
        throw;
    }
    m_inTransaction = false;
    // A transaction that failed on the way ends in a ROLLBACK whatever the
    // client asked: only the server's own word "COMMIT" means it is written.
    if (m_lastCommand != "COMMIT")
        throw AppError(QStringLiteral("Сервер базы данных «%1» не подтвердил запись (ответил %2): ничего не "
                                      "записано.")
                           .arg(m_description, Quote::guillemets(QString::fromUtf8(m_lastCommand))));
}

void PgEngine::rollback() noexcept
{
    if (m_running) {
        // A statement still reading keeps its rows; the ROLLBACK needs the line.
        try {
            std::exchange(m_running, nullptr)->setAside();
        } catch (...) {
        }
    }
    m_inTransaction = false;
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK && PQtransactionStatus(m_conn) != PQTRANS_IDLE) {
        // Bounded like any wait: a session that does not answer is given up,
        // which undoes its transaction on the server as well.
        bool ok = PQsendQuery(m_conn, "ROLLBACK") == 1;
        const QDeadlineTimer deadline(g_silent.load() ? kSilentProbeMs : kReplyMarginMs);
        while (ok && PQisBusy(m_conn))
            ok = waitSocket(false, remainingMs(deadline)) && PQconsumeInput(m_conn);
        while (PGresult *r = ok ? PQgetResult(m_conn) : nullptr)
            PQclear(r);
        if (!ok)
            dropSession();
    }
}

bool PgEngine::inTransaction() const
{
    return m_inTransaction;
}

const QStringList &PgEngine::knownNames()
{
    static const QStringList none;
    {
        // A copy: another thread may forget the catalog while this one spells.
        const std::lock_guard lock(sharedMutex());
        const Catalog &catalog = catalogs()[m_connectionString];
        if (catalog.namesLoaded) {
            m_knownNames = catalog.names;
            return m_knownNames;
        }
    }
    if (m_loadingNames) // the catalog's own statement names only the catalog
        return none;
    m_loadingNames = true;
    const auto done = qScopeGuard([this] { m_loadingNames = false; });
    QStringList names;
    PgStatement st(
        *this,
        QStringLiteral("SELECT c.relname::text FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND pg_table_is_visible(c.oid) "
                       "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                       "UNION SELECT a.attname::text FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                       "JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'm', 'p', 'f') "
                       "AND pg_table_is_visible(c.oid) AND n.nspname NOT IN ('pg_catalog', 'information_schema')"));
    while (st.step()) {
        int n = 0;
        const char *p = st.columnUtf8(0, &n);
        names << QString::fromUtf8(p, n);
    }
    m_knownNames = std::move(names);
    const std::lock_guard lock(sharedMutex());
    Catalog &loaded = catalogs()[m_connectionString];
    loaded.names = m_knownNames;
    loaded.namesLoaded = true;
    return m_knownNames;
}

void PgEngine::forgetCatalog()
{
    const std::lock_guard lock(sharedMutex());
    catalogs().remove(m_connectionString);
}

TableInfo PgEngine::table(const QString &name)
{
    {
        const std::lock_guard lock(sharedMutex());
        const Catalog &catalog = catalogs()[m_connectionString];
        const auto it = catalog.tables.constFind(name);
        if (it != catalog.tables.constEnd())
            return *it;
    }
    TableInfo info = lookUpTable(name);
    if (info.name.isEmpty()) {
        forgetCatalog(); // made since, perhaps: read the catalog afresh next time
    } else {
        const std::lock_guard lock(sharedMutex());
        catalogs()[m_connectionString].tables.insert(name, info);
    }
    return info;
}

TableInfo PgEngine::lookUpTable(const QString &name)
{
    TableInfo info;
    PgStatement tables(*this,
                       QStringLiteral("SELECT c.oid::int8, c.relname::text FROM pg_class c "
                                      "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') AND pg_table_is_visible(c.oid) "
                                      "AND n.nspname NOT IN ('pg_catalog', 'information_schema')"));
    qint64 oid = 0;
    while (tables.step()) {
        int n = 0;
        const char *p = tables.columnUtf8(1, &n);
        const QString relname = QString::fromUtf8(p, n);
        // An exact match wins over one that differs in Latin case.
        if (relname == name || (info.name.isEmpty() && StatementText::sameName(relname, name))) {
            info.name = relname;
            oid = tables.columnInt64(0);
        }
    }
    if (info.name.isEmpty())
        return info;
    PgStatement columns(
        *this, QStringLiteral("SELECT a.attname::text, a.atttypid::int8 IN (20, 21, 23) AND EXISTS (SELECT 1 FROM "
                              "pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary AND i.indnatts = 1 "
                              "AND i.indkey[0] = a.attnum) FROM pg_attribute a WHERE a.attrelid = ?::oid "
                              "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"));
    columns.bind(1, QVariant(oid));
    QStringList visible;
    QString key;
    bool hidden = false;
    while (columns.step()) {
        int n = 0;
        const char *p = columns.columnUtf8(0, &n);
        const QString column = QString::fromUtf8(p, n);
        if (column == hiddenIdentity()) {
            hidden = true;
            continue;
        }
        visible << StatementText::quoteIdentifier(column);
        if (columns.columnInt64(1))
            key = column;
    }
    if (hidden) {
        info.identity = StatementText::quoteIdentifier(hiddenIdentity());
        info.columns = visible.join(QStringLiteral(", "));
    } else if (!key.isEmpty()) {
        info.identity = StatementText::quoteIdentifier(key);
        info.columns = QStringLiteral("*");
    } else {
        info.columns = QStringLiteral("*"); // no identity: its records are read only
    }
    return info;
}

qint64 PgEngine::dataVersion()
{
    PgStatement st(*this, QStringLiteral("SELECT pg_current_snapshot()::text"));
    QByteArray snapshot;
    if (st.step()) {
        int n = 0;
        const char *p = st.columnUtf8(0, &n);
        snapshot = QByteArray(p, n);
    }
    if (snapshot.isEmpty() || snapshot != m_lastSnapshot)
        ++m_versionAsked;
    m_lastSnapshot = snapshot;
    return m_versionAsked;
}

qint64 PgEngine::estimatedRows(const QString &table)
{
    PgStatement st(*this, QStringLiteral("SELECT reltuples::int8 FROM pg_class WHERE oid = to_regclass(?)"));
    st.bind(1, StatementText::quoteIdentifier(table));
    return st.step() ? qMax<qint64>(0, st.columnInt64(0)) : 0;
}

QString PgEngine::returningIdentity(const TableInfo &table) const
{
    return QStringLiteral(" RETURNING ") + table.identity;
}

QString PgEngine::translate(const QString &sql, const std::function<const QStringList &()> &knownNames,
                            QStringList *parameterNames)
{
    QString out;
    out.reserve(sql.size() + 16);
    parameterNames->clear();
    const qsizetype n = sql.size();
    auto isIdentStart = [](QChar c) { return c.isLetter() || c == u'_' || c == u'№'; };
    auto isIdentPart = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'№'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') { // literal or quoted name, copied whole
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype e = sql.indexOf(u'\n', i);
            i = e < 0 ? n : e;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype e = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            out += u' ';
        } else if (c == u'?') {
            parameterNames->append(QString());
            out += u'$' + QString::number(parameterNames->size());
            ++i;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') { // a cast
            out += QStringLiteral("::");
            i += 2;
        } else if ((c == u':' || c == u'@') && i + 1 < n && isIdentStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isIdentPart(sql[j]))
                ++j;
            const QString name = u':' + sql.mid(i + 1, j - i - 1);
            qsizetype index = -1;
            for (qsizetype k = 0; k < parameterNames->size(); ++k)
                if (StatementText::sameName(parameterNames->at(k), name))
                    index = k;
            if (index < 0) {
                parameterNames->append(name);
                index = parameterNames->size() - 1;
            }
            out += u'$' + QString::number(index + 1);
            i = j;
        } else if (isIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isIdentPart(sql[j]))
                ++j;
            const QString word = sql.mid(i, j - i);
            const QString folded = asciiLower(word);
            QString replacement = word;
            for (const QString &known : isKeyword(word) ? QStringList() : knownNames()) {
                if (known == word) { // spelt as stored: quote only if folding would change it
                    replacement = known == folded ? word : StatementText::quoteIdentifier(known);
                    break;
                }
                if (StatementText::sameName(known, word) && known != folded)
                    replacement = StatementText::quoteIdentifier(known);
            }
            out += replacement;
            i = j;
        } else if (c.isDigit()) {
            qsizetype j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'.'))
                ++j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
