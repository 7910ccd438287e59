#pragma once

#include <QStringList>

#include <functional>

class QTextStream;
struct ReportFigures;

namespace DbTool {

struct CommandSpec;

// report [DIR] [--server CONNSTRING] (--shift N | --from DATE --to DATE)
//        [--counter NAME | --all] [--csv FILE] [--pdf FILE]
// report --z [DIR] [--server CONNSTRING] [--counter NAME] --counted AMOUNT --left AMOUNT [--csv FILE] [--pdf FILE]
// Prints the report as the 80 mm paper's text and writes its CSV; --z
// closes the counter's open shift first. The counter is this workstation's
// (counter/name) unless named. 0 done, 1 failed, 2 a wrong command line.
const CommandSpec &reportSpec();

// The A4 PDF is drawn with Qt Gui and Qt Charts, which this library does not
// link: the program that has them installs the writer, and without one
// --pdf is refused. False with *error set to a Russian message.
using ReportPdfWriter = std::function<bool(const ReportFigures &, const QString &path, QString *error)>;
void setReportPdfWriter(ReportPdfWriter writer);
int reportCommand(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace DbTool
