#include "sales/OutboxWatch.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/PgEngine.h"
#include "data/ServerSettings.h"
#include "sales/Outbox.h"
#include "toolkit/ShadowLabel.h"

#include <QThread>
#include <QTimer>
#include <QWidget>

OutboxWatch::OutboxWatch(QWidget *window, std::function<Outbox *()> outbox)
    : QObject(window), m_outbox(std::move(outbox))
{
    // The free strip between «Чеки» and «Завершить покупку», in the window's lettering.
    m_label = new ShadowLabel(window);
    m_label->setObjectName(QStringLiteral("sLabelFX4"));
    m_label->setGeometry(222, 363, 398, 33);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("font: bold 14px \"Tahoma\"; color: #ffd24a;"));
    m_label->hide();
    m_timer = new QTimer(this);
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &OutboxWatch::tryNow);
}

OutboxWatch::~OutboxWatch()
{
    if (m_worker)
        m_worker->wait();
}

QString OutboxWatch::text(qint64 waiting)
{
    return QStringLiteral("Нет связи с сервером · ждут отправки: %1").arg(waiting);
}

void OutboxWatch::refresh()
{
    Outbox *outbox = m_outbox();
    qint64 waiting = 0;
    try {
        waiting = outbox ? outbox->waiting() : 0;
    } catch (const AppError &) {
        waiting = 0; // a file that cannot be read now is said by the next sale
    }
    if (waiting > 0) {
        m_label->setText(text(waiting));
        m_label->show();
        m_label->raise();
        if (!m_timer->isActive())
            m_timer->start();
    } else {
        m_label->hide();
        m_timer->stop();
    }
}

QString OutboxWatch::leavingText() const
{
    Outbox *outbox = m_outbox();
    qint64 waiting = 0;
    try {
        waiting = outbox ? outbox->waiting() : 0;
    } catch (const AppError &) {
        waiting = 0;
    }
    if (waiting == 0)
        return {};
    return QStringLiteral("Чеков, записанных без связи с сервером и ещё не переданных на него: %1. Они сохранены на "
                          "этой кассе и не пропадут: программа передаст их на сервер при следующем запуске.")
        .arg(waiting);
}

void OutboxWatch::tryNow()
{
    Outbox *outbox = m_outbox();
    if (m_worker || !outbox)
        return;
    try {
        if (outbox->waiting() == 0)
            return;
    } catch (const AppError &) {
        return;
    }
    const QString path = outbox->fileName();
    const QString counter = outbox->counter();
    const QString server = ServerSettings::connectionString();
    if (server.isEmpty())
        return;
    // Connections of its own: an SQLite connection and a server session
    // each belong to one thread. The server tells a repeated document by
    // its Ид, so a sale on the window's connection meanwhile is harmless.
    m_worker.reset(QThread::create([path, counter, server] {
        try {
            Outbox own(path, counter);
            Connection db(std::make_unique<PgEngine>(server));
            own.deliver(db);
        } catch (const AppError &) {
            // Still away, or a receipt it cannot take: tried again later,
            // and sdobnica-db outbox --send names the reason.
        }
    }));
    connect(m_worker.get(), &QThread::finished, this, &OutboxWatch::finished, Qt::QueuedConnection);
    m_worker->start();
}

void OutboxWatch::finished()
{
    if (m_worker)
        m_worker->wait();
    m_worker.reset();
    refresh();
    Q_EMIT attempted();
}
