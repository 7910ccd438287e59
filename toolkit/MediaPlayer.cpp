#include "MediaPlayer.h"

#include "data/AppError.h"
#include "data/Quote.h"

#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <utility>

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

MediaPlayer::MediaPlayer(QWidget *parent) : QWidget(parent), m_openTimer(new QTimer(this)), m_drawWait(new QTimer(this))
{
    setVisible(false);
    m_drawWait->setSingleShot(true);
    m_drawWait->setInterval(1000);
    connect(m_drawWait, &QTimer::timeout, this, &MediaPlayer::startDevice);
    m_openTimer->setSingleShot(true);
    connect(m_openTimer, &QTimer::timeout, this, [this] {
        if (isLoading())
            fail(QStringLiteral("проигрыватель не ответил"));
    });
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
    connect(m_device, &MediaDevice::stateChanged, this, [this] {
        if (!isLoading())
            Q_EMIT modeChanged(mode());
    });
    connect(m_device, &MediaDevice::statusChanged, this, &MediaPlayer::deviceStatusChanged);
    connect(m_device, &MediaDevice::errorOccurred, this, &MediaPlayer::deviceError);
}

void MediaPlayer::close()
{
    m_openTimer->stop();
    m_pendingPath.clear(); // an open still to start is dropped
    m_drawWait->stop();
    m_drawWaited = false;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    const bool wasOpen = m_open;
    m_open = false;
    m_loading = false;
    m_wanted = Mode::Stopped;
    m_restartsLeft = 0;
    if (m_device) {
        m_device->stop();
        // Releases the file as well as the device, so that it can be
        // replaced or deleted.
        m_device->setSource(QString());
    }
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
    const QString path = QFileInfo(m_fileName).absoluteFilePath();
    if (m_fileName.isEmpty() || !QFileInfo(path).isFile())
        throw AppError(QStringLiteral("Не удалось открыть %1: файл не найден.")
                           .arg(Quote::guillemets(QDir::toNativeSeparators(m_fileName))));

    // Setting up GStreamer and reading the track take tens of milliseconds
    // each: both happen after the caller has gone on, from the event loop,
    // and the device's verdict arrives as a status.
    m_open = true;
    m_loading = true;
    m_wanted = Mode::Stopped;
    m_openTimer->start(m_openTimeout);
    m_pendingPath = path;
    QMetaObject::invokeMethod(this, &MediaPlayer::startDevice, Qt::QueuedConnection);
    Q_EMIT modeChanged(mode());
}

namespace {
bool windowsWaitingToBeDrawn()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWindow *window) { return window->isVisible() && !window->isExposed(); });
}
} // namespace

void MediaPlayer::startDevice()
{
    if (!isLoading() || m_pendingPath.isEmpty())
        return; // closed meanwhile, or already started
    // Setting the device up holds the event loop for tens of milliseconds:
    // not before the windows on screen have been drawn (a window that is
    // never exposed holds it up only so long).
    if (windowsWaitingToBeDrawn() && m_drawWait->isActive())
        return;
    if (windowsWaitingToBeDrawn() && !m_drawWaited) {
        m_drawWaited = true;
        QCoreApplication::instance()->installEventFilter(this);
        m_drawWait->start();
        return;
    }
    QCoreApplication::instance()->removeEventFilter(this);
    m_drawWait->stop();
    const QString path = std::exchange(m_pendingPath, QString());
    ensureDevice();
    m_device->setSource(path);
}

bool MediaPlayer::eventFilter(QObject *watched, QEvent *event)
{
    // After the exposed window has painted, which it does on this event.
    if (event->type() == QEvent::Expose)
        QMetaObject::invokeMethod(this, &MediaPlayer::startDevice, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void MediaPlayer::deviceError(const QString &text)
{
    if (isLoading())
        fail(text);
}

void MediaPlayer::loaded()
{
    m_loading = false;
    m_openTimer->stop();
    switch (m_wanted) {
    case Mode::Playing:
        start();
        break;
    case Mode::Paused:
        m_device->pause(); // held at the start until resumed
        break;
    case Mode::NotOpen:
    case Mode::Stopped:
        break;
    }
    Q_EMIT modeChanged(mode());
}

void MediaPlayer::fail(QString reason)
{
    m_openTimer->stop();
    if (reason.isEmpty() && m_device)
        reason = m_device->errorString();
    if (reason.isEmpty())
        reason = QStringLiteral("формат файла не поддерживается");
    m_open = false;
    m_loading = false;
    m_wanted = Mode::Stopped;
    // The file is let go once the device has returned from reporting.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_open && m_device)
                m_device->setSource(QString());
        },
        Qt::QueuedConnection);
    Q_EMIT modeChanged(Mode::NotOpen);
    Q_EMIT failed(QStringLiteral("Не удалось открыть %1 для воспроизведения: %2")
                      .arg(Quote::guillemets(QDir::toNativeSeparators(m_fileName)), reason));
}

void MediaPlayer::requireOpen() const
{
    if (!m_open)
        throw AppError(notOpenMessage());
}

void MediaPlayer::setWanted(Mode mode)
{
    if (m_wanted == mode)
        return;
    m_wanted = mode;
    Q_EMIT modeChanged(mode);
}

void MediaPlayer::start()
{
    m_restartsLeft = kRestarts;
    m_device->play();
}

void MediaPlayer::play()
{
    requireOpen();
    if (m_loading) {
        setWanted(Mode::Playing);
        return;
    }
    if (m_device->status() == MediaDevice::Status::Ended ||
        (m_device->duration() > 0 && m_device->position() >= m_device->duration()))
        m_device->setPosition(0);
    start();
}

void MediaPlayer::pause()
{
    requireOpen();
    if (m_loading) {
        if (m_wanted == Mode::Playing)
            setWanted(Mode::Paused);
        else if (m_wanted == Mode::Paused)
            setWanted(Mode::Playing);
        return;
    }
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
    if (isLoading()) {
        const auto status = m_device->status();
        if (!m_device->errorString().isEmpty() || status == MediaDevice::Status::Invalid)
            fail(QString());
        else if (status == MediaDevice::Status::Loaded)
            loaded();
        return;
    }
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
    if (m_loading)
        return m_wanted;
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
    return m_open && !m_loading ? m_device->position() : 0;
}

qint64 MediaPlayer::length() const
{
    return m_open && !m_loading ? m_device->duration() : 0;
}
