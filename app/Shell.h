#pragma once

// Start-up and shut-down of the twelve windows; the exit commands themselves
// live beside Form16 (signin/ExitSequence.h).
namespace Shell {

// Creates the twelve windows in their fixed order. A database that cannot be
// opened while a window opens its query is shown in the standard error box;
// then every window created so far is destroyed and false is returned, so the
// application ends before any window is shown.
bool createWindows();
void destroyWindows();

} // namespace Shell
