/*
 * Asks the X server where a window really is and, when Qt believes otherwise, sends the window an
 * event carrying the real position. An application-wide event filter marks each top-level window
 * when it is shown and starts this check at its first exposure afterwards. On other platforms, or
 * when built without XCB, nothing is done.
 */
#include "toolkit/WindowPosition.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#ifdef SDOBNICA_HAVE_XCB
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

#ifdef SDOBNICA_HAVE_XCB
namespace {
// XCB replies are allocated with malloc, so they are released with free.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;
} // namespace
#endif

void settleWindowPosition(QWindow *window)
{
#ifdef SDOBNICA_HAVE_XCB
    // The handle is checked first because winId() would otherwise create the native window.
    if (!window || !window->handle() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return;
    // Translating the window's own (0, 0) to the root gives its place on the screen however deeply
    // it is nested in frames.
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr));
    if (!origin)
        return;
    // The server counts device pixels: 300 at ratio 2 is 150 for Qt.
    const qreal ratio = window->devicePixelRatio();
    const QPoint real(qRound(origin->dst_x / ratio), qRound(origin->dst_y / ratio));
    if (real == window->position())
        return;

    // A synthetic ConfigureNotify carries root coordinates (ICCCM 4.1.5), and
    // Qt takes its position as it stands; every event sent is 32 bytes.
    xcb_configure_notify_event_t notify{};
    notify.response_type = XCB_CONFIGURE_NOTIFY;
    notify.event = id;
    notify.window = id;
    notify.above_sibling = XCB_NONE;
    notify.x = origin->dst_x;
    notify.y = origin->dst_y;
    notify.width = geometry->width;
    notify.height = geometry->height;
    notify.border_width = geometry->border_width;
    // XCB reads a full 32 bytes, so the event is copied into a zeroed buffer of that size.
    std::array<char, 32> event{};
    static_assert(sizeof(notify) <= sizeof(event));
    std::memcpy(event.data(), &notify, sizeof(notify));
    xcb_send_event(connection, 0, id, XCB_EVENT_MASK_STRUCTURE_NOTIFY, event.data());
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

namespace {
const char *const kUnsettledProperty = "sdobnicaPositionUnsettled";

class Settler final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Expose)
            return false;
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || !window->isTopLevel())
            return false;
        if (type == QEvent::Show) {
            window->setProperty(kUnsettledProperty, true);
        } else if (window->isExposed() && window->property(kUnsettledProperty).toBool()) {
            // Cleared so that later exposures do nothing until the next show.
            window->setProperty(kUnsettledProperty, false);
            settleWindowPosition(window);
        }
        return false;
    }
};
} // namespace

void installWindowPositionSettling()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // The pointer prevents a second filter and turns null when the application deletes its child.
    static QPointer<Settler> settler;
    if (!settler)
        QCoreApplication::instance()->installEventFilter(settler = new Settler(QCoreApplication::instance()));
}
