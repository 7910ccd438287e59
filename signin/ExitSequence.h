#pragma once

#include <QString>
#include <functional>

// The two ways the application ends, "Выход" (Form2) and "Выйти из программы"
// (Form16), share this sequence.

// Name of the extracted music file in the working directory.
inline constexpr const char *kMusicFile = "Music.mp3";

// Clears the name list, deletes the music file and ends the message loop
// (exit code 0).
void exitSequence();

// Closes the music device and deletes the music file: the part of the exit
// sequence that also runs when start-up ends before any window is shown.
void releaseMusic();

// What leaving says first when something is kept for later (receipts
// waiting for the server): the text, or empty when nothing is. The two
// commands and the login window's close show it; the system ending the
// session does not wait for a box.
void setLeavingNotice(std::function<QString()> notice);
void sayLeavingNotice();

class SessionEnd;

// The system ending the session (SIGTERM, SIGHUP, the session manager) runs
// the exit sequence like the two commands; and however the message loop ends,
// the music is closed and its file deleted on the way out.
void followSessionEnd(SessionEnd *watcher);
