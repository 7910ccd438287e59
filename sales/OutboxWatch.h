#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Outbox;
class QThread;
class QTimer;
class QWidget;
class ShadowLabel;

// The sales window's view of its outbox: a line that shows while receipts
// wait for the server, and delivery tried in the background now and then, on
// a worker thread with its own connections, so that no window ever waits
// for a server that is away.
class OutboxWatch final : public QObject
{
    Q_OBJECT
public:
    // outbox gives the journal's outbox (null with the local files).
    OutboxWatch(QWidget *window, std::function<Outbox *()> outbox);
    ~OutboxWatch() override; // waits for a delivery under way
    OutboxWatch(const OutboxWatch &) = delete;
    OutboxWatch &operator=(const OutboxWatch &) = delete;

    static constexpr int kIntervalMs = 30000;
    // «Нет связи с сервером · ждут отправки: 3»
    static QString text(qint64 waiting);

    // The count as the outbox has it now: the line shown or hidden, the
    // attempts started or stopped.
    void refresh();
    // One delivery attempt in the background, unless one is under way.
    void tryNow();
    // What leaving the program says while receipts wait; empty when none do.
    QString leavingText() const;
    bool delivering() const { return m_worker != nullptr; }
    ShadowLabel *label() const { return m_label; }

Q_SIGNALS:
    void attempted(); // a background attempt has ended, the count refreshed

private:
    void finished();

    std::function<Outbox *()> m_outbox;
    ShadowLabel *m_label = nullptr;
    QTimer *m_timer = nullptr;
    std::unique_ptr<QThread> m_worker;
};
