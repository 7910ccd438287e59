#pragma once

#include "sales/Journal.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class Connection;

// Sales made while the server cannot be reached, kept on this counter in a
// local SQLite file until the server has them. Every document is numbered and
// chained exactly as it will stand in the server's journal: the counter's last
// number and hash are kept here, refreshed after every sale on the server, so
// that the chain runs on through an outage. No widgets here.
namespace OutboxNames {
inline const QString kFile = QStringLiteral("outbox.db");
inline const QString kChain = QStringLiteral("Цепочка");
} // namespace OutboxNames

// One document waiting for the server, in the order it was made.
struct OutboxEntry
{
    JournalReceipt receipt; // code is the outbox's own key, not the server's
    QUuid basisId;          // a return: the Ид of its sale; null for a sale
};

class Outbox final
{
public:
    // Opens path (made empty when missing) for the counter. Throws AppError
    // naming the file when it is no outbox or cannot be written.
    Outbox(const QString &path, const QString &counter);
    ~Outbox();
    Outbox(const Outbox &) = delete;
    Outbox &operator=(const Outbox &) = delete;

    // outbox.db in the folder (the working folder when empty).
    static QString pathIn(const QString &folder = QString());

    QString counter() const;
    QString fileName() const;

    // The counter's chain as the server ends it, taken when nothing of this
    // counter waits (what waits continues the chain the server has).
    void remember(qint64 number, const QString &hash);
    // The same, read from the server's journal.
    void refresh(Connection &server);
    // True when the number and hash a new document continues from are known.
    bool knowsChain() const;

    // A sale or a return of a sale that waits here, recorded locally in one
    // transaction, exactly as SalesJournal records them; offline is set.
    JournalReceipt recordSale(const SaleDraft &draft);
    JournalReceipt recordReturn(const QUuid &saleId, const QList<ReturnItem> &items, qint64 cashier,
                                const QString &cashierName);

    qint64 waiting() const; // documents of every counter in this file
    QList<OutboxEntry> pending() const;

    struct Delivery
    {
        qint64 sent = 0;         // inserted and credited now
        qint64 alreadyThere = 0; // the server had them from a cut-off delivery
    };
    // Delivers every waiting document in order, one server transaction each:
    // inserted only when its Ид is not there, its commission credited in the
    // same transaction, removed here only after the commit. Stops at the
    // first failure with AppError; what is delivered until then stays so, and
    // a repetition sends what is left. A document whose place in the server's
    // chain is taken stops delivery rather than breaking the chain.
    Delivery deliver(Connection &server);

    void setClock(std::function<QDateTime()> clock);

    // The server's transaction lock under which a counter's numbers are
    // drawn, by the journal and by delivery alike.
    static qint64 numbersLockKey(const QString &counter);

private:
    bool sendOne(Connection &server, const OutboxEntry &e);
    struct Private;
    std::unique_ptr<Private> d;
};
