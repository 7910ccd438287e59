#include "Shell.h"

#include "app/Windows.h"
#include "data/AppError.h"
#include "toolkit/Dialogs.h"
#include "toolkit/MediaPlayer.h"

#include <QApplication>
#include <QFile>

namespace Shell {

bool createWindows()
{
    try {
        Form2 = new TForm2;
        Form1 = new TForm1;
        Form3 = new TForm3;
        Form4 = new TForm4;
        Form5 = new TForm5;
        Form6 = new TForm6;
        Form7 = new TForm7;
        Form8 = new TForm8;
        Form13 = new TForm13;
        Form14 = new TForm14;
        Form15 = new TForm15;
        Form16 = new TForm16;
    } catch (const std::exception &error) {
        const auto *appError = dynamic_cast<const AppError *>(&error);
        Dialogs::showException(appError ? appError->message() : QString::fromUtf8(error.what()));
        destroyWindows();
        return false;
    }
    return true;
}

template <typename T> static void destroy(T *&window)
{
    delete window;
    window = nullptr;
}

void destroyWindows()
{
    // Reverse order of creation: later windows may refer to earlier ones.
    destroy(Form16);
    destroy(Form15);
    destroy(Form14);
    destroy(Form13);
    destroy(Form8);
    destroy(Form7);
    destroy(Form6);
    destroy(Form5);
    destroy(Form4);
    destroy(Form3);
    destroy(Form1);
    destroy(Form2);
}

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

} // namespace Shell
