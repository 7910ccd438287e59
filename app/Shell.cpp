/*
 * Creates the application's windows into their global pointers and deletes them again. An
 * exception on the way is shown to the user and rolled back through destroyWindows, the same
 * routine that serves the normal exit, so it has to cope with a set that is only partly created.
 */
#include "Shell.h"

#include "catalogue/Unit14.h"
#include "catalogue/Unit4.h"
#include "catalogue/Unit5.h"
#include "data/AppError.h"
#include "map/Unit13.h"
#include "recipes/Unit6.h"
#include "reports/JournalReports.h"
#include "reports/ReportText.h"
#include "reports/ReportsWindow.h"
#include "sales/Journal.h"
#include "sales/Unit3.h"
#include "signin/ExitSequence.h"
#include "signin/Unit1.h"
#include "signin/Unit16.h"
#include "signin/Unit2.h"
#include "staff/Unit15.h"
#include "staff/Unit7.h"
#include "staff/Unit8.h"
#include "toolkit/Dialogs.h"

#include <exception>

namespace Shell {

bool createWindows()
{
    try {
        // Each global is assigned only once its constructor has returned. A window that throws
        // while being built therefore leaves its pointer unchanged, and the clean-up deletes only
        // finished windows.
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
        // «Отчёты» opens this counter's journal each time it is opened.
        ReportsWindow::setServices(ReportsWindow::Services{
            [] { return openReports(counterName()); }, [](const ReportFigures &figures) { return reportCsv(figures); },
            [](const ReportFigures &figures) { return reportText(figures); }});
    } catch (const std::exception &error) {
        // AppError carries its text as a QString; for other exceptions what() is read as UTF-8.
        const auto *appError = dynamic_cast<const AppError *>(&error);
        Dialogs::showException(appError ? appError->message() : QString::fromUtf8(error.what()));
        releaseMusic();
        destroyWindows();
        return false;
    }
    return true;
}

// Takes the pointer by reference so that the global itself becomes null. Deleting null does
// nothing, which makes a repeated call harmless.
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

} // namespace Shell
