#include "support_signin.h"

#include "app/Shell.h"
#include "app/Windows.h"
#include "data/AppError.h"
#include "toolkit/MediaPlayer.h"

#include <QDir>
#include <QFile>

// The fake audio sink of a machine without sound advances the position only
// as fast as a busy machine lets it; waits are generous, never a speed check.
static constexpr int kPlaybackWait = 30000;

// The background music: the media player's semantics on the real player
// (it plays headless here), and the main menu's start, pause and resume.
class MusicTest : public QObject
{
    Q_OBJECT

    static QByteArray resourceBytes()
    {
        QFile resource(QStringLiteral(":/Music"));
        return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
    }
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
        const QString copy = dir.file(QStringLiteral("long.mp3"));
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(resourceBytes()) <= 0)
            return {};
        return copy;
    }
    static QString errorOf(const std::function<void()> &operation)
    {
        try {
            operation();
        } catch (const AppError &error) {
            return error.message();
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        MediaPlayer::selectBackend();
    }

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
        QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaPlayer::Mode::Stopped, 15000);
        const qint64 end = player.position();
        QVERIFY2(end > 1500, qPrintable(QString::number(end))); // it played to its end

        player.pause();
        QTest::qWait(100);
        QCOMPARE(player.mode(), MediaPlayer::Mode::Stopped);

        player.play();
        QVERIFY2(player.position() < 500, qPrintable(QString::number(player.position())));
        QTRY_COMPARE(player.mode(), MediaPlayer::Mode::Playing);
        QTRY_COMPARE_WITH_TIMEOUT(player.mode(), MediaPlayer::Mode::Stopped, 15000); // once more, to the end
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
            QVERIFY(!errorOf([&] { player.open(); }).isEmpty());
        }
        QCOMPARE(player.mode(), MediaPlayer::Mode::NotOpen);
        QCOMPARE(errorOf([&] { pause ? player.pause() : player.play(); }), QStringLiteral("No MCI device open"));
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
        const QString error = errorOf([&] { player.open(); });
        QVERIFY2(error.contains(QStringLiteral("bad.mp3")), qPrintable(error));
        QCOMPARE(player.mode(), MediaPlayer::Mode::NotOpen);
    }

    // The main menu.

    void startWritesTheTrackAndPlaysIt()
    {
        SignInApp app({}, [] {
            // an older file of that name is replaced
            QFile old(QString::fromLatin1(Shell::kMusicFile));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        });
        QVERIFY(app.started());
        QVERIFY2(app.script().prompts().isEmpty(), qPrintable(app.script().report()));
        const QByteArray track = resourceBytes();
        QVERIFY(track.size() > 100000);
        QFile written(QString::fromLatin1(Shell::kMusicFile));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), track);
        QCOMPARE(Form1->MediaPlayer1->fileName(), QStringLiteral("Music.mp3"));
        QVERIFY(!Form1->MediaPlayer1->isVisible());
        QTRY_COMPARE(Form1->MediaPlayer1->mode(), MediaPlayer::Mode::Playing);
        // before the login window is first shown, the music plays
        QVERIFY(!Form1->isVisible());
        QVERIFY(!Form1->SpeedButton7->isHidden());
        QVERIFY(Form1->SpeedButton8->isHidden());
    }

    void pauseAndResumeSwapTheButtonsAndKeepThePosition()
    {
        SignInApp app({{1, QStringLiteral("Иванова"), QStringLiteral("Анна"), QStringLiteral("1")}});
        QVERIFY(app.started());
        MediaPlayer *player = Form1->MediaPlayer1;
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 200, kPlaybackWait);
        app.logIn(0, QStringLiteral("1"));
        QVERIFY(Form1->isVisible());

        Form1->SpeedButton7->click();
        QCOMPARE(player->mode(), MediaPlayer::Mode::Paused);
        QVERIFY(Form1->SpeedButton7->isHidden());
        QVERIFY(!Form1->SpeedButton8->isHidden());
        const qint64 paused = player->position();

        // The pause outlives leaving the menu and a switch of user.
        Form1->SpeedButton2->click();
        Form4->SpeedButton1->click();
        Form16->sBitBtn1->click();
        app.logIn(0, QStringLiteral("1"));
        QTest::qWait(300);
        QCOMPARE(player->mode(), MediaPlayer::Mode::Paused);
        QVERIFY(qAbs(player->position() - paused) < 60);
        QVERIFY(!Form1->SpeedButton8->isHidden());

        Form1->SpeedButton8->click();
        QTRY_COMPARE(player->mode(), MediaPlayer::Mode::Playing);
        QVERIFY(player->position() >= paused - 60);
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > paused + 150, kPlaybackWait);
        QVERIFY(!Form1->SpeedButton7->isHidden());
        QVERIFY(Form1->SpeedButton8->isHidden());
        QVERIFY2(!app.script().unexpected(), qPrintable(app.script().report()));
    }

    void afterTheEndThePauseButtonOnlySwaps()
    {
        SignInApp app;
        QVERIFY(app.started());
        MediaPlayer *player = Form1->MediaPlayer1;
        player->close();
        player->setFileName(shortTrack(app.dir()));
        player->open();
        player->play();
        QTRY_COMPARE_WITH_TIMEOUT(player->mode(), MediaPlayer::Mode::Stopped, 15000);
        QVERIFY(!Form1->SpeedButton7->isHidden()); // still taken to be playing

        Form1->SpeedButton7->click();
        QVERIFY(Form1->SpeedButton7->isHidden());
        QVERIFY(!Form1->SpeedButton8->isHidden());
        QCOMPARE(player->mode(), MediaPlayer::Mode::Stopped);

        Form1->SpeedButton8->click();
        QVERIFY2(player->position() < 500, qPrintable(QString::number(player->position())));
        QTRY_COMPARE(player->mode(), MediaPlayer::Mode::Playing);
        QVERIFY(!Form1->SpeedButton7->isHidden());
        QVERIFY(Form1->SpeedButton8->isHidden());
        QVERIFY(app.script().prompts().isEmpty());
    }

    // The file cannot be written: the error is shown during start-up, start-up
    // goes on, and pause and resume then report that no device is open.
    void aStartFailureIsShownAndStartUpGoesOn()
    {
        SignInApp app({}, [] { QVERIFY(QDir().mkdir(QString::fromLatin1(Shell::kMusicFile))); });
        QVERIFY(app.started());
        QVERIFY(Form16 && Form2->isVisible());
        QCOMPARE(app.script().prompts().size(), 1);
        const Dialogs::Prompt start = app.script().prompts().first();
        QCOMPARE(start.kind, Dialogs::Kind::Exception);
        QVERIFY2(start.text.contains(QStringLiteral("Music.mp3")), qPrintable(start.text));
        QCOMPARE(Form1->MediaPlayer1->mode(), MediaPlayer::Mode::NotOpen);

        app.script().clear();
        Form1->show();
        Form1->SpeedButton7->click();
        Form1->SpeedButton8->click();
        QCOMPARE(app.script().prompts().size(), 2);
        for (const Dialogs::Prompt &prompt : app.script().prompts()) {
            QCOMPARE(prompt.kind, Dialogs::Kind::Exception);
            QCOMPARE(prompt.text, QStringLiteral("No MCI device open"));
        }
        QVERIFY(!Form1->SpeedButton7->isHidden()); // the buttons stay as they were
        QVERIFY(Form1->SpeedButton8->isHidden());
    }

    void exitStopsTheMusicAndDeletesTheFile()
    {
        SignInApp app;
        QVERIFY(app.started());
        QVERIFY(QFile::exists(QString::fromLatin1(Shell::kMusicFile)));
        Form2->Button2->click();
        QCOMPARE(Form1->MediaPlayer1->mode(), MediaPlayer::Mode::NotOpen);
        QVERIFY(!QFile::exists(QString::fromLatin1(Shell::kMusicFile)));
    }
};

SDOBNICA_TEST_MAIN(MusicTest)
#include "test_music.moc"

