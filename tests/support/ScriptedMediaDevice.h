#pragma once

#include "toolkit/MediaPlayer.h"

// A media device without sound: it loads any file that starts like an MP3
// (an ID3 tag or a frame sync), reckons the length of a 192 kbit/s stream
// from the file size, and moves only when the test lets time pass, so that
// windows play music the same on any machine, however busy.
class ScriptedMediaDevice final : public MediaDevice
{
    Q_OBJECT
public:
    // How the device answers a file that starts like an MP3.
    enum class Answer {
        Loads,   // decided at the next turn of the event loop
        Refuses, // as a system without an MP3 decoder does
        Never,   // a backend that hangs
    };
    Q_ENUM(Answer)

    explicit ScriptedMediaDevice(QObject *parent, Answer answer = Answer::Loads);

    // Installs it for every player opened from now on.
    static void install(Answer answer = Answer::Loads);
    static QString refusal() { return QStringLiteral("no decoder available for type 'audio/mpeg'"); }
    // The device of a player, once it has been opened.
    static ScriptedMediaDevice *of(const MediaPlayer *player);

    // While playing, moves the position on; at the length the track ends.
    void elapse(qint64 milliseconds);
    // Reports the end of the media where it is, as a backend that has lost
    // its stream does.
    void endEarly();

    void setSource(const QString &path) override;
    Status status() const override { return m_status; }
    QString errorString() const override { return m_error; }
    State state() const override { return m_state; }
    void play() override;
    void pause() override;
    void stop() override;
    qint64 position() const override { return m_position; }
    qint64 duration() const override { return m_duration; }
    void setPosition(qint64 milliseconds) override;

private:
    void setStatus(Status status);
    void setState(State state);
    void end();

    Status m_status = Status::NoMedia;
    State m_state = State::Stopped;
    QString m_error;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    int m_generation = 0; // a load outrun by a newer source is dropped
    Answer m_answer;
};
