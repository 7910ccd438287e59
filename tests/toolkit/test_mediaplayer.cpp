#include "GuiTestSupport.h"
#include "ScriptedMediaDevice.h"
#include "toolkit/MediaPlayer.h"

#include <QFile>
#include <QSignalSpy>
#include <QWidget>
#include <QWindow>

// The fake audio sink of a machine without sound advances the position only
// as fast as a busy machine lets it; waits are generous, never a speed check.
static constexpr int kPlaybackWait = 30000;

// The media player's semantics on Qt Multimedia (it plays headless here), and
// its handling of an end reported too early, on the scripted device.
class MediaPlayerTest : public QObject
{
    Q_OBJECT

    static QString shortTrack(const TestSupport::WorkDir &dir)
    {
        const QString copy = dir.file(QStringLiteral("short.mp3"));
        QFile::remove(copy);
        if (!QFile::copy(TestSupport::fixture(QStringLiteral("short-track.mp3")), copy))
            return {};
        return copy;
    }
    // The real track, long enough that no pause below can meet its end.
    static QString longTrack(const TestSupport::WorkDir &dir)
    {
        QFile resource(QStringLiteral(":/Music"));
        const QByteArray bytes = resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
        const QString copy = dir.file(QStringLiteral("long.mp3"));
        QFile file(copy);
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return copy;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<MediaPlayer::Mode>();
        // Without a sound server Qt Multimedia says so, once for its device
        // list and once per output it tries, then plays on its fake sink; a
        // machine with sound says nothing.
        TestSupport::keepOut(QRegularExpression(QStringLiteral("^PulseAudioService: ")));
        TestSupport::keepOut(QRegularExpression(QStringLiteral("^Warning: \"Failed to connect: ")));
    }
    void init()
    {
        QTest::failOnWarning(TestSupport::anyWarning());
        MediaPlayer::setDeviceFactory({}); // Qt Multimedia
    }
    void cleanup() { ScriptedMediaDevice::install(); }

    void pauseHoldsThePositionAndResumeContinues()
    {
        TestSupport::WorkDir dir;
        MediaPlayer player;
        player.setFileName(longTrack(dir));
        player.open();
        QCOMPARE(player.mode(), MediaPlayer::Mode::Stopped);
        player.play();
        QTRY_COMPARE(player.mode(), MediaPlayer::Mode::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > 200, kPlaybackWait);

        player.pause();
        QCOMPARE(player.mode(), MediaPlayer::Mode::Paused);
        const qint64 paused = player.position();
        QTest::qWait(400);
        QVERIFY2(qAbs(player.position() - paused) < 60, qPrintable(QString::number(player.position() - paused)));

        // pause on a paused player resumes, from where it was
        player.pause();
        QTRY_COMPARE(player.mode(), MediaPlayer::Mode::Playing);
        QVERIFY(player.position() >= paused - 60);
        QTRY_VERIFY_WITH_TIMEOUT(player.position() > paused + 150, kPlaybackWait);

        player.pause();
        const qint64 again = player.position();
        player.play(); // play continues as well
        QTRY_COMPARE(player.mode(), MediaPlayer::Mode::Playing);
        QVERIFY(player.position() >= again - 60);
    }

    void afterTheEndPauseDoesNothingAndPlayStartsOver()
    {
        TestSupport::WorkDir dir;
        MediaPlayer player;
        player.setFileName(shortTrack(dir));
        player.open();
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaPlayer::Mode::Stopped, kPlaybackWait);
        const qint64 end = player.position();
        QVERIFY2(end > 1500, qPrintable(QString::number(end))); // it played to its end

        player.pause();
        QTest::qWait(100);
        QCOMPARE(player.mode(), MediaPlayer::Mode::Stopped);

        player.play();
        QVERIFY2(player.position() < 500, qPrintable(QString::number(player.position())));
        QTRY_COMPARE(player.mode(), MediaPlayer::Mode::Playing);
        QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaPlayer::Mode::Stopped, kPlaybackWait); // once more, to the end
    }

    void playAndPauseNeedAnOpenDevice_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("pause");
        for (const char *before : {"never opened", "closed", "failed open"}) {
            QTest::addRow("%s, play", before) << before << false;
            QTest::addRow("%s, pause", before) << before << true;
        }
    }
    void playAndPauseNeedAnOpenDevice()
    {
        QFETCH(QString, before);
        QFETCH(bool, pause);
        TestSupport::WorkDir dir;
        MediaPlayer player;
        if (before == "closed") {
            player.setFileName(shortTrack(dir));
            player.open();
            player.play();
            player.close();
        } else if (before == "failed open") {
            player.setFileName(dir.file(QStringLiteral("missing.mp3")));
            QVERIFY(!TestSupport::errorOf([&] { player.open(); }).isEmpty());
        }
        QCOMPARE(player.mode(), MediaPlayer::Mode::NotOpen);
        QCOMPARE(TestSupport::errorOf([&] { pause ? player.pause() : player.play(); }),
                 QStringLiteral("No MCI device open"));
    }

    void openFailsWhenNoDeviceCanPlayTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("text") << QByteArray("это не музыка\n").repeated(50) << true;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("missing") << QByteArray() << false;
    }
    void openFailsWhenNoDeviceCanPlayTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        TestSupport::WorkDir dir;
        const QString path = dir.file(QStringLiteral("bad.mp3"));
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        MediaPlayer player;
        player.setFileName(path);
        QSignalSpy failed(&player, &MediaPlayer::failed);
        QString error = TestSupport::errorOf([&] { player.open(); });
        if (exists) {
            // The device decides in the background and says so when it has.
            QVERIFY2(error.isEmpty(), qPrintable(error));
            player.play();
            QVERIFY(failed.wait(kPlaybackWait));
            QCOMPARE(failed.count(), 1);
            error = failed.first().at(0).toString();
        }
        QVERIFY2(error.contains(QStringLiteral("bad.mp3")), qPrintable(error));
        QCOMPARE(player.mode(), MediaPlayer::Mode::NotOpen);
        QCOMPARE(TestSupport::errorOf([&] { player.play(); }), QStringLiteral("No MCI device open"));
    }

    // Until the device has loaded the track, play and pause say what is to
    // happen once it has; the mode reports that in between.
    void commandsWhileLoadingTakeEffectOnceLoaded_data()
    {
        QTest::addColumn<QString>("commands");
        QTest::addColumn<MediaPlayer::Mode>("mode");
        QTest::newRow("nothing") << "" << MediaPlayer::Mode::Stopped;
        QTest::newRow("play") << "play" << MediaPlayer::Mode::Playing;
        QTest::newRow("play twice") << "play play" << MediaPlayer::Mode::Playing;
        QTest::newRow("pause alone") << "pause" << MediaPlayer::Mode::Stopped;
        QTest::newRow("play, pause") << "play pause" << MediaPlayer::Mode::Paused;
        QTest::newRow("play, pause, pause") << "play pause pause" << MediaPlayer::Mode::Playing;
        QTest::newRow("play, pause, play") << "play pause play" << MediaPlayer::Mode::Playing;
    }
    void commandsWhileLoadingTakeEffectOnceLoaded()
    {
        QFETCH(QString, commands);
        QFETCH(MediaPlayer::Mode, mode);
        ScriptedMediaDevice::install();
        TestSupport::WorkDir dir;
        MediaPlayer player;
        player.setFileName(longTrack(dir));
        player.open();
        QVERIFY(player.isLoading());
        for (const QString &command : commands.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            command == QLatin1String("play") ? player.play() : player.pause();
        QCOMPARE(player.mode(), mode);
        QCOMPARE(player.position(), 0);

        QTRY_VERIFY(!player.isLoading());
        QCOMPARE(player.mode(), mode);
        ScriptedMediaDevice *device = ScriptedMediaDevice::of(&player);
        QVERIFY(player.length() > 60000);
        device->elapse(1000);
        QCOMPARE(player.position(), mode == MediaPlayer::Mode::Playing ? 1000 : 0);
        // From here on pause works on the device itself.
        player.pause();
        const MediaPlayer::Mode next = mode == MediaPlayer::Mode::Playing  ? MediaPlayer::Mode::Paused
                                       : mode == MediaPlayer::Mode::Paused ? MediaPlayer::Mode::Playing
                                                                           : MediaPlayer::Mode::Stopped;
        QCOMPARE(player.mode(), next);
    }

    // Setting the device up holds the event loop, so it waits until the
    // windows on screen have been drawn.
    void theDeviceIsSetUpOnceTheWindowsAreDrawn()
    {
        TestSupport::WorkDir dir;
        QWidget window;
        window.resize(224, 132);
        bool drawnFirst = false;
        int devices = 0;
        MediaPlayer::setDeviceFactory([&](QObject *parent) {
            ++devices;
            drawnFirst = window.windowHandle() && window.windowHandle()->isExposed();
            return new ScriptedMediaDevice(parent);
        });
        window.show();
        QVERIFY(!window.windowHandle()->isExposed()); // exposed from the event loop
        MediaPlayer player;
        player.setFileName(longTrack(dir));
        player.open();
        player.play();
        QTRY_VERIFY(!player.isLoading());
        QCOMPARE(devices, 1);
        QVERIFY(drawnFirst);
        QCOMPARE(player.mode(), MediaPlayer::Mode::Playing);
    }

    // A device that refuses the track, or never answers, is reported once,
    // after the open, and the player is closed.
    void aLateFailureClosesThePlayer_data()
    {
        QTest::addColumn<ScriptedMediaDevice::Answer>("answer");
        QTest::addColumn<QString>("reason");
        QTest::newRow("refused") << ScriptedMediaDevice::Answer::Refuses << ScriptedMediaDevice::refusal();
        QTest::newRow("no answer") << ScriptedMediaDevice::Answer::Never << QStringLiteral("проигрыватель не ответил");
    }
    void aLateFailureClosesThePlayer()
    {
        QFETCH(ScriptedMediaDevice::Answer, answer);
        QFETCH(QString, reason);
        ScriptedMediaDevice::install(answer);
        TestSupport::WorkDir dir;
        MediaPlayer player;
        player.setOpenTimeout(50);
        player.setFileName(longTrack(dir));
        QSignalSpy failed(&player, &MediaPlayer::failed);
        QSignalSpy modes(&player, &MediaPlayer::modeChanged);
        player.open();
        player.play();
        QCOMPARE(player.mode(), MediaPlayer::Mode::Playing);
        QVERIFY(failed.wait(kPlaybackWait));
        QCOMPARE(failed.count(), 1);
        const QString message = failed.first().at(0).toString();
        QVERIFY2(message.contains(QStringLiteral("long.mp3")) && message.contains(reason), qPrintable(message));
        QCOMPARE(player.mode(), MediaPlayer::Mode::NotOpen);
        QCOMPARE(modes.last().at(0).value<MediaPlayer::Mode>(), MediaPlayer::Mode::NotOpen);
        QVERIFY(!player.isLoading());
        for (bool pause : {false, true})
            QCOMPARE(TestSupport::errorOf([&] { pause ? player.pause() : player.play(); }),
                     QStringLiteral("No MCI device open"));
        QTest::qWait(100); // nothing more is reported
        QCOMPARE(failed.count(), 1);
    }

    // An end reported well short of the length is a lost stream: the music
    // plays on from where it was, a limited number of times per command. A
    // real end is left alone.
    void anEarlyEndPlaysOnFromWhereItWas()
    {
        ScriptedMediaDevice::install();
        TestSupport::WorkDir dir;
        MediaPlayer player;
        player.setFileName(longTrack(dir));
        player.open();
        QTRY_VERIFY(!player.isLoading());
        ScriptedMediaDevice *device = ScriptedMediaDevice::of(&player);
        QVERIFY(device);
        const qint64 length = player.length();
        QVERIFY(length > 60000);

        player.play();
        device->endEarly(); // right at the start
        QCOMPARE(player.mode(), MediaPlayer::Mode::Playing);
        QCOMPARE(player.position(), 0);
        device->elapse(5000);
        device->endEarly(); // part-way
        QCOMPARE(player.mode(), MediaPlayer::Mode::Playing);
        QCOMPARE(player.position(), 5000);
        device->endEarly(); // the restarts of this play are spent
        QCOMPARE(player.mode(), MediaPlayer::Mode::Stopped);

        // a resume has restarts of its own
        player.play();
        device->endEarly();
        player.pause();
        player.pause();
        QCOMPARE(player.mode(), MediaPlayer::Mode::Playing);
        device->endEarly();
        device->endEarly();
        QCOMPARE(player.mode(), MediaPlayer::Mode::Playing);
        device->endEarly();
        QCOMPARE(player.mode(), MediaPlayer::Mode::Stopped);

        // close to the length it is the end
        player.play();
        device->setPosition(length - 500);
        device->endEarly();
        QCOMPARE(player.mode(), MediaPlayer::Mode::Stopped);
        QCOMPARE(player.position(), length - 500);

        device->elapse(1000); // nothing moves once ended
        player.play();
        device->elapse(length);
        QCOMPARE(player.mode(), MediaPlayer::Mode::Stopped);
        QCOMPARE(player.position(), length);
    }
};

SDOBNICA_TEST_MAIN(MediaPlayerTest)
#include "test_mediaplayer.moc"
