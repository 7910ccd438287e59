#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>

class QTimer;

// What a MediaPlayer drives: a source, its load status and a transport. The
// real one is Qt Multimedia; tests put a scripted one in its place so that
// windows can be exercised without a sound stack.
class MediaDevice : public QObject
{
    Q_OBJECT
public:
    enum class Status { NoMedia, Loading, Loaded, Ended, Invalid };
    enum class State { Stopped, Playing, Paused };

    using QObject::QObject;

    // An absolute path; an empty one releases the file.
    virtual void setSource(const QString &path) = 0;
    virtual Status status() const = 0;
    virtual QString errorString() const = 0; // empty while there is no error
    virtual State state() const = 0;
    virtual void play() = 0; // at the end of the media, from the start
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual qint64 position() const = 0; // milliseconds
    virtual qint64 duration() const = 0; // milliseconds, 0 until known
    virtual void setPosition(qint64 milliseconds) = 0;

Q_SIGNALS:
    void statusChanged();
    void stateChanged();
    void errorOccurred(const QString &text);
};

// A media player with media-control semantics over a MediaDevice: close, set
// the file name, open, play, pause. The control itself is never visible; it
// only plays.
//
// The device loads the file in the background, so open returns at once: until
// the device has decided, play and pause set what happens once it has (mode()
// reports that), and a file no device can play is reported by failed(), after
// which the player is closed again.
//
// play and pause with no open device throw AppError("No MCI device open").
class MediaPlayer : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { NotOpen, Stopped, Playing, Paused };
    Q_ENUM(Mode)
    using DeviceFactory = std::function<MediaDevice *(QObject *parent)>;

    explicit MediaPlayer(QWidget *parent = nullptr);
    ~MediaPlayer() override;

    // Selects Qt Multimedia's GStreamer backend where it is the platform's
    // own (the FFmpeg one freezes the event loop without an audio device).
    // Must run before the first player is created; a backend chosen in the
    // environment is left alone.
    static void selectBackend();
    // The device of players opened from now on; an empty factory restores
    // Qt Multimedia.
    static void setDeviceFactory(DeviceFactory factory);

    // Releases the device, if one is open.
    void close();
    void setFileName(const QString &fileName);
    QString fileName() const { return m_fileName; }
    // Opens a device for the file. A missing file throws AppError here; the
    // device's own verdict comes later (failed()).
    void open();
    // From the current position, returning at once; at the end of the track
    // it rewinds to the start first.
    void play();
    // Playing: pauses at the position. Paused: resumes. Otherwise nothing.
    void pause();

    Mode mode() const;
    // True from open until the device has loaded the file or failed.
    bool isLoading() const { return m_open && m_loading; }
    qint64 position() const; // milliseconds
    qint64 length() const;   // milliseconds, 0 until known

    // How long the device may take to decide before the open fails.
    void setOpenTimeout(int milliseconds) { m_openTimeout = milliseconds; }

    static QString notOpenMessage() { return QStringLiteral("No MCI device open"); }

Q_SIGNALS:
    void modeChanged(MediaPlayer::Mode mode);
    // The file opened last cannot be played; the player is closed by now.
    void failed(const QString &message);

private:
    void requireOpen() const;
    void ensureDevice();
    void deviceStatusChanged();
    void deviceError(const QString &text);
    void loaded();
    void fail(QString reason);
    void start();
    void setWanted(Mode mode);
    void startDevice();
    bool eventFilter(QObject *watched, QEvent *event) override;

    MediaDevice *m_device = nullptr;
    QTimer *m_openTimer = nullptr;
    QString m_fileName;
    bool m_open = false;
    bool m_loading = false;
    Mode m_wanted = Mode::Stopped; // what play and pause asked for while loading
    int m_openTimeout = 10000;
    int m_restartsLeft = 0;
    QString m_pendingPath; // opened, device not set up yet
    QTimer *m_drawWait;    // how long windows not yet drawn may hold it up
    bool m_drawWaited = false;
};
