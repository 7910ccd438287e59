#include "TestSupport.h"

#include "data/AppError.h"
#include "tools/dbtool/DbTool.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QStandardPaths>

namespace TestSupport {

void isolateHome()
{
    // Two test processes of the same name (two suites run at once, from two
    // checkouts) would otherwise share one cache folder, and one's clean-up
    // would delete the page the other has just written.
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/sdobnica-test-home-XXXXXX"));
    if (!home.isValid())
        qFatal("cannot create a home folder for the test: %s", qPrintable(home.errorString()));
    // Libraries outside Qt (GStreamer's plugin registry, fontconfig) keep
    // their caches where they were, so that no test process rebuilds them.
    const QString realHome = QDir::homePath();
    const struct
    {
        const char *name;
        const char *folder;
    } xdg[] = {{"XDG_CACHE_HOME", "/.cache"}, {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"}};
    for (const auto &variable : xdg)
        if (!qEnvironmentVariableIsSet(variable.name))
            qputenv(variable.name, QFile::encodeName(realHome + QLatin1String(variable.folder)));
    qputenv("HOME", QFile::encodeName(home.path()));
}

namespace {

QtMessageHandler g_testLog = nullptr;
bool g_offscreen = false;
QList<QRegularExpression> g_keptOut;

bool isPlatformNotice(const QString &message)
{
    // QPlatformWindow's defaults for what a platform does not implement
    // (masks, raise, size hints), and the browser engine's note that it has
    // no OpenGL to draw with, which the offscreen platform cannot give it.
    return message.startsWith(QLatin1String("This plugin does not support ")) ||
           message.trimmed() == QLatin1String("No suitable graphics backend found");
}

void keepNoticesOut(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg) {
        if (g_offscreen && isPlatformNotice(message))
            return;
        for (const QRegularExpression &pattern : std::as_const(g_keptOut))
            if (pattern.match(message).hasMatch())
                return;
    }
    g_testLog(type, context, message);
}

} // namespace

QRegularExpression anyWarning()
{
    return QRegularExpression(QStringLiteral(".*"), QRegularExpression::DotMatchesEverythingOption);
}

void keepOut(const QRegularExpression &pattern)
{
    g_keptOut << pattern;
}

int exec(QObject *testObject, int argc, char *argv[])
{
    QTest::qInit(testObject, argc, argv);
    // The test library installs its own handler as it starts: this one goes
    // in front of it.
    g_offscreen = qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen");
    g_testLog = qInstallMessageHandler(keepNoticesOut);
    const int failures = QTest::qRun();
    QTest::qCleanup();
    return failures;
}

void initCore()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QStandardPaths::setTestModeEnabled(true);
}

WorkDir::WorkDir() : m_previous(QDir::currentPath())
{
    if (!m_dir.isValid())
        qFatal("cannot create a temporary folder: %s", qPrintable(m_dir.errorString()));
    if (!QDir::setCurrent(m_dir.path()))
        qFatal("cannot enter %s", qPrintable(m_dir.path()));
}

WorkDir::~WorkDir()
{
    QDir::setCurrent(m_previous);
}

QString WorkDir::path() const
{
    return m_dir.path();
}

QString WorkDir::file(const QString &name) const
{
    return m_dir.filePath(name);
}

void WorkDir::createDatabases(bool demo) const
{
    DbTool::createDatabases(m_dir.path(), demo);
}

QString errorOf(const std::function<void()> &operation)
{
    try {
        operation();
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

QString fixture(const QString &name)
{
    const QString dir = qEnvironmentVariable("SDOBNICA_TEST_FIXTURES");
    return QDir(dir.isEmpty() ? QStringLiteral("tests/fixtures") : dir).filePath(name);
}

QString buildDir()
{
    return qEnvironmentVariable("SDOBNICA_BUILD_DIR");
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace TestSupport
