// The browser engine module: Qt WebEngine behind the program's BrowserEngine
// interface, loaded at the first page shown.
#include "toolkit/BrowserEngine.h"

#include <QObject>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// One object is both the widget and the BrowserView, so the forwarding methods name QWebEngineView
// explicitly; a plain call would call themselves again.
class WebEngineView final : public QWebEngineView, public BrowserView
{
public:
    WebEngineView(QWidget *parent, std::function<void(int)> progress)
        : QWebEngineView(parent), m_progress(std::move(progress))
    {
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        // The callback must not be empty, as calling an empty std::function throws.
        connect(this, &QWebEngineView::loadProgress, this, [this](int percent) { m_progress(percent); });
        // The engine reports the end separately; the caller expects -1 then.
        connect(this, &QWebEngineView::loadFinished, this, [this] { m_progress(-1); });
    }

    QWidget *widget() override { return this; }
    void load(const QUrl &url) override { QWebEngineView::load(url); }
    QString title() const override { return QWebEngineView::title(); }
    void evaluate(const QString &script, std::function<void(const QVariant &)> done) override
    {
        // The script runs asynchronously, so the callback is moved into the handler to outlive
        // this call.
        page()->runJavaScript(script, [done = std::move(done)](const QVariant &result) { done(result); });
    }

private:
    std::function<void(int)> m_progress;
};

} // namespace

// Qt's plugin loader identifies this class by its interface id. With Q_OBJECT in a source file,
// the moc output has to be included at the end.
class WebEngineBrowser final : public QObject, public BrowserEngine
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SdobnicaBrowserEngine_iid)
    Q_INTERFACES(BrowserEngine)

public:
    BrowserView *createView(QWidget *parent, std::function<void(int)> progress) override
    {
        // The parent widget, when given, owns the view.
        return new WebEngineView(parent, std::move(progress));
    }
};

#include "WebEngineBrowser.moc"
