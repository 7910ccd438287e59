#pragma once

// Start-up and the two ways the application ends.
namespace Shell {

// Creates the twelve windows in their fixed order. A database that cannot be
// opened while a window opens its query is shown in the standard error box;
// then every window created so far is destroyed and false is returned, so the
// application ends before any window is shown.
bool createWindows();
void destroyWindows();

// "Выход" and "Выйти из программы": clear the name list, delete the music
// file, end the message loop (exit code 0).
void exitSequence();

// Name of the extracted music file in the working directory.
inline constexpr const char *kMusicFile = "Music.mp3";

} // namespace Shell
