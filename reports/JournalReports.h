#pragma once

#include "reports/ReportFigures.h"

#include <QString>
#include <memory>

// The reports of this counter's journal, on the store the program works on
// (the files or the server). Throws AppError with a Russian message when the
// journal cannot be opened.
std::unique_ptr<ReportSource> openReports(const QString &counter);
