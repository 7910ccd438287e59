#include "MediaPlayer.h"

#include "data/AppError.h"

#include <QAudioOutput>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

MediaPlayer::MediaPlayer(QWidget *parent) : QWidget(parent)
{
    setVisible(false);
}

MediaPlayer::~MediaPlayer()
{
    close();
}

void MediaPlayer::selectBackend()
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID) && !defined(Q_OS_IOS)
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
#endif
}

void MediaPlayer::ensurePlayer()
{
    if (m_player)
        return;
    selectBackend();
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(m_player);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] { Q_EMIT modeChanged(mode()); });
}

void MediaPlayer::close()
{
    if (!m_player)
        return;
    const bool wasOpen = m_open;
    m_open = false;
    m_player->stop();
    // Releases the file as well as the device, so that it can be replaced or
    // deleted.
    m_player->setSource(QUrl());
    if (wasOpen)
        Q_EMIT modeChanged(Mode::NotOpen);
}

void MediaPlayer::setFileName(const QString &fileName)
{
    m_fileName = fileName;
}

void MediaPlayer::open()
{
    close();
    ensurePlayer();
    const QString path = QFileInfo(m_fileName).absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(m_fileName);
    if (m_fileName.isEmpty() || !QFileInfo(path).isFile())
        throw AppError(QStringLiteral("Не удалось открыть «%1»: файл не найден.").arg(shown));

    // The player loads asynchronously; wait here until it has decided so that
    // a file no device can play fails now, at the open. Events are processed
    // by hand rather than in a nested exec(), which returns at once once the
    // application has been asked to quit.
    QString error;
    const auto errorConnection =
        connect(m_player, &QMediaPlayer::errorOccurred, this, [&](QMediaPlayer::Error, const QString &text) {
            if (error.isEmpty())
                error = text;
        });
    m_player->setSource(QUrl::fromLocalFile(path));
    const auto decided = [&] {
        const auto status = m_player->mediaStatus();
        return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia || !error.isEmpty() ||
               m_player->error() != QMediaPlayer::NoError;
    };
    if (!decided()) {
        QTimer wake; // returns control to the loop below at least this often
        wake.start(20);
        QEventLoop loop;
        const QDeadlineTimer deadline(m_openTimeout);
        while (!decided() && !deadline.hasExpired())
            loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    disconnect(errorConnection);

    if (m_player->mediaStatus() != QMediaPlayer::LoadedMedia || m_player->error() != QMediaPlayer::NoError) {
        const bool timedOut = !decided();
        if (error.isEmpty())
            error = m_player->errorString();
        if (error.isEmpty())
            error = timedOut ? QStringLiteral("проигрыватель не ответил") : QStringLiteral("формат файла не поддерживается");
        m_player->setSource(QUrl());
        throw AppError(QStringLiteral("Не удалось открыть «%1» для воспроизведения: %2").arg(shown, error));
    }
    m_open = true;
    Q_EMIT modeChanged(mode());
}

void MediaPlayer::requireOpen() const
{
    if (!m_open)
        throw AppError(notOpenMessage());
}

void MediaPlayer::play()
{
    requireOpen();
    if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia ||
        (m_player->duration() > 0 && m_player->position() >= m_player->duration()))
        m_player->setPosition(0);
    m_player->play();
}

void MediaPlayer::pause()
{
    requireOpen();
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        m_player->pause();
        break;
    case QMediaPlayer::PausedState:
        m_player->play();
        break;
    case QMediaPlayer::StoppedState:
        break;
    }
}

MediaPlayer::Mode MediaPlayer::mode() const
{
    if (!m_open)
        return Mode::NotOpen;
    switch (m_player->playbackState()) {
    case QMediaPlayer::PlayingState:
        return Mode::Playing;
    case QMediaPlayer::PausedState:
        return Mode::Paused;
    case QMediaPlayer::StoppedState:
        break;
    }
    return Mode::Stopped;
}

qint64 MediaPlayer::position() const
{
    return m_open ? m_player->position() : 0;
}

qint64 MediaPlayer::length() const
{
    return m_open ? m_player->duration() : 0;
}
