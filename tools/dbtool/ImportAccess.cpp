/*
 * Carries out the import-access command: it has the Access files of a folder converted, prints the
 * summary and sees to the sales journal beside them. The conversion reports to TerminalProgress,
 * which redraws one line for each table, but only when the caller says that the output is a
 * terminal. An AppError becomes a message on err and exit code 1, while a wrong command line gets
 * its code from the parser.
 */
#include "tools/dbtool/ImportAccess.h"

#include "data/AppError.h"
#include "data/access/AccessImport.h"
#include "sales/Journal.h"
#include "sales/JournalSchema.h"
#include "tools/dbtool/CommandLine.h"

#include <QDir>
#include <QTextStream>

#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace DbTool {

namespace {

// Draws a bar that stays on one line while a table is read. m_open says that such a line still
// lacks its line break, so that the next table, or the end of the object, adds exactly one.
class TerminalProgress : public AccessImport::Progress
{
public:
    explicit TerminalProgress(QTextStream &out) : m_out(out) {}
    ~TerminalProgress() override { finishLine(); }

    void tableStarted(const QString &file, const QString &table, qint64 rows) override
    {
        finishLine();
        m_label = QStringLiteral("%1 (%2)").arg(table, file);
        m_total = rows;
        m_open = true;
        draw(0);
    }

    void rowsDone(qint64 rows) override { draw(rows); }

private:
    void draw(qint64 rows)
    {
        constexpr int kWidth = 30;
        // With 50 of 200 rows, 50 * 30 / 200 gives 7 marks and 23 dots. A table announced with no
        // rows shows a full bar, and capping rows at the total keeps the number of dots from going
        // negative.
        const int filled = m_total > 0 ? int(std::min<qint64>(rows, m_total) * kWidth / m_total) : kWidth;
        // The carriage return overwrites the previous bar, and the flush shows it at once although
        // no line break follows.
        m_out << '\r' << m_label << " [" << QString(filled, u'#') << QString(kWidth - filled, u'.') << "] " << rows
              << " / " << m_total;
        m_out.flush();
    }

    void finishLine()
    {
        if (m_open) {
            m_out << '\n';
            m_out.flush();
            m_open = false;
        }
    }

    QTextStream &m_out;
    QString m_label;
    qint64 m_total = 0;
    bool m_open = false;
};

} // namespace

bool stdoutIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

const CommandSpec &importAccessSpec()
{
    static const CommandSpec spec{
        QStringLiteral("import-access"),
        QStringLiteral("[DIR]"),
        QStringLiteral("преобразовать файлы Microsoft Access sotr.mdb и tovar.mdb в папке DIR в формат программы; "
                       "исходные файлы сохраняются как sotr.access.mdb и tovar.access.mdb"),
        {},
        {{QStringLiteral("DIR"), QStringLiteral("папка с файлами Access (по умолчанию текущая)")}},
        1};
    return spec;
}

int importAccess(const QStringList &args, QTextStream &out, QTextStream &err, bool terminal)
{
    CommandLine line(importAccessSpec());
    if (const auto code = line.parse(args, out, err))
        return *code;
    // value(0) gives an empty string when DIR was left out, which below means the current folder.
    const QString dir = line.arguments().value(0);
    try {
        // The inner block destroys the progress object before the summary is written, so the last
        // bar gets its line break first; the same happens when convertFolder throws. If no table
        // was started, nothing is printed for it.
        AccessImport::Result result;
        {
            TerminalProgress progress(out);
            result =
                AccessImport::convertFolder(dir.isEmpty() ? QStringLiteral(".") : dir, terminal ? &progress : nullptr);
        }
        out << result.summary() << '\n';
        // The converted folder is one the program can sell in: its journal too.
        const QString journal = QDir(dir.isEmpty() ? QStringLiteral(".") : dir).filePath(JournalNames::kFile);
        if (JournalSchema::ensureLocalFile(journal))
            out << QStringLiteral("Создан пустой журнал продаж «%1».\n").arg(QDir::toNativeSeparators(journal));
        return 0;
    } catch (const AppError &e) {
        // Flushed first, so that the output already produced comes before the error when both
        // streams reach the same screen.
        out.flush();
        err << e.message() << '\n';
        return 1;
    }
}

} // namespace DbTool
