#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>

class BrowserView;
class QLabel;

// The embedded web browser. Its engine is a plugin module (sdobnica-browser)
// loaded on the first navigation: beside the program, or in the package's
// library folder when installed. Without it the browser area says why the
// page cannot be shown, and nothing else is affected.
class Browser : public QWidget
{
    Q_OBJECT
public:
    explicit Browser(QWidget *parent = nullptr);
    ~Browser() override;

    // Opens a local page file by path.
    void navigate(const QString &localPath);
    // A text shown in place of the page (no engine needed); the next page
    // opened replaces it.
    void showMessage(const QString &text);
    QString message() const; // empty while a page is shown

    bool isCreated() const; // the engine's view exists
    QUrl url() const;
    QString title() const; // of the page loaded; empty without the engine
    // Runs a script in the page loaded; done gets its result, an invalid value
    // without the engine. Never called once the browser is gone.
    void evaluate(const QString &script, std::function<void(const QVariant &)> done);

    // Where the engine module is looked for, in order.
    static QStringList engineDirectories();
    static void setEngineDirectories(const QStringList &directories);
    static QString engineModuleName() { return QStringLiteral("sdobnica-browser"); }

Q_SIGNALS:
    // Loading progress as (progress, maximum); a progress of 0 or below means
    // loading has finished.
    void progressChange(int progress, int maximum);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool createView();

    BrowserView *m_view = nullptr;
    QPointer<QWidget> m_viewWidget;
    QLabel *m_message = nullptr;
    QUrl m_url;
};
