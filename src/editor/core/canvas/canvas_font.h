// The context's `font`: the CSS font shorthand ("italic small-caps bold 16px
// serif", "300 12px/1.2 'Segoe UI', sans-serif") parsed into a QFont whose
// family is one that is installed. Generic families map to installed fonts;
// a list with no installed family falls back to the default sans font.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <optional>

namespace vl {

struct CanvasFont {
    QFont font;           // the resolved font, at an integer pixel size
    double sizePx = 10;   // the CSS size in pixels
    double scale = 1;     // sizePx / font.pixelSize(): outlines and metrics are scaled by it
    QString css;          // the shorthand as the context reports it back
    QStringList families; // the family list as written (quotes removed)
};

// Nothing when `shorthand` is not a valid CSS font shorthand (a canvas then
// keeps its previous font). Relative sizes (em, %, larger) are taken against
// 16px.
std::optional<CanvasFont> parseCanvasFont(const QString& shorthand);

// The first installed family of a CSS family list, generic names ("serif",
// "sans-serif", "monospace", ...) and common metric-compatible aliases
// ("Arial", "Times New Roman", ...) mapped to installed fonts; the default sans
// family when none is installed.
QString resolveFontFamily(const QStringList& families);

// The "10px sans-serif" every context starts with.
const CanvasFont& defaultCanvasFont();

} // namespace vl
