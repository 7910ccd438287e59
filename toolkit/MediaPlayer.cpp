#include "MediaPlayer.h"

#include "data/AppError.h"
#include "data/Quote.h"

#include <QAudioOutput>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace {

MediaPlayer::DeviceFactory &deviceFactory()
{
    static MediaPlayer::DeviceFactory factory;
    return factory;
}

// Qt Multimedia as a MediaDevice.
class QtMediaDevice final : public MediaDevice
{
public:
    explicit QtMediaDevice(QObject *parent) : MediaDevice(parent), m_player(new QMediaPlayer(this))
    {
        m_player->setAudioOutput(new QAudioOutput(m_player));
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaDevice::statusChanged);
        connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaDevice::stateChanged);
        connect(m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString &text) { Q_EMIT errorOccurred(text); });
    }

    void setSource(const QString &path) override
    {
        m_player->setSource(path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path));
    }
    Status status() const override
    {
        switch (m_player->mediaStatus()) {
        case QMediaPlayer::NoMedia:
            return Status::NoMedia;
        case QMediaPlayer::LoadingMedia:
            return Status::Loading;
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::StalledMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
            return Status::Loaded;
        case QMediaPlayer::EndOfMedia:
            return Status::Ended;
        case QMediaPlayer::InvalidMedia:
            break;
        }
        return Status::Invalid;
    }
    QString errorString() const override
    {
        if (m_player->error() == QMediaPlayer::NoError)
            return {};
        const QString text = m_player->errorString();
        return text.isEmpty() ? QStringLiteral("ошибка проигрывателя") : text;
    }
    State state() const override
    {
        switch (m_player->playbackState()) {
        case QMediaPlayer::PlayingState:
            return State::Playing;
        case QMediaPlayer::PausedState:
            return State::Paused;
        case QMediaPlayer::StoppedState:
            break;
        }
        return State::Stopped;
    }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    qint64 position() const override { return m_player->position(); }
    qint64 duration() const override { return m_player->duration(); }
    void setPosition(qint64 milliseconds) override { m_player->setPosition(milliseconds); }

private:
    QMediaPlayer *m_player;
};

// A play or resume gets this many fresh starts after an end reported early.
constexpr int kRestarts = 2;

} // namespace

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

void MediaPlayer::setDeviceFactory(DeviceFactory factory)
{
    deviceFactory() = std::move(factory);
}

void MediaPlayer::ensureDevice()
{
    if (m_device)
        return;
    if (deviceFactory()) {
        m_device = deviceFactory()(this);
    } else {
        selectBackend();
        m_device = new QtMediaDevice(this);
    }
    connect(m_device, &MediaDevice::stateChanged, this, [this] { Q_EMIT modeChanged(mode()); });
    connect(m_device, &MediaDevice::statusChanged, this, &MediaPlayer::deviceStatusChanged);
}

void MediaPlayer::close()
{
    if (!m_device)
        return;
    const bool wasOpen = m_open;
    m_open = false;
    m_restartsLeft = 0;
    m_device->stop();
    // Releases the file as well as the device, so that it can be replaced or
    // deleted.
    m_device->setSource(QString());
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
    ensureDevice();
    const QString path = QFileInfo(m_fileName).absoluteFilePath();
    const QString shown = QDir::toNativeSeparators(m_fileName);
    if (m_fileName.isEmpty() || !QFileInfo(path).isFile())
        throw AppError(QStringLiteral("Не удалось открыть %1: файл не найден.").arg(Quote::guillemets(shown)));

    // The device loads asynchronously; wait here until it has decided so that
    // a file no device can play fails now, at the open. Events are processed
    // by hand rather than in a nested exec(), which returns at once once the
    // application has been asked to quit.
    QString error;
    const auto errorConnection = connect(m_device, &MediaDevice::errorOccurred, this, [&](const QString &text) {
        if (error.isEmpty())
            error = text;
    });
    m_device->setSource(path);
    const auto decided = [&] {
        const auto status = m_device->status();
        return status == MediaDevice::Status::Loaded || status == MediaDevice::Status::Invalid || !error.isEmpty() ||
               !m_device->errorString().isEmpty();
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

    if (m_device->status() != MediaDevice::Status::Loaded || !m_device->errorString().isEmpty()) {
        const bool timedOut = !decided();
        if (error.isEmpty())
            error = m_device->errorString();
        if (error.isEmpty())
            error = timedOut ? QStringLiteral("проигрыватель не ответил")
                             : QStringLiteral("формат файла не поддерживается");
        m_device->setSource(QString());
        throw AppError(QStringLiteral("Не удалось открыть %1 для воспроизведения: %2").arg(Quote::guillemets(shown), error));
    }
    m_open = true;
    Q_EMIT modeChanged(mode());
}

void MediaPlayer::requireOpen() const
{
    if (!m_open)
        throw AppError(notOpenMessage());
}

void MediaPlayer::start()
{
    m_restartsLeft = kRestarts;
    m_device->play();
}

void MediaPlayer::play()
{
    requireOpen();
    if (m_device->status() == MediaDevice::Status::Ended ||
        (m_device->duration() > 0 && m_device->position() >= m_device->duration()))
        m_device->setPosition(0);
    start();
}

void MediaPlayer::pause()
{
    requireOpen();
    switch (m_device->state()) {
    case MediaDevice::State::Playing:
        m_device->pause();
        break;
    case MediaDevice::State::Paused:
        start();
        break;
    case MediaDevice::State::Stopped:
        break;
    }
}

void MediaPlayer::deviceStatusChanged()
{
    // On a heavily loaded machine GStreamer now and then reports the end of a
    // track that has only just begun. An end well short of the length is a
    // dropped stream, not the end of the music: play on from where it was.
    if (!m_open || m_restartsLeft <= 0 || m_device->status() != MediaDevice::Status::Ended)
        return;
    const qint64 length = m_device->duration();
    const qint64 at = m_device->position();
    if (length <= 0 || at + qMax<qint64>(1000, length / 10) >= length)
        return;
    --m_restartsLeft;
    // At once, so that no one sees the music stopped in between.
    m_device->play();
    if (at > 0)
        m_device->setPosition(at);
}

MediaPlayer::Mode MediaPlayer::mode() const
{
    if (!m_open)
        return Mode::NotOpen;
    switch (m_device->state()) {
    case MediaDevice::State::Playing:
        return Mode::Playing;
    case MediaDevice::State::Paused:
        return Mode::Paused;
    case MediaDevice::State::Stopped:
        break;
    }
    return Mode::Stopped;
}

qint64 MediaPlayer::position() const
{
    return m_open ? m_device->position() : 0;
}

qint64 MediaPlayer::length() const
{
    return m_open ? m_device->duration() : 0;
}
