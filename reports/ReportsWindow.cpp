/*
 * Shows a report on screen and sends it to a printer, a receipt roll or a CSV file. setServices
 * must come before open, which takes a fresh source, computes an X report and only then swaps the
 * menu for this window; the back button drops the source and swaps back. The report buttons hand
 * their work to compute, which runs it on a worker thread, and pass the result to showFigures,
 * which keeps it in m_figures and fills the grids and charts. Printing and saving read those kept
 * figures through shown, so they put out what is on screen without computing again.
 */
#include "reports/ReportsWindow.h"

#include "data/AppError.h"
#include "data/NumberText.h"
#include "data/Quote.h"
#include "reports/ReportCharts.h"
#include "reports/ReportPrint.h"
#include "toolkit/Command.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Pictures.h"
#include "toolkit/ShadowLabel.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/Wait.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <exception>

namespace {

// Shared by the whole program and empty until setServices is called. Its source, text and csv
// functions are each tested before they are called, so a missing one ends in a message to the
// user.
ReportsWindow::Services g_services;
// A window of its own rather than a child of the menu, which it replaces on
// screen: a window manager may hide the dependants of a hidden window.
QPointer<ReportsWindow> g_window;

constexpr int kWidth = 1000;
constexpr int kHeight = 640;
// Work that takes longer than this shows that the window is busy.
constexpr int kBusyAfterMs = 500;

const QString kButtonStyle = QStringLiteral("font: bold 16px \"Tahoma\"; color: white; background: transparent;");
const QString kLabelStyle = QStringLiteral("font: bold 14px \"Tahoma\"; color: white;");

SpeedButton *makeButton(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *button = new SpeedButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setGeometry(geometry);
    // A click with the mouse does not move the focus to the button; only the Tab key does. The
    // border in the style is there all the time and merely transparent without focus, so the text
    // does not shift when the frame appears.
    button->setFocusPolicy(Qt::TabFocus);
    // The focus is a light rounded frame, as on the main menu.
    button->setStyleSheet(QStringLiteral("SpeedButton { %1 border: 2px solid transparent; border-radius: 8px; }"
                                         " SpeedButton:focus { border-color: rgba(255, 255, 255, 170); }"
                                         " SpeedButton:disabled { color: rgba(255, 255, 255, 110); }")
                              .arg(kButtonStyle));
    return button;
}

ShadowLabel *makeLabel(QWidget *parent, const QString &text, const QRect &geometry)
{
    auto *label = new ShadowLabel(text, parent);
    label->setGeometry(geometry);
    label->setStyleSheet(kLabelStyle);
    return label;
}

// The grid is made without a parent: it gets one when the constructor puts it on a tab or in a
// page layout.
QTableWidget *makeGrid(const QString &name, const QString &accessibleName)
{
    auto *grid = new QTableWidget;
    grid->setObjectName(name);
    grid->setAccessibleName(accessibleName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid for the next control instead of walking through its cells, so the
    // window's tab order keeps working.
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setWordWrap(false);
    grid->setStyleSheet(QStringLiteral("QTableWidget { background: white; color: black; font: 12px \"Tahoma\"; }"));
    return grid;
}

// Replaces the whole content, so nothing of the previous report remains; a table without headers
// or rows leaves an empty grid. A row shorter than the headers leaves blank cells, and cells
// beyond the headers are dropped. Where the numeric list is too short, value(c) gives false and
// the column is aligned to the left. The grid owns the items set into it and deletes them on
// clear().
void fill(QTableWidget *grid, const ReportPrint::Table &table)
{
    grid->clear();
    grid->setColumnCount(int(table.headers.size()));
    grid->setRowCount(int(table.rows.size()));
    grid->setHorizontalHeaderLabels(table.headers);
    for (int r = 0; r < int(table.rows.size()); ++r) {
        const QStringList &cells = table.rows.at(r);
        for (int c = 0; c < int(cells.size()) && c < grid->columnCount(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(table.numeric.value(c) ? (Qt::AlignRight | Qt::AlignVCenter)
                                                          : (Qt::AlignLeft | Qt::AlignVCenter));
            grid->setItem(r, c, item);
        }
    }
    // The first column (the names) takes what the figures leave.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->horizontalHeader()->setSectionResizeMode(c,
                                                       c == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}

QChartView *makeChartView(const QString &name, const QString &accessibleName)
{
    auto *view = new QChartView;
    view->setObjectName(name);
    view->setAccessibleName(accessibleName);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

void setChart(QChartView *view, const ReportCharts::Bars &bars)
{
    // The old chart has to be fetched before setChart, since chart() returns the new one
    // afterwards. On the first call it is the empty chart the view was created with.
    QChart *old = view->chart();
    view->setChart(ReportCharts::makeChart(bars));
    delete old; // the view lets go of its previous chart without deleting it
}

// A counter's name as a part of a file name.
QString fileNamePart(const QString &text)
{
    QString part = text;
    // With Unicode properties \w covers Cyrillic letters; without them they would all turn into
    // underscores. Letters, digits, underscores, hyphens and spaces stay, so К1/2 becomes К1_2. A
    // percent sign is replaced as well, so the chained arg() calls in suggestedCsvName meet no
    // stray place marker.
    static const QRegularExpression unsafe(QStringLiteral("[^\\w\\- ]"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    part.replace(unsafe, QStringLiteral("_"));
    return part;
}

// An X report is named by the day it was made, a Z by its shift number (0 when the figures hold no
// shift) and a period by its two dates. No counter in the figures means all of them.
QString suggestedCsvName(const ReportFigures &f)
{
    const QString counter = f.counter.isEmpty() ? QStringLiteral("все кассы") : fileNamePart(f.counter);
    switch (f.kind) {
    case ReportKind::X:
        return QStringLiteral("X-отчёт %1 %2.csv").arg(counter, f.made.date().toString(QStringLiteral("dd.MM.yyyy")));
    case ReportKind::Z:
        return QStringLiteral("Z-отчёт %1 № %2.csv").arg(counter).arg(f.shift ? f.shift->number : 0);
    case ReportKind::Period:
        break;
    }
    return QStringLiteral("Отчёт %1 %2-%3.csv")
        .arg(counter, f.from.toString(QStringLiteral("dd.MM.yyyy")), f.to.toString(QStringLiteral("dd.MM.yyyy")));
}

} // namespace

// Replaces the whole set at once. A window already open keeps the source it has; the next open()
// asks the new services for one.
void ReportsWindow::setServices(Services services)
{
    g_services = std::move(services);
}

// Null before the first open() and again after the window is deleted, because the pointer follows
// the object's life.
ReportsWindow *ReportsWindow::instance()
{
    return g_window.data();
}

// The source is obtained before anything else changes, so a refusal leaves an existing window and
// the menu untouched. A window made for the same menu is used again, with its dates and chosen
// counter; one made for another menu is deleted first.
ReportsWindow *ReportsWindow::open(QWidget *menu)
{
    if (!g_services.source)
        throw AppError(QStringLiteral("Отчёты недоступны"));
    std::unique_ptr<ReportSource> source = g_services.source();
    if (!source)
        throw AppError(QStringLiteral("Отчёты недоступны"));
    ReportsWindow *window = g_window.data();
    if (window && window->m_menu != menu) {
        delete window;
        window = nullptr;
    }
    if (!window) {
        window = new ReportsWindow(menu);
        g_window = window;
    }
    window->m_source = std::move(source);
    // Figures from the last visit are dropped before the first report is computed, so that shown()
    // cannot hand them out if that report fails.
    window->m_figures.reset();
    try {
        window->listCounters();
        window->xButtonClick();
    } catch (...) {
        // The menu stays; no connection stays open behind a hidden window.
        window->m_source.reset();
        throw;
    }
    // Reached only when the counters are listed and the X report is ready. The menu is hidden
    // last, after this window is on screen.
    window->show();
    window->raise();
    menu->hide();
    return window;
}

// The window has no parent to delete it, so the menu's destroyed signal does that instead. The
// rest builds the controls at fixed positions inside kWidth by kHeight.
ReportsWindow::ReportsWindow(QWidget *menu) : Form(nullptr), m_menu(menu)
{
    // Gone with the menu, at once.
    connect(menu, &QObject::destroyed, this, [this] { delete this; });
    setObjectName(QStringLiteral("ReportsWindow"));
    setWindowTitle(QStringLiteral("Отчёты"));
    setAccessibleName(QStringLiteral("Отчёты"));

    auto *background = new QLabel(this);
    background->setObjectName(QStringLiteral("Image1"));
    background->setAccessibleName(QStringLiteral("Фон окна отчётов"));
    background->setPixmap(Pictures::pixmap(QStringLiteral(":/pictures/sales.png")));
    background->setScaledContents(true);
    // The picture reaches one pixel beyond the window on each side: from -1, a width of 1002
    // covers a window of 1000.
    background->setGeometry(-1, -1, kWidth + 2, kHeight + 2);

    auto *title = new ShadowLabel(QStringLiteral("Отчёты"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setGeometry(12, -4, 170, 56);
    title->setStyleSheet(QStringLiteral("font: bold 29px \"Segoe Script\"; color: white;"));

    xButton = makeButton(this, QStringLiteral("xButton"), QStringLiteral("X-отчёт"), QRect(190, 12, 110, 32));
    zButton = makeButton(this, QStringLiteral("zButton"), QStringLiteral("Z-отчёт"), QRect(306, 12, 110, 32));
    periodButton =
        makeButton(this, QStringLiteral("periodButton"), QStringLiteral("За период"), QRect(680, 50, 120, 30));

    makeLabel(this, QStringLiteral("Период с"), QRect(12, 54, 80, 22));
    fromEdit = new QDateEdit(this);
    fromEdit->setObjectName(QStringLiteral("fromEdit"));
    fromEdit->setAccessibleName(QStringLiteral("Начало периода"));
    fromEdit->setGeometry(94, 53, 110, 24);
    makeLabel(this, QStringLiteral("по"), QRect(212, 54, 26, 22));
    toEdit = new QDateEdit(this);
    toEdit->setObjectName(QStringLiteral("toEdit"));
    toEdit->setAccessibleName(QStringLiteral("Конец периода"));
    toEdit->setGeometry(240, 53, 110, 24);
    // Both dates start at today, so the period button works at once and gives a report for a
    // single day.
    for (QDateEdit *edit : {fromEdit, toEdit}) {
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
        edit->setDate(QDate::currentDate());
    }
    makeLabel(this, QStringLiteral("Касса:"), QRect(366, 54, 56, 22));
    counterBox = new QComboBox(this);
    counterBox->setObjectName(QStringLiteral("counterBox"));
    counterBox->setAccessibleName(QStringLiteral("Касса отчёта за период"));
    counterBox->setGeometry(424, 53, 240, 24);

    backButton = new SpeedButton(this);
    backButton->setObjectName(QStringLiteral("backButton"));
    backButton->setGeometry(kWidth - 45, 8, 33, 30);
    backButton->setPictureFile(QStringLiteral(":/pictures/back.png"));
    backButton->setIconSize(QSize(29, 26));
    backButton->setAccessibleName(QStringLiteral("Вернуться в главное меню"));
    backButton->setToolTip(QStringLiteral("Вернуться в главное меню"));
    backButton->setStyleSheet(QStringLiteral("background: transparent; border: none;"));

    headingLabel = new ShadowLabel(this);
    headingLabel->setObjectName(QStringLiteral("headingLabel"));
    headingLabel->setGeometry(12, 86, kWidth - 24, 26);
    headingLabel->setStyleSheet(QStringLiteral("font: bold 17px \"Tahoma\"; color: white;"));

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setGeometry(8, 116, kWidth - 16, 470);
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { font: bold 12px \"Tahoma\"; padding: 4px 10px; }"));
    summaryGrid = makeGrid(QStringLiteral("summaryGrid"), QStringLiteral("Итоги"));
    cashiersGrid = makeGrid(QStringLiteral("cashiersGrid"), QStringLiteral("По кассирам"));
    productsGrid = makeGrid(QStringLiteral("productsGrid"), QStringLiteral("По товарам"));
    hoursGrid = makeGrid(QStringLiteral("hoursGrid"), QStringLiteral("По часам"));
    countersGrid = makeGrid(QStringLiteral("countersGrid"), QStringLiteral("По кассам"));
    tabs->addTab(summaryGrid, QStringLiteral("Итоги"));
    hoursChart = makeChartView(QStringLiteral("hoursChart"), QStringLiteral("График выручки по часам"));
    productsChart =
        makeChartView(QStringLiteral("productsChart"), QStringLiteral("График десяти самых продаваемых товаров"));
    cashiersChart = makeChartView(QStringLiteral("cashiersChart"), QStringLiteral("График выручки по кассирам"));
    // Each list with its picture beside it.
    const auto page = [this](const QString &name, QTableWidget *grid, int gridStretch, QChartView *chart,
                             int chartStretch, const QString &caption) {
        // The layout makes the grid and the chart children of the page, and addTab makes the page
        // a child of the tabs. That is how the parentless widgets made above get an owner.
        auto *widget = new QWidget;
        widget->setObjectName(name);
        auto *layout = new QHBoxLayout(widget);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(grid, gridStretch);
        layout->addWidget(chart, chartStretch);
        tabs->addTab(widget, caption);
    };
    page(QStringLiteral("cashiersPage"), cashiersGrid, 1, cashiersChart, 1, QStringLiteral("По кассирам"));
    page(QStringLiteral("productsPage"), productsGrid, 1, productsChart, 1, QStringLiteral("По товарам"));
    // The stretches of 1 and 2 give the chart about two thirds of the page; on the other two pages
    // the list and the chart share it equally.
    page(QStringLiteral("hoursPage"), hoursGrid, 1, hoursChart, 2, QStringLiteral("По часам"));
    // This grid is a tab by itself, without a page around it. showFigures finds the tab by
    // indexOf(countersGrid), which would give -1 if the grid were wrapped like the others.
    tabs->addTab(countersGrid, QStringLiteral("По кассам"));

    printButton = makeButton(this, QStringLiteral("printButton"), QStringLiteral("Печать"), QRect(8, 596, 110, 34));
    rollButton = makeButton(this, QStringLiteral("rollButton"), QStringLiteral("Чек 80 мм"), QRect(126, 596, 130, 34));
    csvButton =
        makeButton(this, QStringLiteral("csvButton"), QStringLiteral("Сохранить CSV"), QRect(264, 596, 170, 34));

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setAccessibleName(QStringLiteral("Отчёт составляется"));
    progress->setGeometry(kWidth - 300, 604, 288, 20);
    progress->setRange(0, 0); // busy: how long a report takes is not known ahead
    progress->setFormat(QStringLiteral("Отчёт составляется…"));
    progress->hide();

    // A borderless window has no title bar to drag or close it by, so the background serves as the
    // handle. Escape and closing are both handed to the back button, whose click releases the
    // source and brings the menu back.
    setFrame(Frame::Borderless);
    setClientSize(kWidth, kHeight);
    setPlacement(Placement::DesktopCentre);
    addDragHandle(background);
    setEscapeButton(backButton);
    setCloseButton(backButton);

    // Several of these handlers let AppError out, and Qt does not support exceptions leaving a
    // slot called by a signal. Connect a new button through connectCommand as well, not through a
    // plain connect.
    connectCommand(xButton, &QAbstractButton::clicked, this, &ReportsWindow::xButtonClick);
    connectCommand(zButton, &QAbstractButton::clicked, this, &ReportsWindow::zButtonClick);
    connectCommand(periodButton, &QAbstractButton::clicked, this, &ReportsWindow::periodButtonClick);
    connectCommand(printButton, &QAbstractButton::clicked, this, &ReportsWindow::printButtonClick);
    connectCommand(rollButton, &QAbstractButton::clicked, this, &ReportsWindow::rollButtonClick);
    connectCommand(csvButton, &QAbstractButton::clicked, this, &ReportsWindow::csvButtonClick);
    connectCommand(backButton, &QAbstractButton::clicked, this, &ReportsWindow::backButtonClick);

    const QList<QWidget *> order{xButton, zButton,     fromEdit,   toEdit,    counterBox, periodButton,
                                 tabs,    printButton, rollButton, csvButton, backButton};
    // setTabOrder links just one pair, so the list is walked from its start and each control is
    // linked to the one before it. A new control has to be put into the list to get its place.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The filter brings the key events of these buttons to eventFilter below; a button left out
    // would not get the handling of Enter.
    for (SpeedButton *button : {xButton, zButton, periodButton, printButton, rollButton, csvButton, backButton})
        button->installEventFilter(this);
    applyRoundedShape();
}

ReportsWindow::~ReportsWindow() = default;

// An event that enterPressesButton has handled stops here with true. Everything else goes on to
// the base class, which may have filters of its own.
bool ReportsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (enterPressesButton(watched, event))
        return true;
    return Form::eventFilter(watched, event);
}

// The source exists only between open() and the back button. Going through this method turns a
// call outside that time into a message instead of a null dereference.
ReportSource &ReportsWindow::source()
{
    if (!m_source)
        throw AppError(QStringLiteral("Отчёты недоступны"));
    return *m_source;
}

// The reference points into m_figures, so it holds only until the next showFigures() or open()
// replaces or clears them.
const ReportFigures &ReportsWindow::shown() const
{
    if (!m_figures)
        throw AppError(QStringLiteral("Сначала составьте отчёт: X-отчёт, Z-отчёт или отчёт за период."));
    return *m_figures;
}

// Looks synchronous to its callers: it returns the figures or throws what the work threw, while
// the window goes on handling events. The worker gets the source and the local variables by
// reference, so m_source must not be reset, nor this method left, before the thread has been
// joined. The work itself must not touch widgets, which belong to the main thread.
ReportFigures ReportsWindow::compute(const std::function<ReportFigures(ReportSource &)> &work)
{
    ReportSource &from = source();
    std::optional<ReportFigures> result;
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            result = work(from);
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is carried
            // over and thrown again on the calling thread.
            failure = std::current_exception();
        }
    }));
    Wait wait;
    // Connected before the thread starts, so that even very short work cannot finish unnoticed.
    // The queued connection runs finish() on the window's thread, where wait lives.
    connect(
        worker.get(), &QThread::finished, this, [&wait] { wait.finish(); }, Qt::QueuedConnection);
    QTimer busy;
    busy.setSingleShot(true);
    connect(&busy, &QTimer::timeout, progress, &QWidget::show);
    // The progress bar appears only for work that lasts longer than half a second; a quick report
    // does not make it flicker.
    busy.start(kBusyAfterMs);
    worker->start();
    wait.run(std::chrono::milliseconds(-1));
    // The finished signal comes shortly before the thread really ends. Joining it here makes
    // result and failure complete before they are read and lets the thread object be deleted.
    worker->wait();
    // The timer is stopped before the bar is hidden, or it could still show the bar after the
    // report is ready.
    busy.stop();
    progress->hide();
    if (failure)
        std::rethrow_exception(failure);
    if (!result)
        throw AppError(QStringLiteral("Отчёт не составлен."));
    return std::move(*result);
}

// The current choice is read before clear() and looked up again afterwards, so it survives a
// return to the window. The data of each item is the counter that periodButtonClick passes on, and
// it is empty for all counters.
void ReportsWindow::listCounters()
{
    ReportSource &s = source();
    const QString own = s.counter();
    const QVariant chosen = counterBox->currentData();
    counterBox->clear();
    counterBox->addItem(QStringLiteral("Эта касса (%1)").arg(own), own);
    counterBox->addItem(QStringLiteral("Все кассы"), QString());
    const QStringList others = s.counters();
    for (const QString &counter : others) {
        if (counter != own)
            counterBox->addItem(counter, counter);
    }
    // An empty box, as on the first visit, has no valid data, and a counter no longer listed gives
    // -1. Both fall back to index 0, this counter's own entry.
    const int index = chosen.isValid() ? counterBox->findData(chosen) : -1;
    counterBox->setCurrentIndex(std::max(0, index));
}

// The one place where m_figures gets a value, so the screen and what is printed or saved come from
// the same report.
void ReportsWindow::showFigures(const ReportFigures &figures)
{
    m_figures = figures;
    headingLabel->setText(ReportPrint::heading(figures));
    const QList<ReportPrint::Table> all = ReportPrint::tables(figures);
    QTableWidget *grids[] = {summaryGrid, cashiersGrid, productsGrid, hoursGrid, countersGrid};
    // The order of the grids has to match the order of the tables from ReportPrint::tables. When
    // there are fewer than five tables, the remaining grids are emptied so they do not keep rows
    // of an earlier report.
    for (qsizetype i = 0; i < 5; ++i) {
        if (i < all.size())
            fill(grids[i], all.at(i));
        else
            fill(grids[i], ReportPrint::Table{});
    }
    tabs->setTabVisible(tabs->indexOf(countersGrid), !figures.counters.isEmpty());
    setChart(hoursChart, ReportCharts::hourBars(figures));
    setChart(productsChart, ReportCharts::productBars(figures));
    setChart(cashiersChart, ReportCharts::cashierBars(figures));
    // The roll is for X and Z reports only; rollButtonClick refuses a period as well.
    rollButton->setEnabled(figures.kind != ReportKind::Period);
}

// Also called by open() for the first report. If compute throws, showFigures is not reached and
// the earlier report stays in place.
void ReportsWindow::xButtonClick()
{
    showFigures(compute([](ReportSource &s) { return s.x(); }));
}

// Returns an empty text when the amount is accepted, otherwise the message to show. The amount is
// written only on success, and the pointer may be null. Spaces, including the non-breaking kinds,
// are removed first, so "15 000,5" is read as 15000 and 5.
QString ReportsWindow::amountRefusal(const QString &what, const QString &typed, Money *amount)
{
    QString text = typed.trimmed();
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0)); // a group separator pasted from elsewhere
    text.remove(QChar(0x202F));
    const QString example = QStringLiteral("например 15000 или 15000,50");
    if (text.isEmpty())
        return QStringLiteral("Введите %1, в тенге, %2.").arg(what, example);
    if (text.startsWith(QLatin1Char('-')))
        return QStringLiteral("Сумма не может быть меньше нуля: %1. Введите %2, без минуса.")
            .arg(Quote::guillemets(typed.trimmed()), what);
    // At least one digit must come before the separator: ",50" is refused, while "15000," passes
    // as a whole number. A minus has been answered above with its own message. Any number of
    // decimals matches here, so that 12,345 gets the message about too many digits rather than the
    // general one.
    static const QRegularExpression amountPattern(QStringLiteral("^\\+?([0-9]+)(?:[.,]([0-9]*))?$"));
    const QRegularExpressionMatch match = amountPattern.match(text);
    if (!match.hasMatch())
        return QStringLiteral("%1 — не сумма денег. Введите %2, цифрами, с запятой или точкой перед тиынами, %3.")
            .arg(Quote::guillemets(typed.trimmed()), what, example);
    if (match.captured(2).size() > 2)
        return QStringLiteral("В сумме %1 больше двух цифр после запятой. Введите %2, с точностью до тиына.")
            .arg(Quote::guillemets(typed.trimmed()), what);
    // The number is put together again with the separator from NumberText, whichever of the two
    // was typed. The form has been checked by now, so a refusal by Money::parse is reported as an
    // amount too large.
    QString number = match.captured(1);
    if (!match.captured(2).isEmpty())
        number += NumberText::decimalSeparator() + match.captured(2);
    try {
        const Money value = Money::parse(number);
        if (amount)
            *amount = value;
    } catch (const AppError &) {
        return QStringLiteral("%1 — слишком большая сумма (не больше %2 тг.).")
            .arg(Quote::guillemets(typed.trimmed()), Money::maxText());
    }
    return {};
}

// Closes the shift in steps: a fresh X report for the expected cash, the two amounts typed by the
// user, a confirmation, and only then z(). Leaving at any step before the last closes nothing, and
// the X report stays on screen.
void ReportsWindow::zButtonClick()
{
    const ReportFigures open = compute([](ReportSource &s) { return s.x(); });
    showFigures(open);
    if (!open.shift) {
        Dialogs::information(QStringLiteral("Смена кассы %1 не открыта: после последнего Z-отчёта продаж не было. "
                                            "Закрывать нечего.")
                                 .arg(Quote::guillemets(source().counter())));
        return;
    }
    const qint64 number = open.shift->number;
    const QString counter = open.counter.isEmpty() ? source().counter() : open.counter;
    const QString countedWhat = QStringLiteral("сумму, пересчитанную в кассе");
    const QString leftWhat = QStringLiteral("сумму, оставляемую на следующую смену");

    Money counted;
    Money left;
    // The amounts are asked for in a dialog made for quantities. The counted cash starts empty, so
    // it has to be typed, while the amount left for the next shift starts at 0.
    Dialogs::QuantitiesRequest request;
    request.caption = QStringLiteral("Z-отчёт");
    request.text = QStringLiteral("Закрытие смены № %1 кассы %2. Ожидается в кассе: %3 тг.")
                       .arg(number)
                       .arg(Quote::guillemets(counter), open.cashExpected.toText());
    request.headers = QStringList{QStringLiteral("Сумма"), QStringLiteral("Для сверки"), QStringLiteral("Тенге")};
    request.rows = {Dialogs::QuantityRow{QStringLiteral("Пересчитано в кассе"),
                                         QStringLiteral("ожидается %1 тг.").arg(open.cashExpected.toText()), QString()},
                    Dialogs::QuantityRow{QStringLiteral("Остаётся на следующую смену"),
                                         QStringLiteral("не больше пересчитанного"), QStringLiteral("0")}};
    // The check fills counted and left through references, and they are read only after the dialog
    // has been accepted. The second amount is examined once the first is good, and the two are
    // compared last: 20000 left out of 15000 counted is refused, while equal amounts pass.
    request.check = [&](const QStringList &answers) {
        QString refusal = amountRefusal(countedWhat, answers.value(0), &counted);
        if (refusal.isEmpty())
            refusal = amountRefusal(leftWhat, answers.value(1), &left);
        if (refusal.isEmpty() && left.cents() > counted.cents())
            refusal = QStringLiteral("Нельзя оставить на следующую смену %1 тг.: в кассе пересчитано только %2 тг.")
                          .arg(left.toText(), counted.toText());
        return refusal;
    };
    if (!Dialogs::quantities(request))
        return;

    // Negative when cash is short: 14900 counted against 15000 expected gives -100.
    const Money difference = Money::fromCents(counted.cents() - open.cashExpected.cents());
    const QString question =
        QStringLiteral("Закрыть смену № %1 кассы %2?\nОжидается в кассе: %3 тг., пересчитано: %4 тг., "
                       "расхождение: %5 тг.\nНа следующую смену остаётся %6 тг.\nЗакрытую смену нельзя ни "
                       "изменить, ни закрыть ещё раз.")
            .arg(number)
            .arg(Quote::guillemets(counter), open.cashExpected.toText(), counted.toText(), difference.toText(),
                 left.toText());
    // The preset answer is No, because the step cannot be undone; anything but Yes leaves the
    // shift open.
    if (Dialogs::confirm(question, Dialogs::Button::No) != Dialogs::Button::Yes)
        return;
    showFigures(compute([counted, left](ReportSource &s) { return s.z(counted, left); }));
}

// Equal dates are allowed and mean one day. The widgets are read here, on the main thread, and the
// worker gets copies of their values.
void ReportsWindow::periodButtonClick()
{
    const QDate from = fromEdit->date();
    const QDate to = toEdit->date();
    if (from > to) {
        Dialogs::warning(
            QStringLiteral("Начало периода (%1) позже его конца (%2). Выберите даты по порядку.")
                .arg(from.toString(QStringLiteral("dd.MM.yyyy")), to.toString(QStringLiteral("dd.MM.yyyy"))));
        return;
    }
    const QString counter = counterBox->currentData().toString();
    showFigures(compute([from, to, counter](ReportSource &s) { return s.period(from, to, counter); }));
}

void ReportsWindow::printButtonClick()
{
    const ReportFigures &figures = shown();
    // The printer object is made on first use and kept, so the choices made in the dialog carry
    // over to the next print. The roll has an object of its own, which keeps its settings apart
    // from those of the sheet.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_printer->setDocName(ReportPrint::heading(figures));
    if (!Dialogs::print(m_printer.get()))
        return;
    ReportPrint::printA4(m_printer.get(), figures);
}

void ReportsWindow::rollButtonClick()
{
    const ReportFigures &figures = shown();
    if (figures.kind == ReportKind::Period)
        throw AppError(QStringLiteral("На ленту 80 мм печатаются только X- и Z-отчёты."));
    if (!g_services.text)
        throw AppError(QStringLiteral("Печать отчёта на ленту недоступна."));
    // The text is made before the dialog opens, so a failure here comes before the user has chosen
    // a printer.
    const QString text = g_services.text(figures);
    if (!m_rollPrinter)
        m_rollPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_rollPrinter->setDocName(ReportPrint::heading(figures));
    if (!Dialogs::print(m_rollPrinter.get()))
        return;
    ReportPrint::printRoll(m_rollPrinter.get(), text);
}

void ReportsWindow::csvButtonClick()
{
    const ReportFigures &figures = shown();
    if (!g_services.csv)
        throw AppError(QStringLiteral("Сохранение отчёта в CSV недоступно."));
    QString path = Dialogs::saveFile(QStringLiteral("Сохранить отчёт"), QStringLiteral("Файлы CSV|*.csv"),
                                     suggestedCsvName(figures));
    if (path.isEmpty())
        return;
    // Only a name without a suffix gets .csv; one typed as report.txt stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    // The content is complete before the file is opened, so a failure to build it does not touch
    // the disk.
    const QByteArray bytes = g_services.csv(figures);
    const QString shownPath = Quote::guillemets(QDir::toNativeSeparators(path));
    // Written aside and put in place whole: a failure leaves an older file as it was.
    QSaveFile file(path);
    // Without the fallback, a folder where no temporary file can be made gives an error instead of
    // writing straight over the existing file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("Отчёт не сохранён в файл %1: %2").arg(shownPath, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        // The reason is copied before cancelWriting(), so the message tells of the failed write
        // itself.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw AppError(QStringLiteral("Отчёт не сохранён в файл %1: %2").arg(shownPath, reason));
    }
    // The new content takes the place of the target only at this point, so success may be reported
    // only after it.
    if (!file.commit())
        throw AppError(QStringLiteral("Отчёт не сохранён в файл %1: %2").arg(shownPath, file.errorString()));
    Dialogs::information(QStringLiteral("Отчёт сохранён в файл %1.").arg(shownPath));
}

// The window is hidden, not deleted, so open() can use it again with a new source. Until then
// source() refuses any request for a report.
void ReportsWindow::backButtonClick()
{
    // No connection stays open behind a hidden window.
    m_source.reset();
    hide();
    if (m_menu)
        m_menu->show();
}
