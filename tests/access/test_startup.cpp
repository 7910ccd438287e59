/*
 * Runs AccessStartup::offerConversion in a working folder with two Access databases and checks its
 * result, the messages shown and the files left behind. A test first queues the buttons to press
 * on the recording script, then makes the call, then reads the recorded prompts. True lets the
 * program go on to make its windows, false ends it. Where nothing may change, a fingerprint of the
 * folder taken before the call must equal one taken after it.
 */
#include "DialogScript.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "support_access.h"

#include "app/AccessStartup.h"
#include "app/Shell.h"
#include "data/ServerSettings.h"
#include "data/access/AccessImport.h"
#include "signin/Unit1.h"
#include "signin/Unit2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace AccessTestSupport;

// The start-up question when the working folder holds Access files, and the
// program running on what it converted.
class StartupTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::WorkDir> m_dir;
    // The installer is given a plain pointer to this script, so the script is made before it and
    // released after it.
    std::unique_ptr<RecordingScript> m_script;
    std::unique_ptr<DialogScriptInstaller> m_installed;

private Q_SLOTS:
    void init()
    {
        // Qt drops this setting at the end of each test function, so it is made here for each test
        // and not once for the whole class.
        QTest::failOnWarning(TestSupport::anyWarning());
        // Needed before each test, because aCrashWhileReadingSaysSoAndEnds sets another reader
        // program and does not put the old one back.
        useBuildReader();
        m_dir = std::make_unique<TestSupport::WorkDir>();
        copyJet("sotr.mdb", m_dir->path(), "sotr.mdb");
        copyJet("tovar.mdb", m_dir->path(), "tovar.mdb");
        m_script = std::make_unique<RecordingScript>();
        m_installed = std::make_unique<DialogScriptInstaller>(m_script.get());
    }
    void cleanup()
    {
        // The windows go first, while the script that answers their dialogs and the folder with
        // their databases still exist.
        Shell::destroyWindows();
        m_installed.reset();
        m_script.reset();
        m_dir.reset();
    }

    void yesConvertsAndTheProgramStartsAndLogsInWithAConvertedPassword()
    {
        // Answers are queued in the order the dialogs come: Yes to the question, then Ok to the
        // closing message.
        m_script->pushButton(Dialogs::Button::Yes);
        m_script->pushButton(Dialogs::Button::Ok);
        QVERIFY(AccessStartup::offerConversion());
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        QCOMPARE(m_script->prompts().size(), 2);
        const Dialogs::Prompt &question = m_script->prompts()[0];
        QCOMPARE(question.kind, Dialogs::Kind::Confirmation);
        QCOMPARE(question.buttons, (QList<Dialogs::Button>{Dialogs::Button::Yes, Dialogs::Button::No}));
        QCOMPARE(question.text,
                 QStringLiteral("Файлы «sotr.mdb» и «tovar.mdb» — базы данных Microsoft Access. Программа работает "
                                "с базами в своём формате.\n\nПреобразовать сейчас? Исходные файлы сохранятся без "
                                "изменений как «sotr.access.mdb» и «tovar.access.mdb»."));
        const Dialogs::Prompt &done = m_script->prompts()[1];
        QCOMPARE(done.kind, Dialogs::Kind::Information);
        QVERIFY(done.text.startsWith("Преобразование завершено.\n\nsotr.mdb, таблица «Sotr»: перенесено записей: 5."));
        QVERIFY(QFileInfo::exists(m_dir->file("sotr.access.mdb")));
        QVERIFY(QFileInfo::exists(m_dir->file("tovar.access.mdb")));

        // Starts normally on the new files; the plain-text password of № 1 lets Иванов in.
        // The converted folder has no sales journal yet: it is made, and said once.
        m_script->pushButton(Dialogs::Button::Ok);
        QVERIFY(Shell::createWindows());
        Form2->show();
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        // The list was not cleared after the conversion, so its two prompts still count and the
        // journal message is the third, at index 2.
        QCOMPARE(m_script->prompts().size(), 3);
        QVERIFY2(m_script->prompts()[2].text.contains(QStringLiteral("prodazhi.mdb")),
                 qPrintable(m_script->prompts()[2].text));
        // findText gives -1 for a missing name, so an employee lost in the conversion stops the
        // test at the next line.
        const int entry = Form2->ComboBox1->findText(QStringLiteral("Иванов Иван"));
        QVERIFY(entry >= 0);
        Form2->ComboBox1->setCurrentIndex(entry);
        Form2->Edit2->setText(QStringLiteral("пароль1"));
        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form2->isVisible());
        // Nothing is asked again on the next start.
        m_script->clear();
        // The .access.mdb copies are still in the folder and must not bring the question back.
        QVERIFY(AccessStartup::offerConversion());
        QVERIFY(m_script->prompts().isEmpty());
    }

    // One answer is queued and one prompt expected: after No there is no second message, and the
    // folder stays as it was.
    void noEndsAndChangesNothing()
    {
        const auto before = fingerprint(m_dir->path());
        m_script->pushButton(Dialogs::Button::No);
        QVERIFY(!AccessStartup::offerConversion());
        QCOMPARE(m_script->prompts().size(), 1);
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        QCOMPARE(fingerprint(m_dir->path()), before);
    }

    void aFailedConversionSaysWhyAndEnds()
    {
        QFile backup(m_dir->file("sotr.access.mdb"));
        QVERIFY(backup.open(QIODevice::WriteOnly));
        backup.write("kept from before");
        backup.close();
        // Taken once the backup is written and closed, so it covers that file too: the conversion
        // must neither replace it nor leave a converted tovar.mdb behind.
        const auto before = fingerprint(m_dir->path());
        m_script->pushButton(Dialogs::Button::Yes);
        m_script->pushButton(Dialogs::Button::Ok);
        QVERIFY(!AccessStartup::offerConversion());
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        QCOMPARE(m_script->prompts().size(), 2);
        QCOMPARE(m_script->lastPrompt().kind, Dialogs::Kind::Error);
        QVERIFY(m_script->lastPrompt().text.startsWith("Резервная копия «sotr.access.mdb» уже есть"));
        QCOMPARE(fingerprint(m_dir->path()), before);
    }

    // A crash while a file is read (the reader program is libmdb's) is a
    // message, and the program ends with the folder as it was.
    void aCrashWhileReadingSaysSoAndEnds()
    {
        // The script lies outside the working folder, so it does not show in the fingerprint.
        QTemporaryDir elsewhere;
        const QString reader = QDir(elsewhere.path()).filePath(QStringLiteral("reader.sh"));
        QFile script(reader);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // In the shell $$ is its own process id, so the reader dies by a signal, as a crashing
        // program does, and does not return an exit code.
        script.write("#!/bin/sh\nkill -SEGV $$\n");
        script.close();
        // Without the owner's execute right the script could not be started, and the test would
        // meet a failed start instead of a crash.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        AccessImport::setReaderProgram(reader);
        const auto before = fingerprint(m_dir->path());
        m_script->pushButton(Dialogs::Button::Yes);
        m_script->pushButton(Dialogs::Button::Ok);
        QVERIFY(!AccessStartup::offerConversion());
        QVERIFY2(!m_script->unexpected(), qPrintable(m_script->report()));
        // This reader crashes on whatever file it is given, yet one error box is expected and it
        // names sotr.mdb: the first crash ends the conversion.
        QCOMPARE(m_script->prompts().size(), 2);
        QCOMPARE(m_script->lastPrompt().kind, Dialogs::Kind::Error);
        QVERIFY2(m_script->lastPrompt().text.startsWith(
                     QStringLiteral("Файл «sotr.mdb» повреждён так, что его чтение прервалось аварийно")),
                 qPrintable(m_script->lastPrompt().text));
        QCOMPARE(fingerprint(m_dir->path()), before);
    }

    // With sotr.mdb gone the question turns to the singular and names one file and one copy.
    // value(0) gives a default prompt when none was shown, so a missing question fails the check
    // instead of reading past the end of the list.
    void oneAccessFileIsNamedAlone()
    {
        QFile::remove(m_dir->file("sotr.mdb"));
        m_script->pushButton(Dialogs::Button::No);
        QVERIFY(!AccessStartup::offerConversion());
        QVERIFY(m_script->prompts().value(0).text.startsWith("Файл «tovar.mdb» — база данных Microsoft Access."));
        QVERIFY(m_script->prompts().value(0).text.endsWith("сохранятся без изменений как «tovar.access.mdb»."));
    }

    // Counters working on the chain's server do not use the local files at all.
    void onTheServerNothingIsAsked()
    {
        // The Access files from init are still here, so the server setting alone keeps the
        // question away.
        const auto before = fingerprint(m_dir->path());
        ServerSettings::setOverride(QStringLiteral("host=localhost dbname=sdobnica"));
        const bool go = AccessStartup::offerConversion();
        // Cleared before the checks, because a failing QVERIFY returns at once and would leave the
        // server setting on for the tests that follow.
        ServerSettings::setOverride(std::nullopt);
        QVERIFY(go);
        QVERIFY(m_script->prompts().isEmpty());
        QCOMPARE(fingerprint(m_dir->path()), before);
    }

    // The Access files are removed and databases made by the fixture take their place; the start
    // then goes on without a question.
    void programFilesAskNothing()
    {
        QFile::remove(m_dir->file("sotr.mdb"));
        QFile::remove(m_dir->file("tovar.mdb"));
        m_dir->createDatabases(true);
        QVERIFY(AccessStartup::offerConversion());
        QVERIFY(m_script->prompts().isEmpty());
    }
};

SDOBNICA_TEST_MAIN(StartupTest)
#include "test_startup.moc"
