/*
 * Stands in for a media backend by keeping only status, state, position and duration. Setting a
 * source resets them and leaves the verdict on the file to a later turn of the event loop; after
 * that, position advances only through elapse() or an explicit seek. Status and state changes go
 * through two setters that signal real changes only.
 */
#include "ScriptedMediaDevice.h"

#include <QFile>
#include <QTimer>

ScriptedMediaDevice::ScriptedMediaDevice(QObject *parent, Answer answer) : MediaDevice(parent), m_answer(answer)
{
}

void ScriptedMediaDevice::install(Answer answer)
{
    MediaPlayer::setDeviceFactory([answer](QObject *parent) { return new ScriptedMediaDevice(parent, answer); });
}

ScriptedMediaDevice *ScriptedMediaDevice::of(const MediaPlayer *player)
{
    // Null for a null player and for one that has no such device as a direct child.
    return player ? player->findChild<ScriptedMediaDevice *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ScriptedMediaDevice::setSource(const QString &path)
{
    const int generation = ++m_generation;
    m_error.clear();
    m_position = 0;
    m_duration = 0;
    setState(State::Stopped);
    if (path.isEmpty()) {
        setStatus(Status::NoMedia);
        return;
    }
    setStatus(Status::Loading);
    if (m_answer == Answer::Never)
        return;
    // Decided later, as a real backend does.
    QTimer::singleShot(0, this, [this, path, generation] {
        // If A is set and then B before the event loop turns, A's callback holds 1 while the
        // counter is 2, so it leaves B's load alone. Clearing the source cancels a pending load
        // the same way.
        if (generation != m_generation)
            return;
        QFile file(path);
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(3) : QByteArray();
        const bool id3 = head.startsWith("ID3");
        // A frame starts with eleven set bits: FF FB passes because FB & E0 is E0. A file that
        // cannot be opened gives an empty head and ends as Invalid.
        const bool frame = head.size() >= 2 && quint8(head[0]) == 0xFF && (quint8(head[1]) & 0xE0) == 0xE0;
        if (!id3 && !frame) {
            m_error = QStringLiteral("Could not determine the type of the stream");
            Q_EMIT errorOccurred(m_error);
            setStatus(Status::Invalid);
            return;
        }
        if (m_answer == Answer::Refuses) {
            m_error = refusal();
            Q_EMIT errorOccurred(m_error);
            setStatus(Status::Invalid);
            return;
        }
        // 240000 bytes give 10000 milliseconds.
        m_duration = file.size() * 8 / 192; // bits over 192 bits per millisecond
        setStatus(Status::Loaded);
    });
}

void ScriptedMediaDevice::play()
{
    if (m_status == Status::Ended) { // Qt Multimedia starts over
        m_position = 0;
        setStatus(Status::Loaded);
    }
    setState(State::Playing);
}

void ScriptedMediaDevice::pause()
{
    setState(State::Paused);
}

void ScriptedMediaDevice::stop()
{
    m_position = 0;
    setState(State::Stopped);
}

void ScriptedMediaDevice::setPosition(qint64 milliseconds)
{
    // The duration is 0 until a file has loaded, so an earlier seek lands on 0.
    m_position = qBound<qint64>(0, milliseconds, m_duration);
}

void ScriptedMediaDevice::elapse(qint64 milliseconds)
{
    if (m_state != State::Playing)
        return;
    // At 9000 of 10000, a step of 5000 stops at 10000 and ends the track.
    m_position = qMin(m_position + milliseconds, m_duration);
    if (m_position >= m_duration)
        end();
}

void ScriptedMediaDevice::endEarly()
{
    end();
}

void ScriptedMediaDevice::end()
{
    // Stopped first, then the end of the media, in one go, as Qt Multimedia
    // reports it.
    setState(State::Stopped);
    setStatus(Status::Ended);
}

void ScriptedMediaDevice::setStatus(Status status)
{
    if (m_status == status)
        return;
    // Stored before the signal, so a slot that reads status() sees the new value.
    m_status = status;
    Q_EMIT statusChanged();
}

void ScriptedMediaDevice::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}
