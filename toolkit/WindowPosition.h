#pragma once

class QWindow;

// Under X11 a window manager that reparents a new window into its frame may
// leave Qt believing the window sits at the frame's first place (the screen's
// top-left) when it has put the frame elsewhere and sent no synthetic
// ConfigureNotify, as the client's position seemed unchanged to it. Called
// once the window is exposed (framed and placed): when the X server's position
// differs from Qt's, the window is told the real one, as the window manager
// should have done, without moving it. Elsewhere it does nothing.
void settleWindowPosition(QWindow *window);

// Settles every top-level window of the application (the message boxes too)
// at its first exposure after each show. Called once at start-up.
void installWindowPositionSettling();
