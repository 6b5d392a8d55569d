// CSS font shorthand parsing and family resolution for the 2D context.
#include "editor/core/canvas/canvas_font.h"

#include "editor/core/recent_cache.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QRegularExpression>
#include <cmath>

namespace vl {

namespace {

// The optional fields make a second token of the same kind detectable. `normals` counts the
// "normal" tokens, which may stand for any of the four properties.
struct Parsed {
    std::optional<QFont::Style> style;
    std::optional<bool> smallCaps;
    std::optional<int> weight;
    std::optional<int> stretch;
    int normals = 0;
    double size = 0;
};

// Size keywords come first, then a number with an optional unit, converted to pixels by fixed
// factors: em and rem count as 16 px, ex and ch as 8, and % as a share of 16 px. For example,
// "12pt" gives 12 × 96 / 72 = 16 and "50%" gives 8. A unitless number is refused unless it is
// zero.
bool parseSize(const QString& token, double& size)
{
    static const QRegularExpression re(
        QStringLiteral("^\\+?((?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)(px|pt|pc|in|cm|mm|q|em|rem|ex|ch|%)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString t = token.toLower();
    static const std::pair<const char*, double> keywords[] = {
        {"xx-small", 9}, {"x-small", 10}, {"small", 13}, {"medium", 16}, {"large", 18},
        {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48}, {"larger", 19.2}, {"smaller", 13.333333},
    };
    for (const auto& [name, px] : keywords)
        if (t == QLatin1String(name)) {
            size = px;
            return true;
        }
    const QRegularExpressionMatch m = re.match(t);
    if (!m.hasMatch())
        return false;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit.isEmpty()) {
        if (v != 0) // only a zero may go without a unit
            return false;
        size = 0;
        return true;
    }
    double px = 1;
    if (unit == QLatin1String("pt")) px = 96.0 / 72.0;
    else if (unit == QLatin1String("pc")) px = 16;
    else if (unit == QLatin1String("in")) px = 96;
    else if (unit == QLatin1String("cm")) px = 96 / 2.54;
    else if (unit == QLatin1String("mm")) px = 9.6 / 2.54;
    else if (unit == QLatin1String("q")) px = 9.6 / 2.54 / 4;
    else if (unit == QLatin1String("em") || unit == QLatin1String("rem")) px = 16;
    else if (unit == QLatin1String("ex") || unit == QLatin1String("ch")) px = 8;
    else if (unit == QLatin1String("%")) px = 0.16;
    size = v * px;
    // Sizes that overflow to infinity or exceed 100000 px, such as "1e9px", are refused.
    return std::isfinite(size) && size <= 100000;
}

// A token is refused when it is unknown or repeats a property already set. In either case the
// whole shorthand fails.
bool parsePrefixToken(const QString& token, Parsed& p)
{
    const QString t = token.toLower();
    if (t == QLatin1String("normal")) {
        ++p.normals;
        return true;
    }
    if (t == QLatin1String("italic") || t == QLatin1String("oblique")) {
        if (p.style)
            return false;
        p.style = t == QLatin1String("italic") ? QFont::StyleItalic : QFont::StyleOblique;
        return true;
    }
    if (t == QLatin1String("small-caps")) {
        if (p.smallCaps)
            return false;
        p.smallCaps = true;
        return true;
    }
    // "bolder" and "lighter" give fixed weights here, not weights relative to an inherited one.
    static const std::pair<const char*, int> weights[] = {{"bold", 700}, {"bolder", 700}, {"lighter", 100}};
    for (const auto& [name, w] : weights)
        if (t == QLatin1String(name)) {
            if (p.weight)
                return false;
            p.weight = w;
            return true;
        }
    static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?$"));
    if (number.match(t).hasMatch()) {
        const double w = t.toDouble();
        // Numeric weights must lie in 1..1000 and are rounded, so "400.5" becomes 401 while "0"
        // and "1001" are refused.
        if (p.weight || w < 1 || w > 1000)
            return false;
        p.weight = int(std::lround(w));
        return true;
    }
    static const std::pair<const char*, int> stretches[] = {
        {"ultra-condensed", 50}, {"extra-condensed", 62}, {"condensed", 75}, {"semi-condensed", 87},
        {"semi-expanded", 112}, {"expanded", 125}, {"extra-expanded", 150}, {"ultra-expanded", 200},
    };
    for (const auto& [name, s] : stretches)
        if (t == QLatin1String(name)) {
            if (p.stretch)
                return false;
            p.stretch = s;
            return true;
        }
    return false;
}

// An unquoted family word must follow identifier form: an optional hyphen, then a letter, an
// underscore or a non-ASCII character, then any of those, digits or hyphens.
bool validIdent(const QString& word)
{
    static const QRegularExpression re(QStringLiteral("^-?[A-Za-z_\\x{80}-\\x{10FFFF}][A-Za-z0-9_\\-\\x{80}-\\x{10FFFF}]*$"));
    return re.match(word).hasMatch();
}

// Splits "'Segoe UI', Arial Black, sans-serif" into names. Quoted names are
// kept as written; unquoted ones must be identifiers. `quoted` reports which
// names were quoted, for serialising them back.
bool parseFamilies(const QString& text, QStringList& names, QList<bool>& quoted)
{
    // The list fails on an empty item, an unterminated quote, anything other than a comma after a
    // name, or a trailing comma, because the loop comes back with nothing left.
    int i = 0;
    const int n = int(text.size());
    while (true) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            return false;
        if (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\'')) {
            const QChar q = text[i];
            // A quoted name runs to the next matching quote, and its contents are kept exactly as
            // written.
            const int end = int(text.indexOf(q, i + 1));
            if (end < 0)
                return false;
            names << text.mid(i + 1, end - i - 1);
            quoted << true;
            i = end + 1;
        } else {
            const int comma = int(text.indexOf(QLatin1Char(','), i));
            const QString item = text.mid(i, comma < 0 ? n - i : comma - i).trimmed();
            // An unquoted name may be several words, rejoined with single spaces, so "Arial Black"
            // stays one name.
            const QStringList words = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty())
                return false;
            for (const QString& w : words)
                if (!validIdent(w))
                    return false;
            static const QStringList reserved = {"inherit", "initial", "unset", "default", "revert"};
            // A reserved word is refused only when it stands alone, so "default sans" is still
            // accepted as a family.
            if (words.size() == 1 && reserved.contains(words[0].toLower()))
                return false;
            names << words.join(QLatin1Char(' '));
            quoted << false;
            i = comma < 0 ? n : comma;
        }
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            return true;
        if (text[i] != QLatin1Char(','))
            return false;
        ++i;
    }
}

QString formatNumber(double v)
{
    // Seven significant digits keep the serialised size short: 13.333333 is written "13.33333".
    return QString::number(v, 'g', 7);
}

// The share of the em above the baseline, from the OS/2 table's typographic
// ascender and descender; from the font's ascent and descent when it has
// none.
double emAscentOf(const QFont& font)
{
    const QByteArray os2 = QRawFont::fromFont(font).fontTable("OS/2");
    auto int16At = [&os2](int offset) {
        return int16_t((uchar(os2[offset]) << 8) | uchar(os2[offset + 1]));
    };
    // A table shorter than 72 bytes, or typographic values that give no positive height, falls
    // back to the font metrics, and to 0.8 when those are empty too. For example, an ascender of
    // 800 and a descender of -200 give 800 / 1000 = 0.8.
    if (os2.size() >= 72) {
        const double ascent = int16At(68), descent = -int16At(70); // sTypoAscender, sTypoDescender
        if (ascent + descent > 0 && (ascent > 0 || descent > 0))
            return ascent / (ascent + descent);
    }
    const QFontMetricsF metrics(font);
    const double height = metrics.ascent() + metrics.descent();
    return height > 0 ? metrics.ascent() / height : 0.8;
}

// The installed family each generic name stands for, chosen here once so
// that text measures the same on every machine with the project's fonts
// (tools/deps.sh installs them).
const std::pair<const char*, const char*> kGenericFamilies[] = {
    {"sans-serif", "DejaVu Sans"},
    {"serif", "DejaVu Serif"},
    {"monospace", "DejaVu Sans Mono"},
};

// Other generic and system names, and the generic family each falls to.
const std::pair<const char*, const char*> kGenericAliases[] = {
    {"system-ui", "sans-serif"}, {"ui-sans-serif", "sans-serif"}, {"ui-rounded", "sans-serif"},
    {"cursive", "sans-serif"}, {"fantasy", "sans-serif"}, {"emoji", "sans-serif"}, {"math", "sans-serif"},
    {"-apple-system", "sans-serif"}, {"blinkmacsystemfont", "sans-serif"},
    {"ui-serif", "serif"}, {"fangsong", "serif"},
    {"ui-monospace", "monospace"},
};

// Common families that may be missing, with a metric-compatible stand-in
// that the project's fonts provide.
const std::pair<const char*, const char*> kStandIns[] = {
    {"arial", "Liberation Sans"}, {"helvetica", "Liberation Sans"},
    {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
    {"courier new", "Liberation Mono"}, {"courier", "Liberation Mono"},
};

// The match is exact against lowercase keys, so callers pass lowercased text.
template <size_t N>
const char* lookUp(const std::pair<const char*, const char*> (&table)[N], const QString& lower)
{
    for (const auto& [name, value] : table)
        if (lower == QLatin1String(name))
            return value;
    return nullptr;
}

} // namespace

// An alias is first mapped to one of the three generics, and that generic then gives the installed
// family. For example, "System-UI" goes to "sans-serif" and then to "DejaVu Sans". A name that is
// not generic gives an empty string.
QString genericFontFamily(const QString& name)
{
    QString lower = name.toLower();
    if (const char* generic = lookUp(kGenericAliases, lower))
        lower = QLatin1String(generic);
    const char* family = lookUp(kGenericFamilies, lower);
    return family ? QString::fromLatin1(family) : QString();
}

static QString resolveFontFamilyUncached(const QStringList& families);

QString resolveFontFamily(const QStringList& families)
{
    // Each look-up asks fontconfig; the installed fonts do not change while
    // the program runs, so the answer for a list is kept.
    static RecentCache<QString> kept(64, 64);
    // The key joins the names with a NUL character, so ["a b"] and ["a", "b"] stay distinct
    // entries.
    return kept.get(families.join(QChar(0)), [&] { return resolveFontFamilyUncached(families); },
                    [](const QString&) { return qsizetype(1); });
}

static QString resolveFontFamilyUncached(const QStringList& families)
{
    for (const QString& name : families) {
        const QString generic = genericFontFamily(name);
        if (!generic.isEmpty()) {
            if (QFontDatabase::hasFamily(generic))
                return generic;
            continue;
        }
        if (QFontDatabase::hasFamily(name))
            return name;
        const char* standIn = lookUp(kStandIns, name.toLower());
        if (standIn && QFontDatabase::hasFamily(QLatin1String(standIn)))
            return QString::fromLatin1(standIn);
    }
    const QString sans = genericFontFamily(QStringLiteral("sans-serif"));
    if (QFontDatabase::hasFamily(sans))
        return sans;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// Up to four prefix tokens may come before the size, which may carry a line height after a slash;
// everything after the size is the family list. Any error makes the whole shorthand return
// nullopt. The result holds a QFont at a whole pixel size, a scale for the fractional rest, the
// ascent share, and a normalised CSS string.
std::optional<CanvasFont> parseCanvasFont(const QString& shorthand)
{
    QString text = shorthand.simplified();
    {
        // "12px / 1.2" -> "12px/1.2", leaving quoted family names alone.
        int quote = int(text.indexOf(QRegularExpression(QStringLiteral("[\"']"))));
        if (quote < 0)
            quote = int(text.size());
        static const QRegularExpression spacedSlash(QStringLiteral("\\s*/\\s*"));
        text = text.left(quote).replace(spacedSlash, QStringLiteral("/")) + text.mid(quote);
    }
    Parsed p;
    int pos = 0;
    int prefixTokens = 0;
    bool haveSize = false;
    // Each space-separated token is tried as a size before it is tried as a prefix. In "bold
    // 12px/1.5 Arial", the token "bold" is a prefix and "12px/1.5" is the size.
    while (pos < text.size()) {
        int end = int(text.indexOf(QLatin1Char(' '), pos));
        if (end < 0)
            end = int(text.size());
        const QString token = text.mid(pos, end - pos);
        const int slash = int(token.indexOf(QLatin1Char('/')));
        const QString sizePart = slash >= 0 ? token.left(slash) : token;
        if (!sizePart.isEmpty() && parseSize(sizePart, p.size)) {
            // A line height may follow; a canvas always uses "normal", so it is only checked for presence.
            if (slash >= 0 && slash + 1 >= token.size())
                return std::nullopt;
            haveSize = true;
            pos = end;
            break;
        }
        if (++prefixTokens > 4 || !parsePrefixToken(token, p))
            return std::nullopt;
        pos = end + 1;
    }
    if (!haveSize)
        return std::nullopt;
    QStringList names;
    QList<bool> quoted;
    if (!parseFamilies(text.mid(pos), names, quoted))
        return std::nullopt;
    const int specified = (p.style ? 1 : 0) + (p.smallCaps ? 1 : 0) + (p.weight ? 1 : 0) + (p.stretch ? 1 : 0);
    if (specified + p.normals > 4)
        return std::nullopt;

    CanvasFont f;
    f.sizePx = p.size;
    f.families = names;
    // The QFont gets a whole pixel size of at least 1, and `scale` carries the rest. For example,
    // 10.4 px gives a pixel size of 10 and a scale of 1.04, and 0 px gives a pixel size of 1 and a
    // scale of 0.
    const int pixel = std::max(1, int(std::lround(p.size)));
    f.scale = p.size / pixel;
    QFont font(resolveFontFamily(names));
    font.setPixelSize(pixel);
    font.setWeight(QFont::Weight(p.weight.value_or(400)));
    font.setStyle(p.style.value_or(QFont::StyleNormal));
    font.setCapitalization(p.smallCaps.value_or(false) ? QFont::SmallCaps : QFont::MixedCase);
    font.setStretch(p.stretch.value_or(100));
    // Unhinted outlines and advances scale linearly, which fractional sizes,
    // measureText and transformed text all rely on.
    font.setHintingPreference(QFont::PreferNoHinting);
    f.font = font;
    f.emAscent = emAscentOf(font);

    // The CSS string leaves out default values. Weight 700 is written "bold", so "bolder" comes
    // back as "bold". The size is always given in px, so "12pt Arial" becomes "16px Arial". Names
    // that were quoted are written back in double quotes.
    QStringList parts;
    if (p.style)
        parts << (*p.style == QFont::StyleItalic ? QStringLiteral("italic") : QStringLiteral("oblique"));
    if (p.smallCaps)
        parts << QStringLiteral("small-caps");
    if (p.weight && *p.weight != 400)
        parts << (*p.weight == 700 ? QStringLiteral("bold") : QString::number(*p.weight));
    if (p.stretch && *p.stretch != 100) {
        // The stretch keyword is found again by feeding each keyword through parsePrefixToken and
        // comparing the stretch it gives.
        for (const char* s : {"ultra-condensed", "extra-condensed", "condensed", "semi-condensed",
                              "semi-expanded", "expanded", "extra-expanded", "ultra-expanded"}) {
            Parsed probe;
            if (parsePrefixToken(QLatin1String(s), probe) && probe.stretch == p.stretch)
                parts << QLatin1String(s);
        }
    }
    parts << formatNumber(p.size) + QStringLiteral("px");
    QStringList fams;
    for (int i = 0; i < names.size(); ++i)
        fams << (quoted[i] ? QLatin1Char('"') + names[i] + QLatin1Char('"') : names[i]);
    f.css = parts.join(QLatin1Char(' ')) + QLatin1Char(' ') + fams.join(QStringLiteral(", "));
    return f;
}

// The context's initial font is parsed once, on first use, and that same object is returned on
// every call.
const CanvasFont& defaultCanvasFont()
{
    static const CanvasFont font = *parseCanvasFont(QStringLiteral("10px sans-serif"));
    return font;
}

} // namespace vl
