/*
 * Drives the sign-in windows to check that the music track is written at start-up, plays, pauses
 * and resumes from two buttons, and is removed on exit. Tests build an AppFixture from signInWith,
 * then read the global forms and the app's script, which records prompts and holds the answers
 * queued for them. An answer has to be queued before the step that raises its prompt. The track
 * loads asynchronously, so tests wait for isLoading to turn false before they use positions, and
 * they move playback on with elapse so that positions compare exactly.
 */
#include "ScriptedMediaDevice.h"
#include "support_signin.h"

#include "catalogue/Unit4.h"
#include "signin/ExitSequence.h"
#include "signin/Unit1.h"
#include "signin/Unit16.h"
#include "signin/Unit2.h"
#include "toolkit/MediaPlayer.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

// The main menu's music: written at start and played, paused and resumed by
// the menu's buttons, on the scripted device (the player itself is tested on
// Qt Multimedia with the toolkit).
class MusicTest : public QObject
{
    Q_OBJECT

    static QByteArray resourceBytes()
    {
        QFile resource(QStringLiteral(":/Music"));
        // Gives an empty array when the resource cannot be opened, so callers need to check the
        // size before comparing.
        return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
    }

private Q_SLOTS:

    // failOnWarning holds only for the current test function, so it is set again before each one.
    void init() { QTest::failOnWarning(TestSupport::anyWarning()); }
    void startWritesTheTrackAndPlaysIt()
    {
        AppFixture app(signInWith({}, [] {
            // an older file of that name is replaced
            QFile old(QString::fromLatin1(kMusicFile));
            // Three bytes are left under the track's name; if start-up kept them or appended to
            // them, the full comparison below would fail.
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }));
        QVERIFY(app.started());
        QVERIFY2(app.script().prompts().isEmpty(), qPrintable(app.script().report()));
        const QByteArray track = resourceBytes();
        // Without this, a missing resource and an empty written file would compare equal.
        QVERIFY(track.size() > 100000);
        QFile written(QString::fromLatin1(kMusicFile));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), track);
        QCOMPARE(Form1->MediaPlayer1->fileName(), QStringLiteral("Music.mp3"));
        QVERIFY(!Form1->MediaPlayer1->isVisible());
        // Start-up did not wait for the device to load the track; it plays
        // once loaded.
        QVERIFY(Form1->MediaPlayer1->isLoading());
        // The mode is Playing even while loading, so it cannot show that the track is ready; only
        // isLoading can.
        QCOMPARE(Form1->MediaPlayer1->mode(), MediaPlayer::Mode::Playing);
        QTRY_VERIFY(!Form1->MediaPlayer1->isLoading());
        QCOMPARE(Form1->MediaPlayer1->mode(), MediaPlayer::Mode::Playing);
        QVERIFY(Form1->MediaPlayer1->length() > 60000);
        // before the login window is first shown, the music plays
        QVERIFY(!Form1->isVisible());
        // isHidden tells a button's own state. isVisible would be false for both buttons here,
        // because their form is not shown yet.
        QVERIFY(!Form1->SpeedButton7->isHidden());
        QVERIFY(Form1->SpeedButton8->isHidden());
    }

    void pauseAndResumeSwapTheButtonsAndKeepThePosition()
    {
        AppFixture app(signInWith({{1, QStringLiteral("Иванова"), QStringLiteral("Анна"), QStringLiteral("1")}}));
        QVERIFY(app.started());
        MediaPlayer *player = Form1->MediaPlayer1;
        QTRY_VERIFY(!player->isLoading());
        ScriptedMediaDevice *device = ScriptedMediaDevice::of(player);
        QVERIFY(device);
        // Runs before the login, so the 1500 checked later was played while the menu was still
        // closed.
        device->elapse(1500);
        logIn(0, QStringLiteral("1"));
        QVERIFY(Form1->isVisible());

        Form1->SpeedButton7->click();
        QCOMPARE(player->mode(), MediaPlayer::Mode::Paused);
        QVERIFY(Form1->SpeedButton7->isHidden());
        QVERIFY(!Form1->SpeedButton8->isHidden());
        // Time passing during the pause must not count: the position stays 1500 rather than
        // reaching 2500.
        device->elapse(1000);
        QCOMPARE(player->position(), 1500);

        // The pause outlives leaving the menu and a switch of user.
        Form1->SpeedButton2->click();
        Form4->SpeedButton1->click();
        Form16->sBitBtn1->click();
        logIn(0, QStringLiteral("1"));
        QCOMPARE(player->mode(), MediaPlayer::Mode::Paused);
        QCOMPARE(player->position(), 1500);
        QVERIFY(!Form1->SpeedButton8->isHidden());

        Form1->SpeedButton8->click();
        QCOMPARE(player->mode(), MediaPlayer::Mode::Playing);
        device->elapse(250);
        // 1500 before the pause plus 250 after it; a restart would give 250.
        QCOMPARE(player->position(), 1750);
        QVERIFY(!Form1->SpeedButton7->isHidden());
        QVERIFY(Form1->SpeedButton8->isHidden());
        QVERIFY2(!app.script().unexpected(), qPrintable(app.script().report()));
    }

    void afterTheEndThePauseButtonOnlySwaps()
    {
        AppFixture app(signInWith({}));
        QVERIFY(app.started());
        MediaPlayer *player = Form1->MediaPlayer1;
        QTRY_VERIFY(!player->isLoading());
        ScriptedMediaDevice *device = ScriptedMediaDevice::of(player);
        QVERIFY(device);
        device->elapse(player->length());
        QCOMPARE(player->mode(), MediaPlayer::Mode::Stopped);
        QVERIFY(!Form1->SpeedButton7->isHidden()); // still taken to be playing

        Form1->SpeedButton7->click();
        QVERIFY(Form1->SpeedButton7->isHidden());
        QVERIFY(!Form1->SpeedButton8->isHidden());
        // Pausing a track that has ended changes neither mode nor position and raises no prompt,
        // unlike a player that is not open.
        QCOMPARE(player->mode(), MediaPlayer::Mode::Stopped);
        QCOMPARE(player->position(), player->length());

        Form1->SpeedButton8->click();
        QCOMPARE(player->mode(), MediaPlayer::Mode::Playing);
        QCOMPARE(player->position(), 0); // from the start
        QVERIFY(!Form1->SpeedButton7->isHidden());
        QVERIFY(Form1->SpeedButton8->isHidden());
        QVERIFY(app.script().prompts().isEmpty());
    }

    // The file cannot be written: the error is shown during start-up, start-up
    // goes on, and pause and resume then report that no device is open.
    void aStartFailureIsShownAndStartUpGoesOn()
    {
        // A directory holding the track's name cannot be opened as a file for writing, so the
        // write fails.
        AppFixture::Options options = signInWith({}, [] { QVERIFY(QDir().mkdir(QString::fromLatin1(kMusicFile))); });
        // The prompt appears while the fixture starts, so its answer has to travel in the options.
        options.startUpAnswers = {Dialogs::Button::Ok};
        AppFixture app(options);
        QVERIFY(app.started());
        QVERIFY(Form16 && Form2->isVisible());
        QCOMPARE(app.script().prompts().size(), 1);
        const Dialogs::Prompt start = app.script().prompts().first();
        QCOMPARE(start.kind, Dialogs::Kind::Exception);
        QVERIFY2(start.text.contains(QStringLiteral("Music.mp3")), qPrintable(start.text));
        QCOMPARE(Form1->MediaPlayer1->mode(), MediaPlayer::Mode::NotOpen);

        // Drops the start-up prompt, so the count of 2 below covers just the two clicks.
        app.script().clear();
        app.script().pushButton(Dialogs::Button::Ok);
        app.script().pushButton(Dialogs::Button::Ok);
        Form1->show();
        Form1->SpeedButton7->click();
        // This button is still hidden; click() works on it all the same, as it depends on the
        // button being enabled, not visible.
        Form1->SpeedButton8->click();
        QCOMPARE(app.script().prompts().size(), 2);
        for (const Dialogs::Prompt &prompt : app.script().prompts()) {
            QCOMPARE(prompt.kind, Dialogs::Kind::Exception);
            QCOMPARE(prompt.text, QStringLiteral("No MCI device open"));
        }
        QVERIFY(!Form1->SpeedButton7->isHidden()); // the buttons stay as they were
        QVERIFY(Form1->SpeedButton8->isHidden());
    }

    // No device can play the track: start-up does not wait to find out, the
    // error is shown once it is known, and pause and resume then report that
    // no device is open.
    void aTrackNoDeviceCanPlayIsReportedWhenKnown()
    {
        // Installed before the fixture, because start-up already opens the track.
        ScriptedMediaDevice::install(ScriptedMediaDevice::Answer::Refuses);
        // Declared before app and therefore destroyed after it: the usual device returns once the
        // application is gone, even when a failed check leaves the test early.
        const auto restore = qScopeGuard([] { ScriptedMediaDevice::install(); });
        AppFixture app(signInWith({}));
        QVERIFY(app.started());
        QVERIFY(app.script().prompts().isEmpty());
        QVERIFY(Form1->MediaPlayer1->isLoading());
        // Queued before the wait below, whose event loop lets the refusal arrive.
        app.script().pushButton(Dialogs::Button::Ok);
        QTRY_COMPARE(app.script().prompts().size(), 1);
        const Dialogs::Prompt failure = app.script().prompts().first();
        QCOMPARE(failure.kind, Dialogs::Kind::Exception);
        QVERIFY2(failure.text.contains(QStringLiteral("Music.mp3")) &&
                     failure.text.contains(ScriptedMediaDevice::refusal()),
                 qPrintable(failure.text));
        QCOMPARE(Form1->MediaPlayer1->mode(), MediaPlayer::Mode::NotOpen);

        app.script().clear();
        app.script().pushButton(Dialogs::Button::Ok);
        app.script().pushButton(Dialogs::Button::Ok);
        Form1->show();
        Form1->SpeedButton7->click();
        Form1->SpeedButton8->click();
        QCOMPARE(app.script().prompts().size(), 2);
        for (const Dialogs::Prompt &prompt : app.script().prompts())
            QCOMPARE(prompt.text, QStringLiteral("No MCI device open"));
        QVERIFY(!Form1->SpeedButton7->isHidden());
        QVERIFY(Form1->SpeedButton8->isHidden());
    }

    void exitStopsTheMusicAndDeletesTheFile()
    {
        AppFixture app(signInWith({}));
        QVERIFY(app.started());
        // Proves the file was there, so its absence after the exit means it was deleted.
        QVERIFY(QFile::exists(QString::fromLatin1(kMusicFile)));
        Form2->Button2->click();
        // NotOpen rather than Stopped: the exit closes the player, not just the playback.
        QCOMPARE(Form1->MediaPlayer1->mode(), MediaPlayer::Mode::NotOpen);
        QVERIFY(!QFile::exists(QString::fromLatin1(kMusicFile)));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included after it.
SDOBNICA_TEST_MAIN(MusicTest)
#include "test_music.moc"
