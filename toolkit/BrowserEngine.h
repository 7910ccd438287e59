#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>
#include <functional>

class QWidget;

// The embedded browser's engine lives in a plugin module of its own, so that
// the program neither links nor loads it until a page is first shown (the web
// engine brings some eighty shared objects and a GL driver with it). These two
// plain interfaces are all the program and the module share.

// One page view, a widget made by the engine and owned by its parent.
class BrowserView
{
public:
    virtual ~BrowserView() = default;
    virtual QWidget *widget() = 0;
    // Local pages may load remote scripts.
    virtual void load(const QUrl &url) = 0;
    virtual QString title() const = 0;
    // Runs a script in the page loaded and hands its result to done (an
    // invalid value where the engine cannot run scripts).
    virtual void evaluate(const QString &script, std::function<void(const QVariant &)> done)
    {
        Q_UNUSED(script);
        done(QVariant());
    }
};

class BrowserEngine
{
public:
    virtual ~BrowserEngine() = default;
    // progress is called with the loading progress in percent, and with -1
    // once loading has finished.
    virtual BrowserView *createView(QWidget *parent, std::function<void(int)> progress) = 0;
};

#define SdobnicaBrowserEngine_iid "org.sdobnica.BrowserEngine/1"
Q_DECLARE_INTERFACE(BrowserEngine, SdobnicaBrowserEngine_iid)
