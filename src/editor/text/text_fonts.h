// The font families the text tool offers: the default family of new text
// and the families installed with the program. A family that is not
// installed draws in the sans-serif stand-in of the canvas fonts.
#pragma once

#include <QString>
#include <QStringList>

namespace vl {

// The family new text starts with.
QString defaultTextFamily();

// The default family first, then the installed families in a fixed order.
QStringList textFontFamilies();

// The warp ids in the order of the option bar's labels, and back and forth.
const QStringList& textWarpIds();
QString textWarpLabel(const QString& id);
QString textWarpId(const QString& label);

} // namespace vl
