// Qt cursors for the cursor names the tools ask for ("crosshair", "grab",
// "nwse-resize"...).
#pragma once

#include <QCursor>
#include <QString>

namespace vl {

// The cursor for a CSS-style cursor name; the arrow for an unknown name.
QCursor cursorForName(const QString& name);

} // namespace vl
