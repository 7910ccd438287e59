#include "signin/ExitSequence.h"

#include "signin/Unit1.h"
#include "signin/Unit2.h"
#include "toolkit/Dialogs.h"
#include "toolkit/MediaPlayer.h"
#include "toolkit/SessionEnd.h"

#include <QCoreApplication>
#include <QFile>

void releaseMusic()
{
    // The player holds the file open, and an open file cannot be deleted on
    // every system.
    if (Form1 && Form1->MediaPlayer1)
        Form1->MediaPlayer1->close();
    QFile::remove(QString::fromLatin1(kMusicFile));
}

namespace {

std::function<QString()> &leavingNotice()
{
    static std::function<QString()> notice;
    return notice;
}

} // namespace

void setLeavingNotice(std::function<QString()> notice)
{
    leavingNotice() = std::move(notice);
}

void sayLeavingNotice()
{
    const QString text = leavingNotice() ? leavingNotice()() : QString();
    if (!text.isEmpty())
        Dialogs::information(text);
}

void exitSequence()
{
    if (Form2)
        Form2->ComboBox1->clear();
    releaseMusic();
    QCoreApplication::exit(0);
}

void followSessionEnd(SessionEnd *watcher)
{
    // Queued: the sequence runs once the current event is done, from
    // whichever loop is turning; a dialog still open ends as if dismissed.
    QObject::connect(
        watcher, &SessionEnd::endRequested, qApp, [] { exitSequence(); }, Qt::QueuedConnection);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, watcher, [] { releaseMusic(); });
}
