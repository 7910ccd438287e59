/*
 * Asks at start-up whether the Access files in the working folder may be converted, and runs the
 * conversion on a worker thread while a progress window keeps painting. offerConversion gathers
 * the files, puts the question and reports the outcome. In between, convertBehindProgress owns the
 * thread, the relay and the window. The worker calls the relay, whose signals are queued to the
 * window on the main thread. The result or the failure comes back through locals that are read
 * only after the thread has been joined.
 */
#include "app/AccessStartup.h"

#include "data/AppError.h"
#include "data/ServerSettings.h"
#include "data/access/AccessImport.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Wait.h"

#include <QProgressDialog>
#include <QStringList>
#include <QThread>

#include <limits>
#include <memory>
#include <optional>

namespace AccessStartup {

namespace {

// The joiner goes between every pair, so three files read «a» и «b» и «c», and a single file is
// only quoted.
QString quotedList(const QStringList &files)
{
    QStringList q;
    for (const QString &f : files)
        q << QStringLiteral("«%1»").arg(f);
    return q.join(QStringLiteral(" и "));
}

// Reports the worker's progress to the window by queued signals, as the
// conversion runs on its own thread, the window on the main one.
class ProgressRelay final : public QObject, public AccessImport::Progress
{
    Q_OBJECT
public:
    void tableStarted(const QString &file, const QString &table, qint64 rows) override
    {
        // Runs on the worker thread. The dialog lives on the main thread, so Qt copies the
        // arguments into an event there instead of calling the slot directly.
        Q_EMIT tableBegun(file, table, rows);
    }
    void rowsDone(qint64 rows) override { Q_EMIT rowsConverted(rows); }

Q_SIGNALS:
    void tableBegun(const QString &file, const QString &table, qint64 rows);
    void rowsConverted(qint64 rows);
};

class ProgressWindow final
{
public:
    explicit ProgressWindow(const ProgressRelay &relay)
    {
        m_dialog.setWindowTitle(QStringLiteral("Сдобница"));
        m_dialog.setObjectName(QStringLiteral("AccessImportProgress"));
        m_dialog.setCancelButton(nullptr); // the conversion is short and all or nothing
        m_dialog.setWindowModality(Qt::ApplicationModal);
        // Without this QProgressDialog holds itself back for a few seconds.
        m_dialog.setMinimumDuration(0);
        // One window serves all the tables in turn, so reaching the end of one must neither hide
        // nor reset it.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        QObject::connect(
            &relay, &ProgressRelay::tableBegun, &m_dialog,
            [this](const QString &file, const QString &table, qint64 rows) {
                m_dialog.setLabelText(QStringLiteral("Преобразование %1 (таблица «%2»)…").arg(file, table));
                // The bar counts in int and the rows in qint64, so 3,000,000,000 rows give a
                // maximum of 2,147,483,647. A table of no rows gives the range 0 to 0, which Qt
                // draws as a busy bar.
                m_dialog.setRange(0, static_cast<int>(std::min<qint64>(rows, std::numeric_limits<int>::max())));
                m_dialog.setValue(0);
                m_dialog.show();
            });
        QObject::connect(&relay, &ProgressRelay::rowsConverted, &m_dialog, [this](qint64 rows) {
            // Held to the maximum set for the current table, as a value beyond the range would be
            // ignored.
            m_dialog.setValue(static_cast<int>(std::min<qint64>(rows, m_dialog.maximum())));
        });
    }

private:
    QProgressDialog m_dialog;
};

// The conversion on a worker thread, the progress window painted meanwhile.
AccessImport::Result convertBehindProgress()
{
    ProgressRelay relay;
    ProgressWindow window(relay);
    AccessImport::Result result;
    std::optional<AppError> failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // An exception that left the thread function would end the program, so it is stored here
        // and thrown again on the main thread.
        try {
            result = AccessImport::convertFolder(QStringLiteral("."), &relay);
        } catch (const AppError &e) {
            failure = e;
        } catch (const std::exception &e) {
            failure = AppError(QStringLiteral("Преобразование прервано: %1").arg(QString::fromLocal8Bit(e.what())));
        }
    }));
    Wait wait;
    // Connected before the start, so that even a very short conversion is noticed. With the relay
    // as context the lambda runs on the main thread.
    QObject::connect(worker.get(), &QThread::finished, &relay, [&wait] { wait.finish(); });
    worker->start();
    wait.run(std::chrono::milliseconds(-1));
    // The finished signal comes shortly before the thread really ends. Joining it makes the result
    // and the failure ready to read, and lets the QThread be deleted.
    worker->wait();
    if (failure)
        throw *failure;
    return result;
}

} // namespace

bool offerConversion()
{
    // On a shared server the local files are not used: nothing to offer.
    try {
        if (!ServerSettings::connectionString().isEmpty())
            return true;
    } catch (const AppError &) {
        return true; // start-up itself reports a bad server setting
    }
    const QStringList files = AccessImport::accessFiles(QStringLiteral("."));
    if (files.isEmpty())
        return true;
    QStringList backups;
    for (const QString &f : files)
        backups << AccessImport::backupName(f);
    // Each half fills in its own list before the two are joined, so a file name containing %1 is
    // not touched by the second arg.
    const QString text =
        (files.size() == 1 ? QStringLiteral("Файл %1 — база данных Microsoft Access.")
                           : QStringLiteral("Файлы %1 — базы данных Microsoft Access."))
            .arg(quotedList(files)) +
        QStringLiteral(" Программа работает с базами в своём формате.\n\nПреобразовать сейчас? Исходные файлы "
                       "сохранятся без изменений как %1.")
            .arg(quotedList(backups));
    // Any answer other than Yes counts as declining.
    if (Dialogs::confirm(text) != Dialogs::Button::Yes)
        return false;

    AccessImport::Result result;
    try {
        result = convertBehindProgress();
    } catch (const AppError &e) {
        Dialogs::error(e.message());
        return false;
    }
    Dialogs::information(QStringLiteral("Преобразование завершено.\n\n") + result.summary(10));
    return true;
}

} // namespace AccessStartup

#include "AccessStartup.moc"
