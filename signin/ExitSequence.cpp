#include "signin/ExitSequence.h"

#include "signin/Unit1.h"
#include "signin/Unit2.h"
#include "toolkit/MediaPlayer.h"

#include <QCoreApplication>
#include <QFile>

void exitSequence()
{
    if (Form2)
        Form2->ComboBox1->clear();
    // The player holds the file open, and an open file cannot be deleted on
    // every system.
    if (Form1 && Form1->MediaPlayer1)
        Form1->MediaPlayer1->close();
    QFile::remove(QString::fromLatin1(kMusicFile));
    QCoreApplication::exit(0);
}
