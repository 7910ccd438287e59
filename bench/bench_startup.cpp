// Start-up of the real program (build/sdobnica) to its login window painted,
// on a private Xvfb through the xcb plugin, against a bare Qt Widgets window
// of the same size (bench_bare_window, same Qt, same plugin) and, with more
// than the demo data, against the bare window after one raw read of both
// database files. Each run is a fresh process, timed from its start until the
// window's pixels are on the X server; its resident memory is read once it
// has settled after that (the music's player starts after the first paint),
// and the process is ended. Medians of pairs whose order alternates. Prints;
// never fails.
//
//   bench_startup            demo data, 100,000 and 1,000,000 products, 10,000 staff
//   bench_startup --scaling  1k to 1M products, 100 and 10,000 staff with and without photos
#include "BenchData.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <xcb/xcb.h>

namespace {

constexpr int kWidth = 224; // the login window's client size, and the bare window's
constexpr int kHeight = 132;

struct Scenario
{
    QString title;
    int products = 0; // added to the demo data
    int staff = 0;
    int photoSide = 0; // staff photos, pixels square; 0 for none
    int pairs = 5;
};

struct Run
{
    double ms = 0;
    double rssMb = 0;
    bool ok = false;
};

struct Result
{
    double appMs = 0, appMb = 0, bareMs = 0, bareMb = 0, timeRatio = 0, memoryRatio = 0;
    bool ok = false;
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double rssMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A private X server for the runs.
class VirtualDisplay
{
public:
    bool start()
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-br"), QStringLiteral("-noreset")});
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return false;
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return false;
        m_name = ":" + number.trimmed();
        m_connection = xcb_connect(m_name.constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        return true;
    }
    ~VirtualDisplay()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    QByteArray name() const { return m_name; }

    // Starts the program and returns once a top-level window of the login
    // window's size is mapped and mostly painted.
    Run measure(const QString &program, const QStringList &arguments, const QString &dir)
    {
        drainEvents();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Runs are ended abruptly, right when the music starts. Without a sound
        // card GStreamer falls through to the JACK sink, whose client keeps a
        // lock in shared memory: a process killed while holding it leaves every
        // later JACK client, and so every later start, hanging.
        env.insert(QStringLiteral("GST_PLUGIN_FEATURE_RANK"), QStringLiteral("jackaudiosink:NONE"));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(dir);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setStandardErrorFile(QProcess::nullDevice());
        Run run;
        QElapsedTimer timer;
        timer.start();
        child.start(program, arguments);
        if (!child.waitForStarted(10000))
            return run;
        xcb_window_t window = XCB_NONE;
        while (timer.elapsed() < 120000 && child.state() == QProcess::Running) {
            if (window == XCB_NONE) {
                window = mappedLoginSizedWindow();
            } else if (painted(window)) {
                run.ms = timer.nsecsElapsed() / 1e6;
                run.rssMb = settledRssMb(child);
                run.ok = run.rssMb > 0;
                break;
            }
            if (window == XCB_NONE)
                QThread::usleep(200);
        }
        child.kill();
        child.waitForFinished(10000);
        return run;
    }

private:
    // Resident memory once the program has settled after its first paint
    // (the music's player starts after it): ten samples 50 ms apart within
    // 1% of each other, or the last sample after 5 s.
    static double settledRssMb(const QProcess &child)
    {
        QList<double> samples;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000 && child.state() == QProcess::Running) {
            samples << rssMb(child.processId());
            if (samples.size() >= 10) {
                const auto last = samples.mid(samples.size() - 10);
                const auto [low, high] = std::minmax_element(last.begin(), last.end());
                if (*high - *low <= *high * 0.01)
                    break;
            }
            QThread::msleep(50);
        }
        return samples.isEmpty() ? 0 : samples.last();
    }

    void drainEvents()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    xcb_window_t mappedLoginSizedWindow()
    {
        xcb_window_t found = XCB_NONE;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY && found == XCB_NONE) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                xcb_get_geometry_reply_t *geometry =
                    xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, map->window), nullptr);
                if (geometry && geometry->width == kWidth && geometry->height == kHeight)
                    found = map->window;
                std::free(geometry);
            }
            std::free(event);
        }
        return found;
    }

    // More than half the window's pixels differ from the black root behind it.
    bool painted(xcb_window_t window)
    {
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            m_connection, xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, kWidth, kHeight, ~0u),
            nullptr);
        if (!image)
            return false;
        const auto *pixels = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        int lit = 0;
        for (int i = 0; i < count; ++i)
            lit += (pixels[i] & 0xFFFFFF) != 0;
        std::free(image);
        return count > 0 && lit * 2 > count;
    }

    QProcess m_server;
    QByteArray m_name;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
};

std::unique_ptr<QTemporaryDir> prepare(const Scenario &scenario)
{
    auto dir = std::make_unique<QTemporaryDir>();
    QProcess tool;
    tool.start(QStringLiteral(SDOBNICA_DB_TOOL), {QStringLiteral("create"), QStringLiteral("--demo"), dir->path()});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return nullptr;
    if (scenario.products > 0 && !BenchData::addProducts(dir->filePath(QStringLiteral("tovar.mdb")), scenario.products))
        return nullptr;
    if (scenario.staff > 0 &&
        !BenchData::addStaff(dir->filePath(QStringLiteral("sotr.mdb")), scenario.staff, scenario.photoSide))
        return nullptr;
    return dir;
}

// Alternating pairs: the reference, then the program, so that both meet the
// machine in the same state.
Result compare(VirtualDisplay &display, const Scenario &scenario, bool withRead)
{
    Result result;
    const auto dir = prepare(scenario);
    if (!dir)
        return result;
    const QStringList bareArguments = withRead ? QStringList{QStringLiteral("--read")} : QStringList{};
    // Once each first, so that the file cache holds both programs and the data.
    display.measure(QStringLiteral(SDOBNICA_BARE_WINDOW), bareArguments, dir->path());
    display.measure(QStringLiteral(SDOBNICA_PROGRAM), {}, dir->path());
    QList<double> appMs, appMb, bareMs, bareMb, timeRatios, memoryRatios;
    for (int i = 0; i < scenario.pairs; ++i) {
        // Alternating which goes first, so that neither always meets the
        // machine as the other left it.
        Run bare, app;
        if (i % 2 == 0) {
            bare = display.measure(QStringLiteral(SDOBNICA_BARE_WINDOW), bareArguments, dir->path());
            app = display.measure(QStringLiteral(SDOBNICA_PROGRAM), {}, dir->path());
        } else {
            app = display.measure(QStringLiteral(SDOBNICA_PROGRAM), {}, dir->path());
            bare = display.measure(QStringLiteral(SDOBNICA_BARE_WINDOW), bareArguments, dir->path());
        }
        if (!bare.ok || !app.ok)
            continue;
        appMs << app.ms;
        appMb << app.rssMb;
        bareMs << bare.ms;
        bareMb << bare.rssMb;
        timeRatios << app.ms / bare.ms;
        memoryRatios << app.rssMb / bare.rssMb;
    }
    if (appMs.isEmpty())
        return result;
    return {median(appMs),        median(appMb), median(bareMs), median(bareMb), median(timeRatios),
            median(memoryRatios), true};
}

void print(const Scenario &scenario, const Result &r, const char *reference, const char *goal)
{
    if (!r.ok) {
        std::printf("  %-34s could not be measured\n", qPrintable(scenario.title));
        return;
    }
    std::printf("  %-34s sdobnica %7.1f ms %6.1f MB | %s %7.1f ms %6.1f MB | time %5.2fx, memory %5.2fx%s\n",
                qPrintable(scenario.title), r.appMs, r.appMb, reference, r.bareMs, r.bareMb, r.timeRatio, r.memoryRatio,
                goal);
    std::fflush(stdout);
}

// What the program holds for the added rows, against what one raw read of
// the same files holds for them.
void printHeld(const char *what, const Result &demo, const Result &bare, const Result &big)
{
    if (!demo.ok || !bare.ok || !big.ok)
        return;
    const double app = big.appMb - demo.appMb;
    const double raw = big.bareMb - bare.bareMb;
    std::printf("  %s held after start-up: +%.1f MB in sdobnica, +%.1f MB in one raw read; ratio %.2f (goal <= 1.3)\n",
                what, app, raw, app / std::max(raw, 0.1));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const bool scaling = QCoreApplication::arguments().contains(QStringLiteral("--scaling"));
    VirtualDisplay display;
    if (!display.start()) {
        std::printf("bench_startup: no Xvfb could be started; skipped\n");
        return 0;
    }
    std::printf("start-up to the login window painted (Xvfb %s, xcb), medians of alternating pairs:\n",
                display.name().constData());

    const Scenario demo{QStringLiteral("demo data"), 0, 0, 0, 9};
    const Result demoBare = compare(display, demo, false);
    print(demo, demoBare, "bare window       ", " (goal: time <= 2, aim 1.5; memory <= 2)");
    // The same reference with its raw read, so that what a raw read holds for
    // added rows is measured against the same start.
    const Result demoRead = compare(display, demo, true);

    QList<Scenario> scenarios;
    if (scaling) {
        scenarios = {{QStringLiteral("1,000 products"), 1000},
                     {QStringLiteral("10,000 products"), 10000},
                     {QStringLiteral("100,000 products"), 100000},
                     {QStringLiteral("1,000,000 products"), 1000000, 0, 0, 3},
                     {QStringLiteral("100 staff"), 0, 100},
                     {QStringLiteral("10,000 staff"), 0, 10000},
                     {QStringLiteral("100 staff with 64x64 photos"), 0, 100, 64},
                     {QStringLiteral("10,000 staff with 64x64 photos"), 0, 10000, 64, 3}};
    } else {
        scenarios = {{QStringLiteral("100,000 products"), 100000},
                     {QStringLiteral("1,000,000 products"), 1000000, 0, 0, 3},
                     {QStringLiteral("10,000 staff"), 0, 10000}};
    }
    print(demo, demoRead, "bare + raw read   ", "");
    for (const Scenario &scenario : scenarios) {
        const Result r = compare(display, scenario, true);
        print(scenario, r, "bare + raw read   ", scenario.staff >= 10000 ? " (login list goal <= 2)" : "");
        if (scenario.products > 0)
            printHeld(qPrintable(scenario.title), demoBare, demoRead, r);
    }
    return 0;
}
