#include "app/AccessStartup.h"

#include "data/AppError.h"
#include "data/ServerSettings.h"
#include "data/access/AccessImport.h"
#include "toolkit/Dialogs.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QStringList>

namespace AccessStartup {

namespace {

QString quotedList(const QStringList &files)
{
    QStringList q;
    for (const QString &f : files)
        q << QStringLiteral("«%1»").arg(f);
    return q.join(QStringLiteral(" и "));
}

class ProgressWindow : public AccessImport::Progress
{
public:
    ProgressWindow()
    {
        m_dialog.setWindowTitle(QStringLiteral("Сдобница"));
        m_dialog.setObjectName(QStringLiteral("AccessImportProgress"));
        m_dialog.setCancelButton(nullptr); // the conversion is short and all or nothing
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
    }

    void tableStarted(const QString &file, const QString &table, qint64 rows) override
    {
        m_dialog.setLabelText(QStringLiteral("Преобразование %1 (таблица «%2»)…").arg(file, table));
        m_dialog.setRange(0, int(std::min<qint64>(rows, std::numeric_limits<int>::max())));
        m_dialog.setValue(0);
        m_dialog.show();
        QCoreApplication::processEvents();
    }

    void rowsDone(qint64 rows) override
    {
        m_dialog.setValue(int(std::min<qint64>(rows, m_dialog.maximum())));
        QCoreApplication::processEvents();
    }

private:
    QProgressDialog m_dialog;
};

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
    const QString text =
        (files.size() == 1 ? QStringLiteral("Файл %1 — база данных Microsoft Access.")
                           : QStringLiteral("Файлы %1 — базы данных Microsoft Access."))
            .arg(quotedList(files)) +
        QStringLiteral(" Программа работает с базами в своём формате.\n\nПреобразовать сейчас? Исходные файлы "
                       "сохранятся без изменений как %1.")
            .arg(quotedList(backups));
    if (Dialogs::confirm(text) != Dialogs::Button::Yes)
        return false;

    AccessImport::Result result;
    try {
        ProgressWindow progress;
        result = AccessImport::convertFolder(QStringLiteral("."), &progress);
    } catch (const AppError &e) {
        Dialogs::error(e.message());
        return false;
    }
    Dialogs::information(QStringLiteral("Преобразование завершено.\n\n") + result.summary(10));
    return true;
}

} // namespace AccessStartup
