#pragma once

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

class SessionEnd;

// The system ending the session (SIGTERM, SIGHUP, the session manager) runs
// the exit sequence like the two commands; and however the message loop ends,
// the music is closed and its file deleted on the way out.
void followSessionEnd(SessionEnd *watcher);
