#include "toolkit/Pictures.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

namespace Pictures {

namespace {

struct Entry
{
    QPixmap pixmap;
    QIcon icon;
};

// A handful of small pictures shared by every window, kept while the
// application lives: pixmaps must go before the platform they were made on.
QHash<QString, Entry> *cache = nullptr;

void dropCache()
{
    delete cache;
    cache = nullptr;
}

const Entry &entry(const QString &path)
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    if (!cache) {
        cache = new QHash<QString, Entry>;
        qAddPostRoutine(dropCache);
    }
    auto it = cache->find(path);
    if (it == cache->end()) {
        Entry e;
        e.pixmap = QPixmap(path);
        if (!e.pixmap.isNull())
            e.icon = QIcon(e.pixmap);
        it = cache->insert(path, e);
    }
    return it.value();
}

} // namespace

QPixmap pixmap(const QString &path)
{
    return entry(path).pixmap;
}

QIcon icon(const QString &path)
{
    return entry(path).icon;
}

} // namespace Pictures
