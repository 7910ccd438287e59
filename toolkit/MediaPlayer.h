#pragma once

#include <QString>
#include <QWidget>

class QAudioOutput;
class QMediaPlayer;

// A media player with media-control semantics over Qt Multimedia: close, set
// the file name, open (decided before it returns), play, pause. The control
// itself is never visible; it only plays.
//
// play and pause with no open device throw AppError("No MCI device open").
class MediaPlayer : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { NotOpen, Stopped, Playing, Paused };

    explicit MediaPlayer(QWidget *parent = nullptr);
    ~MediaPlayer() override;

    // Selects Qt Multimedia's GStreamer backend where it is the platform's
    // own (the FFmpeg one freezes the event loop without an audio device).
    // Must run before the first player is created; a backend chosen in the
    // environment is left alone.
    static void selectBackend();

    // Releases the device, if one is open.
    void close();
    void setFileName(const QString &fileName);
    QString fileName() const { return m_fileName; }
    // Opens a device for the file; throws AppError with the player's error
    // when none can play it, or when the player gives no answer in time.
    void open();
    // From the current position, returning at once; at the end of the track
    // it rewinds to the start first.
    void play();
    // Playing: pauses at the position. Paused: resumes. Otherwise nothing.
    void pause();

    Mode mode() const;
    bool isOpen() const { return m_open; }
    qint64 position() const; // milliseconds
    qint64 length() const;   // milliseconds, 0 until known

    // How long open waits for the player to load the file.
    void setOpenTimeout(int milliseconds) { m_openTimeout = milliseconds; }

    static QString notOpenMessage() { return QStringLiteral("No MCI device open"); }

Q_SIGNALS:
    void modeChanged(MediaPlayer::Mode mode);

private:
    void requireOpen() const;
    void ensurePlayer();

    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    QString m_fileName;
    bool m_open = false;
    int m_openTimeout = 10000;
};
