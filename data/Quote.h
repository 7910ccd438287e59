#pragma once

#include <QString>

// How a message repeats text that came from the user or from outside (a typed
// quantity, a surname, a file name, a setting): at most kMaxChars characters,
// the middle replaced by "…", so that the start and the end of what was given
// stay recognisable and a pasted megabyte never fills a message box.
namespace Quote {

inline constexpr int kMaxChars = 60;

// text itself when it is short enough, else its start, "…" and its end, in
// kMaxChars characters; a surrogate pair is never cut.
QString elided(const QString &text);

// The elided text in «guillemets», the usual way messages quote a value.
QString guillemets(const QString &text);

} // namespace Quote
