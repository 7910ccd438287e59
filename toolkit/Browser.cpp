#include "Browser.h"

#include "toolkit/Application.h"

#include <QVBoxLayout>

#ifdef SDOBNICA_WITH_BROWSER
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

Browser::Browser(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

Browser::~Browser() = default;

bool Browser::isCreated() const
{
    return m_view != nullptr;
}

QUrl Browser::url() const
{
    return m_url;
}

QWebEngineView *Browser::view() const
{
    return m_view;
}

void Browser::createView()
{
#ifdef SDOBNICA_WITH_BROWSER
    // Also here, so that the sandbox setting holds for tests and tools that
    // skip the application's start-up.
    prepareEnvironment();
    m_view = new QWebEngineView(this);
    m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    connect(m_view, &QWebEngineView::loadProgress, this, [this](int progress) { emit progressChange(progress, 100); });
    // The engine reports the end separately; the gauge expects a progress of 0 or below then.
    connect(m_view, &QWebEngineView::loadFinished, this, [this] { emit progressChange(-1, 100); });
    layout()->addWidget(m_view);
#endif
}

void Browser::navigate(const QString &localPath)
{
    m_url = QUrl::fromLocalFile(localPath);
#ifdef SDOBNICA_WITH_BROWSER
    if (!m_view)
        createView();
    m_view->load(m_url);
#else
    // Built without the engine: nothing to show the page in.
    emit progressChange(-1, 100);
#endif
}
