#include "reports/JournalReports.h"

#include "data/AppError.h"

// The journal's reports are not built into this program yet.
std::unique_ptr<ReportSource> openReports(const QString &)
{
    throw AppError(QStringLiteral("Отчёты недоступны"));
}
