#include "Browser.h"

#include "toolkit/Application.h"
#include "toolkit/BrowserEngine.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QVBoxLayout>

// Qt's own (exported from Qt GUI, declared only in its private headers).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// Qt WebEngine draws through the application's global GL share context. Linked
// into a program it has one made while QApplication is constructed, GL driver
// and all, at every start; loaded as a plugin it needs one before it loads.
void ensureShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

QStringList &directories()
{
    static QStringList dirs;
    return dirs;
}

struct LoadedEngine
{
    BrowserEngine *engine = nullptr;
    QString error;
};

// Loaded once for the directories in force; a module that failed to load is
// not tried again. The module stays loaded until the process ends.
const LoadedEngine &loadedEngine()
{
    static LoadedEngine loaded;
    static QStringList triedIn;
    static bool tried = false;
    const QStringList dirs = Browser::engineDirectories();
    if (tried && dirs == triedIn)
        return loaded;
    tried = true;
    triedIn = dirs;
    loaded = {};
    QStringList errors;
    ensureShareContext();
    for (const QString &dir : dirs) {
        QPluginLoader loader(QDir(dir).filePath(Browser::engineModuleName()));
        QObject *instance = loader.instance();
        if (auto *engine = qobject_cast<BrowserEngine *>(instance)) {
            loaded.engine = engine;
            return loaded;
        }
        if (instance)
            errors << QStringLiteral("%1: не тот модуль").arg(QDir::toNativeSeparators(loader.fileName()));
        else if (QFileInfo::exists(loader.fileName()))
            errors << loader.errorString(); // present but unusable: say why
    }
    loaded.error = errors.isEmpty() ? QStringLiteral("Модуль «%1» не найден.").arg(Browser::engineModuleName())
                                    : errors.join(QLatin1Char('\n'));
    return loaded;
}

} // namespace

Browser::Browser(QWidget *parent) : QWidget(parent), m_message(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMargin(12);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // On the page's own white, where the page would be.
    m_message->setAutoFillBackground(true);
    m_message->setBackgroundRole(QPalette::Base);
    m_message->setForegroundRole(QPalette::Text);
    m_message->hide();
    layout->addWidget(m_message);
}

Browser::~Browser()
{
    // Before the widget itself goes, so that the view never reports to a
    // half-destroyed browser.
    delete m_viewWidget;
}

QStringList Browser::engineDirectories()
{
    if (!directories().isEmpty())
        return directories();
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList dirs{programDir};
#ifdef SDOBNICA_ENGINE_INSTALL_DIR
    // The package's library folder, relative to the installed program.
    dirs << QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(SDOBNICA_ENGINE_INSTALL_DIR));
#endif
    return dirs;
}

void Browser::setEngineDirectories(const QStringList &dirs)
{
    directories() = dirs;
}

bool Browser::isCreated() const
{
    return m_view != nullptr;
}

QUrl Browser::url() const
{
    return m_url;
}

QString Browser::title() const
{
    return m_view ? m_view->title() : QString();
}

QString Browser::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

void Browser::evaluate(const QString &script, std::function<void(const QVariant &)> done)
{
    if (!m_view) {
        done(QVariant());
        return;
    }
    m_view->evaluate(script, [self = QPointer<Browser>(this), done = std::move(done)](const QVariant &result) {
        if (self)
            done(result);
    });
}

void Browser::showMessage(const QString &text)
{
    m_message->setText(text);
    m_message->show();
    if (m_viewWidget)
        m_viewWidget->hide();
}

bool Browser::createView()
{
    const LoadedEngine &loaded = loadedEngine();
    if (!loaded.engine) {
        showMessage(QStringLiteral("Карту показать нельзя: встроенный браузер недоступен.\n%1").arg(loaded.error));
        return false;
    }
    // Also here, so that the sandbox setting holds for tests and tools that
    // skip the application's start-up.
    prepareEnvironment();
    m_view = loaded.engine->createView(this, [this](int progress) { Q_EMIT progressChange(progress, 100); });
    m_viewWidget = m_view->widget();
    // A page keeps Tab for its own links, so Tab into the map never came out
    // again: the view and the widget it draws in take the focus by click only.
    m_viewWidget->setFocusPolicy(Qt::ClickFocus);
    m_viewWidget->installEventFilter(this);
    layout()->addWidget(m_viewWidget);
    return true;
}

bool Browser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewWidget && event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            static_cast<QWidget *>(child)->setFocusPolicy(Qt::ClickFocus);
    }
    return QWidget::eventFilter(watched, event);
}

void Browser::navigate(const QString &localPath)
{
    m_url = QUrl::fromLocalFile(localPath);
    if (!m_view && !createView()) {
        Q_EMIT progressChange(-1, 100); // nothing will load
        return;
    }
    m_message->hide();
    m_viewWidget->show();
    m_view->load(m_url);
}
