#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own pictures (":/pictures/..."), each decoded once: several
// windows show the same background or button picture, and every window is
// made at start-up. Main thread only, as pixmaps are.
namespace Pictures {

// The decoded picture; a null pixmap for a path that does not name one.
QPixmap pixmap(const QString &path);
// An icon over the same decoded picture.
QIcon icon(const QString &path);

} // namespace Pictures
