#pragma once

#include "reports/ReportFigures.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// A report's figures worked out by hand: two cashiers, twelve products (so
// that the chart keeps ten), sales at 9, 13 and 18 o'clock.
ReportFigures sampleFigures(ReportKind kind);

// Text of a PDF as pdftotext reads it, and its page count and images as the
// poppler tools list them.
QString pdfText(const QString &file);
int pdfPages(const QString &file);
int pdfImages(const QString &file);
QString pdfPageSize(const QString &file);

// The window's input: figures handed out as configured, every call recorded.
class RecordingSource final : public ReportSource
{
public:
    QString own = QStringLiteral("К1");
    QStringList known{QStringLiteral("К1"), QStringLiteral("К2")};
    ReportFigures xFigures = sampleFigures(ReportKind::X);
    std::function<ReportFigures(Money, Money)> onZ;
    std::function<ReportFigures(QDate, QDate, const QString &)> onPeriod;
    QStringList *calls = nullptr; // outlives the source, which the window owns
    // Run inside x(), on the thread the window runs the source on.
    const std::function<void()> *during = nullptr;

    QString counter() const override { return own; }
    QStringList counters() override { return known; }
    ReportFigures x() override;
    ReportFigures z(Money counted, Money leftForNext) override;
    ReportFigures period(QDate from, QDate to, const QString &counter) override;

private:
    void record(const QString &call);
};
