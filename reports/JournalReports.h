#pragma once

#include "reports/ReportFigures.h"

#include <functional>
#include <memory>

class Connection;

// The report figures straight from the sales journal, on either engine:
// aggregate statements over Продажи and Строки_продаж, every amount exact.
// No widgets here.
class JournalReports final : public ReportSource
{
public:
    // The journal's tables on this connection under their bare names:
    // prodazhi.mdb opened on its own, or the server. A journal from before
    // shifts were kept gets them (JournalSchema::addShifts). counter is
    // this workstation's.
    JournalReports(std::unique_ptr<Connection> journal, const QString &counter);
    ~JournalReports() override;
    JournalReports(const JournalReports &) = delete;
    JournalReports &operator=(const JournalReports &) = delete;

    QString counter() const override;
    QStringList counters() override;
    ReportFigures x() override;
    ReportFigures z(Money counted, Money leftForNext) override;
    ReportFigures period(QDate from, QDate to, const QString &counter) override;

    // Any shift of a counter: an X report while it is open, its Z once
    // closed. Throws AppError when the counter has no such shift.
    ReportFigures shift(qint64 number, const QString &counter);

    // Where "now" comes from; the system clock unless set (tests).
    void setClock(std::function<QDateTime()> clock);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The reports of the store the program works on, as SalesJournal(counter)
// opens it: locally prodazhi.mdb beside the staff file (made empty when
// missing), else the server of the settings. Throws AppError.
std::unique_ptr<ReportSource> openReports(const QString &counter);
