#include "toolkit/Form.h"

#include "toolkit/Pictures.h"

#include "toolkit/Command.h"
#include "toolkit/SpeedButton.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
const char *const kDragHandleProperty = "sdobnicaDragHandle";
}

Form::Form(QWidget *parent) : QDialog(parent)
{
    setFrame(Frame::Single, BorderIcons::None);
    setSizeGripEnabled(false);
}

void Form::setFrame(Frame frame, BorderIcons icons)
{
    // Qt::Window rather than Qt::Dialog: every window is a normal top-level
    // window with its own task-bar entry.
    Qt::WindowFlags flags = Qt::Window;
    if (frame == Frame::Borderless) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // Caption bar without system menu, so no close box. The maximise icon
        // is left out as well: Qt adds the system menu (and with it the close
        // box) to any top-level window given a maximise button, and without a
        // system menu Windows shows no caption buttons at all anyway.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        Q_UNUSED(icons);
        // Under X11 the window manager offers minimise and maximise for any
        // window whose Motif hints name no function; naming close alone takes
        // both away (a minimised dialog could not be got back). X11 window
        // managers show a close box on a titled window whatever the hints say.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            flags |= Qt::WindowCloseButtonHint;
    }
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show();
}

void Form::setClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void Form::setPlacement(Placement placement)
{
    m_placement = placement;
}

QRegion Form::roundRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // GDI leaves the last column and row out of the region.
    --right;
    --bottom;
    const int ew = std::min(right - left, std::abs(ellipseWidth));
    const int eh = std::min(bottom - top, std::abs(ellipseHeight));
    if (ew < 2 || eh < 2)
        return QRegion(left, top, std::max(0, right - left), std::max(0, bottom - top));

    // inset[i]: how far row i of the corner ellipse (eh rows) is pulled in on
    // each side, for the lower half; the upper half mirrors it. Bresenham-style
    // ellipse stepping (Zingl) as GDI does it, so that the corner pixels match.
    std::vector<int> inset(std::size_t(eh), 0);
    const std::int64_t a = ew - 1;
    const std::int64_t b = eh - 1;
    const std::int64_t stepX = 8 * b * b;
    const std::int64_t stepY = 8 * a * a;
    std::int64_t dx = 4 * b * b * (1 - a);
    std::int64_t dy = 4 * a * a * (1 + (b % 2));
    std::int64_t err = dx + dy + a * a * (b % 2);
    int x = 0;
    int y = eh / 2;
    while (x <= ew / 2) {
        const std::int64_t twice = 2 * err;
        if (twice >= dx) {
            ++x;
            dx += stepX;
            err += dx;
        }
        if (twice <= dy) {
            ++y;
            dy += stepY;
            err += dy;
            if (y < eh)
                inset[std::size_t(y)] = x;
        }
    }

    QRegion region;
    const int half = eh / 2;
    auto addRow = [&](int rowTop, int rowHeight, int in) {
        const int w = (right - in) - (left + in);
        if (w > 0 && rowHeight > 0)
            region += QRect(left + in, rowTop, w, rowHeight);
    };
    for (int i = 0; i < half; ++i)
        addRow(top + i, 1, inset[std::size_t(b - i)]);
    // The middle band runs from the end of the upper corners to the start of
    // the lower ones.
    const int bandTop = top + half;
    const int bandBottom = bottom - eh + half + 1; // exclusive
    addRow(bandTop, bandBottom - bandTop, inset[std::size_t(half)]);
    for (int i = half + 1; i < eh; ++i)
        addRow(bottom - eh + i, 1, inset[std::size_t(i)]);
    return region;
}

void Form::applyRoundedShape()
{
    setMask(roundRectRegion(0, 0, width() + 1, height() + 1, 32, 32));
}

void Form::addDragHandle(QWidget *handle)
{
    if (!handle)
        return;
    handle->setProperty(kDragHandleProperty, true);
    handle->installEventFilter(this);
}

void Form::setEscapeRejects(bool on)
{
    m_escapeRejects = on;
}

void Form::setEnterButton(QAbstractButton *button)
{
    m_enterButton = button;
}

void Form::setEscapeButton(QAbstractButton *button)
{
    m_escapeButton = button;
}

void Form::setCloseButton(QAbstractButton *button)
{
    m_closeButton = button;
}

void Form::setKeyButton(int key, QAbstractButton *button)
{
    m_keyButtons.append({key, button});
}

void Form::setButtonResult(QAbstractButton *button, int result)
{
    if (button)
        connect(button, &QAbstractButton::clicked, this, [this, result] { done(result); });
}

void Form::placeOnScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area =
        m_placement == Placement::DesktopCentre ? screen->virtualGeometry() : screen->availableGeometry();
    const QSize size = frameGeometry().size();
    move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void Form::markRadioButtons(QWidget *window)
{
    // The style's checked dot is pale grey, hard to tell from an empty ring
    // on the dark and maroon backgrounds: a light ring around a dark well,
    // with a bright gold dot when checked, reads on all of them.
    static const QString indicator = QStringLiteral(
        " QRadioButton::indicator { width: 10px; height: 10px; border-radius: 7px;"
        " border: 2px solid rgb(245, 235, 220); background-color: rgb(70, 35, 30); }"
        " QRadioButton::indicator:checked { background-color: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5,"
        " fx: 0.5, fy: 0.5, stop: 0 rgb(255, 205, 60), stop: 0.6 rgb(255, 205, 60), stop: 0.7 rgb(70, 35, 30)); }"
        " QRadioButton::indicator:disabled { border-color: rgb(150, 140, 130); }");
    for (QRadioButton *radio : window->findChildren<QRadioButton *>()) {
        const QString own = radio->styleSheet();
        if (own.contains(QLatin1String("::indicator")))
            continue;
        radio->setStyleSheet((own.isEmpty() ? QString() : QStringLiteral("QRadioButton { %1 }").arg(own)) + indicator);
    }
}

void Form::makeKeyboardReachable()
{
    // Every button of the window is reached by Tab and pressed by Enter as by
    // Space; the flat buttons show a light frame while they hold the focus
    // (the mouse never leaves one behind: Tab focus only). Grids give Tab
    // back to the window instead of walking their cells.
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        if (qobject_cast<QRadioButton *>(button) || qobject_cast<QCheckBox *>(button))
            continue;
        button->installEventFilter(this);
        auto *flat = qobject_cast<SpeedButton *>(button);
        if (!flat || flat->focusPolicy() != Qt::NoFocus)
            continue;
        flat->setFocusPolicy(Qt::TabFocus);
        if (!flat->styleSheet().contains(QLatin1String(":focus")))
            flat->setStyleSheet(QStringLiteral("SpeedButton { %1 border: 2px solid transparent; border-radius: 8px; }"
                                               " SpeedButton:focus { border-color: rgba(255, 255, 255, 170); }")
                                    .arg(flat->styleSheet()));
    }
    for (QAbstractItemView *view : findChildren<QAbstractItemView *>())
        view->setTabKeyNavigation(false);
}

void Form::takeKeyboardFocus()
{
    // Without a window manager nobody hands the focus to a new window, and a
    // focus frame shows only after a key has moved the focus: a window that
    // is shown takes the keyboard and shows where it is at once.
    activateWindow();
    setAttribute(Qt::WA_KeyboardFocusChange, true);
    QWidget *focus = focusWidget();
    if (!focus || !focus->isVisible() || !focus->isEnabled()) {
        focusNextChild();
        focus = focusWidget();
    }
    if (focus)
        focus->setFocus(Qt::TabFocusReason);
    update();
}

void Form::loadDeferredPictures()
{
    if (m_picturesLoaded)
        return;
    m_picturesLoaded = true;
    for (QLabel *label : findChildren<QLabel *>()) {
        const QString path = label->property(kDeferredPictureProperty).toString();
        if (!path.isEmpty())
            label->setPixmap(Pictures::pixmap(path));
    }
}

void Form::showEvent(QShowEvent *event)
{
    // Spontaneous shows (restoring from the task bar) are not shows of the
    // window in the application's sense.
    if (!event->spontaneous()) {
        if (accessibleName().isEmpty())
            setAccessibleName(windowTitle().isEmpty() ? objectName() : windowTitle());
        if (!m_placed) {
            placeOnScreen();
            m_placed = true;
            markRadioButtons(this);
            makeKeyboardReachable();
        }
        loadDeferredPictures();
    }
    QDialog::showEvent(event);
    // Moved to the front if already there; the native window may be new.
    if (QWindow *native = windowHandle()) {
        native->installEventFilter(this);
        m_takeFocus = !event->spontaneous();
    }
    if (!event->spontaneous())
        runCommand([this] { formShow(); });
}

bool Form::event(QEvent *event)
{
    // The native window is made again while shown when the window first holds
    // a control drawn by OpenGL (the map's browser): the new one has not got
    // the keyboard, and without a window manager nobody would give it.
    if (event->type() == QEvent::WinIdChange && isVisible()) {
        if (QWindow *native = windowHandle()) {
            native->installEventFilter(this);
            m_takeFocus = true;
        }
    }
    // Without a window manager the keyboard goes nowhere once a message box
    // over this window is closed: the window takes it back, as a window
    // manager would give it.
    if (event->type() == QEvent::WindowUnblocked && isVisible())
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && !QApplication::activeModalWidget())
                    activateWindow();
            },
            Qt::QueuedConnection);
    return QDialog::event(event);
}

void Form::closeEvent(QCloseEvent *event)
{
    event->ignore();
    // Only the window manager's close is spontaneous; a command's close() of
    // its own window must not click the way out again.
    if (event->spontaneous() && m_closeButton) {
        if (m_closeButton->isEnabled()) {
            const QScopedValueRollback closing(m_windowManagerClosing, true);
            m_closeButton->click();
        }
        return;
    }
    formCloseRequested();
}

bool Form::nativeWindowEvent(QObject *watched, QEvent *event)
{
    if (watched != windowHandle())
        return false;
    if (event->type() == QEvent::Expose && m_takeFocus && windowHandle()->isExposed()) {
        // Mapped now, so the X server lets it take the focus.
        m_takeFocus = false;
        const QWidget *modal = QApplication::activeModalWidget();
        if (isVisible() && (!modal || modal == this))
            takeKeyboardFocus();
        return false;
    }
    // The way out usually close()s its own window. Qt is still inside the
    // window manager's close then, and its nested close skips this window's
    // close event and destroys the native window while the window counts as
    // shown: every later show() did nothing, a blank screen. Here that nested
    // close only hides.
    if (event->type() != QEvent::Close || !m_windowManagerClosing)
        return false;
    event->ignore();
    formCloseRequested();
    return true;
}

void Form::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // Every window is a fixed-size screen of the counter, and a minimised
        // one has no way back where the desktop has no task bar (a minimised
        // switch-user dialog locked the menu). Some window managers offer
        // minimise whatever the hints say, so the window comes straight back.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isVisible() || !(windowState() & Qt::WindowMinimized))
                    return;
                setWindowState(windowState() & ~Qt::WindowMinimized);
                show();
                raise();
                activateWindow();
            },
            Qt::QueuedConnection);
        return;
    }
    if (event->type() != QEvent::ActivationChange || !isActiveWindow())
        return;
    // A window blocked by a modal dialog was clicked: the dialog may have been
    // minimised or hidden behind by the window manager, and it alone can
    // unblock the window, so it comes back in front.
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == this || !modal->isVisible())
        return;
    if (modal->windowState() & Qt::WindowMinimized)
        modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
    modal->show();
    modal->raise();
    modal->activateWindow();
}

void Form::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (key == Qt::Key_Escape && plain) {
        event->accept();
        if (m_escapeButton) {
            if (m_escapeButton->isVisible() && m_escapeButton->isEnabled())
                m_escapeButton->click();
        } else if (m_escapeRejects) {
            reject();
        }
        return;
    }
    if (plain) {
        for (const auto &[keyOfButton, button] : std::as_const(m_keyButtons)) {
            if (keyOfButton != key || !button)
                continue;
            event->accept();
            if (button->isVisible() && button->isEnabled())
                button->click();
            return;
        }
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        event->accept();
        if (m_enterButton && m_enterButton->isVisible() && m_enterButton->isEnabled())
            m_enterButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool Form::enterPressesButton(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!button || !plain || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return false;
    button->click();
    return true;
}

bool Form::eventFilter(QObject *watched, QEvent *event)
{
    if (nativeWindowEvent(watched, event))
        return true;
    if (watched != this && enterPressesButton(watched, event))
        return true;
    auto *handle = qobject_cast<QWidget *>(watched);
    if (!handle || !handle->property(kDragHandleProperty).toBool())
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // A press that a child control let through is not on the handle itself.
        if (handle->childAt(me->position().toPoint()))
            break;
        QWindow *window = windowHandle();
        if (window && window->startSystemMove()) {
            m_dragging = false;
            return true;
        }
        // No window manager to move us (offscreen, some X11 set-ups): follow
        // the mouse until the button is released.
        m_dragging = true;
        m_dragOffset = me->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *me = static_cast<QMouseEvent *>(event);
            move(me->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->buttons() == Qt::NoButton)
                m_dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
