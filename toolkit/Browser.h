#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QWebEngineView;

// The embedded web browser. The engine is heavy (hundreds of megabytes across
// its processes), so the view inside is created on the first navigation, not
// with the window. Local pages may load remote scripts.
class Browser : public QWidget
{
    Q_OBJECT
public:
    explicit Browser(QWidget *parent = nullptr);
    ~Browser() override;

    // Opens a local page file by path.
    void navigate(const QString &localPath);

    bool isCreated() const;
    QUrl url() const;
    QWebEngineView *view() const; // nullptr until the first navigation

signals:
    // Loading progress as (progress, maximum); a progress of 0 or below means
    // loading has finished.
    void progressChange(int progress, int maximum);

private:
    void createView();

    QWebEngineView *m_view = nullptr;
    QUrl m_url;
};
