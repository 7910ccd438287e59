#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QRegion>

class QAbstractButton;

// Base of every window of the application. A window is a top-level QDialog
// (so that it can also be shown modally and carry a modal result) that only
// hides when closed, runs its show handler on every show through the command
// helper, and is placed once, the first time it is shown.
class Form : public QDialog
{
    Q_OBJECT
public:
    enum class Frame { Borderless, Single };
    enum class BorderIcons { None, MaximiseOnly };
    enum class Placement { DesktopCentre, ScreenCentre };

    explicit Form(QWidget *parent = nullptr);

    // Catalogue settings; call from the subclass constructor after setupUi.
    void setFrame(Frame frame, BorderIcons icons = BorderIcons::None);
    void setClientSize(int width, int height); // fixed, never resized
    void setPlacement(Placement placement);
    // Rounded region from the current client size: corners (0,0) and
    // (width+1, height+1), corner ellipses 32 x 32.
    void applyRoundedShape();
    // A mouse press (any button) on handle moves the window with the mouse.
    void addDragHandle(QWidget *handle);
    // Escape rejects the dialog (only the switch-user dialog wants that).
    void setEscapeRejects(bool on);
    // Escape clicks this button (the dialog's cancel button), running its
    // handler; takes precedence over setEscapeRejects.
    void setEscapeButton(QAbstractButton *button);
    // A click on button ends the modal dialog with result, after the handlers
    // connected before this call (the button "carries the modal result").
    void setButtonResult(QAbstractButton *button, int result);
    // Enter/Return not taken by the focused control clicks this button. Without
    // one, Enter does nothing at window level (QDialog would otherwise click
    // its first auto-default push button).
    void setEnterButton(QAbstractButton *button);
    // A close asked for by the window manager (title-bar close box, Alt+F4)
    // clicks this button, the window's own way out, running its handler.
    // Without one, formCloseRequested() decides.
    void setCloseButton(QAbstractButton *button);
    // A plain key that no control of the window takes clicks this button (the
    // sales window's Delete, F9, F5), when it is shown and enabled.
    void setKeyButton(int key, QAbstractButton *button);

    // The region Win32 CreateRoundRectRgn(left, top, right, bottom, w, h) gives:
    // right and bottom are exclusive, pixel rows as GDI rasterises them.
    static QRegion roundRectRegion(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);

    bool placedOnce() const { return m_placed; }

    // Pictures of a window that starts hidden are decoded when it is first
    // shown, not at start-up: a label in a layout may name its picture in the
    // dynamic property "picture" instead of setting a pixmap.
    static constexpr const char *kDeferredPictureProperty = "picture";
    void loadDeferredPictures();
    // Radio buttons whose checked state shows on any background; applied to
    // every window when it is first shown.
    static void markRadioButtons(QWidget *window);

    // Enter on a focused button presses it, as Space does by itself: true when
    // the key press was taken that way. For event filters on the buttons.
    static bool enterPressesButton(QObject *watched, QEvent *event);

protected:
    // The window's show handler; runs on every show, errors are shown and the
    // window is shown all the same.
    virtual void formShow() {}
    // A close with no close button set, from the window manager or a
    // command; the default hides the window.
    virtual void formCloseRequested() { hide(); }

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Placement m_placement = Placement::DesktopCentre;
    bool m_placed = false;
    bool m_picturesLoaded = false;
    bool m_escapeRejects = false;
    bool m_dragging = false;
    bool m_windowManagerClosing = false;
    QPoint m_dragOffset;
    QPointer<QAbstractButton> m_enterButton;
    QPointer<QAbstractButton> m_escapeButton;
    QPointer<QAbstractButton> m_closeButton;
    QList<QPair<int, QPointer<QAbstractButton>>> m_keyButtons;
    bool m_takeFocus = false;

    void placeOnScreen();
    void makeKeyboardReachable();
    void takeKeyboardFocus();
    bool nativeWindowEvent(QObject *watched, QEvent *event);
};
