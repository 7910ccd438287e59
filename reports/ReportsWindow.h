#pragma once

#include "reports/ReportFigures.h"
#include "toolkit/Form.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPrinter;
class QProgressBar;
class QTabWidget;
class QTableWidget;
class SpeedButton;

// «Отчёты»: the X report of this counter's open shift, its close by the Z
// report, and any period of this counter or of all of them, as tables and
// charts, printed on A4 (or to PDF), on the 80 mm roll and saved as CSV.
// Opened from the main menu by the administrators, in its place on screen.
class ReportsWindow final : public Form
{
    Q_OBJECT
public:
    using SourceFactory = std::function<std::unique_ptr<ReportSource>()>;
    using CsvWriter = std::function<QByteArray(const ReportFigures &)>;
    using TextWriter = std::function<QString(const ReportFigures &)>;
    // Where the window takes its figures and their texts from; the program
    // sets them at start-up, tests their own.
    struct Services
    {
        SourceFactory source;
        CsvWriter csv;   // the bytes of the CSV file
        TextWriter text; // the text of the 80 mm print
    };
    static void setServices(Services services);

    // Shows the window in place of the menu, making it the first time, with a
    // source opened now and the X report. Throws (and the menu stays) when the
    // source cannot be opened.
    static ReportsWindow *open(QWidget *menu);
    // The window once made, if any.
    static ReportsWindow *instance();

    explicit ReportsWindow(QWidget *menu);
    ~ReportsWindow() override;

    void xButtonClick();
    void zButtonClick();
    void periodButtonClick();
    void printButtonClick();
    void rollButtonClick();
    void csvButtonClick();
    void backButtonClick();

    // The report shown; empty before the first.
    const std::optional<ReportFigures> &figures() const { return m_figures; }

    // Why an amount typed for the Z report is refused, or an empty text when
    // *amount holds it. A comma or a point separates the tiyn.
    static QString amountRefusal(const QString &what, const QString &typed, Money *amount);

    SpeedButton *xButton = nullptr;
    SpeedButton *zButton = nullptr;
    SpeedButton *periodButton = nullptr;
    SpeedButton *printButton = nullptr;
    SpeedButton *rollButton = nullptr;
    SpeedButton *csvButton = nullptr;
    SpeedButton *backButton = nullptr;
    QDateEdit *fromEdit = nullptr;
    QDateEdit *toEdit = nullptr;
    QComboBox *counterBox = nullptr;
    QLabel *headingLabel = nullptr;
    QTabWidget *tabs = nullptr;
    QTableWidget *summaryGrid = nullptr;
    QTableWidget *cashiersGrid = nullptr;
    QTableWidget *productsGrid = nullptr;
    QTableWidget *hoursGrid = nullptr;
    QTableWidget *countersGrid = nullptr;
    QChartView *hoursChart = nullptr;
    QChartView *productsChart = nullptr;
    QChartView *cashiersChart = nullptr;
    QProgressBar *progress = nullptr;

protected:
    void formCloseRequested() override { backButtonClick(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReportSource &source();
    // The source's work on a worker thread: the window keeps painting and,
    // after half a second, shows that it is busy.
    ReportFigures compute(const std::function<ReportFigures(ReportSource &)> &work);
    void showFigures(const ReportFigures &figures);
    void listCounters();
    const ReportFigures &shown() const;

    QWidget *m_menu = nullptr;
    std::unique_ptr<ReportSource> m_source;
    std::optional<ReportFigures> m_figures;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPrinter> m_rollPrinter;
};
