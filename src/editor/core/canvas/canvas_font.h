// The context's `font`: the CSS font shorthand ("italic small-caps bold 16px
// serif", "300 12px/1.2 'Segoe UI', sans-serif") parsed into a QFont whose
// family is one that is installed. Generic families map to fixed installed
// fonts; a list with no installed family falls back to the sans-serif one.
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
    // The share of the em box above the alphabetic baseline: the font's
    // typographic ascent over its typographic ascent plus descent.
    double emAscent = 0.8;
};

// Nothing when `shorthand` is not a valid CSS font shorthand (a canvas then
// keeps its previous font). Relative sizes (em, %, larger) are taken against
// 16px.
std::optional<CanvasFont> parseCanvasFont(const QString& shorthand);

// The installed family a generic name ("sans-serif", "serif", "monospace",
// and names that stand for them such as "system-ui") maps to; empty for a
// name that is not generic. One table holds the choice.
QString genericFontFamily(const QString& name);

// The first installed family of a CSS family list: generic names as
// genericFontFamily maps them, common families that are missing ("Arial",
// "Times New Roman", ...) by a metric-compatible stand-in; the sans-serif
// family when none is installed.
QString resolveFontFamily(const QStringList& families);

// The "10px sans-serif" every context starts with.
const CanvasFont& defaultCanvasFont();

} // namespace vl
