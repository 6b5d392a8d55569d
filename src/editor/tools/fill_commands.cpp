// Fill, pattern fill and the registry commands of the fill and selection tools.
#include "editor/tools/fill_commands.h"

#include "editor/core/color_hex.h"
#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/platform.h"
#include "editor/imaging/kernels/parallel_rows.h"
#include "editor/selection/selection.h"
#include "editor/selection/selection_tools.h"
#include "editor/tools/fill_target.h"
#include "editor/tools/fill_tools.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vl {

namespace {

// Every pixel moves towards `paint` by its coverage: paint where fully
// covered, untouched where not covered, blended (premultiplied, rounded) in
// between.
void fillThroughCoverage(QImage& surface, uint32_t paint, const QImage& coverage)
{
    // Only the overlap of surface and coverage is visited, so a coverage mask smaller than the
    // layer leaves the rest of the layer untouched instead of reading past the mask's rows.
    const int w = std::min(surface.width(), coverage.width());
    const int h = std::min(surface.height(), coverage.height());
    // The non-const bits() is fetched once, before any task runs, so a copy-on-write detach cannot
    // happen while several tasks write rows.
    uchar* bits = surface.bits();
    const qsizetype stride = surface.bytesPerLine();
    // Each task gets a disjoint range of rows [y0, y1), so the tasks write the shared pixel buffer
    // without overlapping.
    parallelRows(h, rowsPerTask(w), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            auto* out = reinterpret_cast<uint32_t*>(bits + y * stride);
            const uchar* cov = coverage.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const uint32_t a = cov[x];
                // Zero coverage keeps the pixel and full coverage writes the paint directly, so
                // only partly covered pixels pay for the per-channel blend.
                if (a == 0)
                    continue;
                if (a == 255) {
                    out[x] = paint;
                    continue;
                }
                const uint32_t in = out[x];
                uint32_t r = 0;
                // All four bytes, alpha included, are blended the same way; because the paint is
                // opaque, a premultiplied blend of each byte stays a valid premultiplied pixel.
                for (int shift = 0; shift < 32; shift += 8) {
                    const int o = int((in >> shift) & 0xff);
                    const int e = int((paint >> shift) & 0xff);
                    // This is o + (e - o) * a / 255, rounded to nearest. For example, with o = 0,
                    // e = 255 and a = 128, (0 + 32640 + 127) / 255 gives 128. The numerator never
                    // goes negative, so integer division rounds correctly.
                    const int v = (o * 255 + (e - o) * int(a) + 127) / 255;
                    r |= uint32_t(std::clamp(v, 0, 255)) << shift;
                }
                out[x] = r;
            }
        }
    });
}

// parseInt: optional leading blanks and sign, then the digits up to the
// first other character; nothing when no digit comes.
std::optional<long long> leadingInteger(const QString& text)
{
    // trimmed() removes blanks on both sides, so " 12px" and "12px " both start at the digit.
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    // Only one sign is taken. "+-5" then meets '-' where a digit is needed and returns nothing.
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    long long v = 0;
    int digits = 0;
    // isDigit() also accepts digits from other scripts. The ASCII check keeps unicode() - '0'
    // within 0..9.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits)
        v = std::min<long long>(v * 10 + (t[i].unicode() - '0'), 1'000'000'000);
    if (digits == 0)
        return std::nullopt;
    return negative ? -v : v;
}

} // namespace

const QStringList& patternNames()
{
    // This static local is built on first use and shared after that. The list order is both the
    // menu order and the order shown in the prompt.
    static const QStringList names = {QStringLiteral("checkerboard"), QStringLiteral("stripes"),
                                      QStringLiteral("dots"), QStringLiteral("diagonal"), QStringLiteral("grid")};
    return names;
}

QImage makePatternTile(const QString& name, int size)
{
    if (!patternNames().contains(name))
        return {};
    // The size is clamped to 1..kMaxPatternSize and held as a double, so the half and quarter
    // sizes below keep their fractions. A size of 0 draws a 1-pixel tile.
    const double sz = std::clamp(size, 1, kMaxPatternSize);
    // A checkerboard needs two cells a side. Size 20 gives a 40 by 40 tile with grey squares at
    // the top-left and bottom-right and white squares in the other two.
    const int side = name == QLatin1String("checkerboard") ? 2 * int(sz) : int(sz);
    QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
    // Every pattern is drawn as marks over an opaque white ground, so a pattern fill covers the
    // area completely.
    tile.fill(Qt::white);
    Context2D ctx(tile);
    if (name == QLatin1String("checkerboard")) {
        ctx.setFillStyle(QStringLiteral("#ccc"));
        ctx.fillRect(0, 0, sz, sz);
        ctx.fillRect(sz, sz, sz, sz);
    } else if (name == QLatin1String("stripes")) {
        ctx.setFillStyle(QStringLiteral("#333"));
        // Only the top half of each tile is dark. Repeated tiles therefore give horizontal stripes
        // whose period is the tile size.
        ctx.fillRect(0, 0, sz, sz / 2);
    } else if (name == QLatin1String("dots")) {
        ctx.setFillStyle(QStringLiteral("#333"));
        ctx.beginPath();
        // The radius is a quarter of the tile, so each dot is half a tile wide and centred in its
        // tile.
        ctx.arc(sz / 2, sz / 2, sz / 4, 0, 2 * std::numbers::pi);
        ctx.fill();
    } else if (name == QLatin1String("diagonal")) {
        ctx.setStrokeStyle(QStringLiteral("#333"));
        ctx.setLineWidth(2);
        ctx.beginPath();
        // The tile's own diagonal and the two beside it, so that neighbouring
        // tiles join into continuous lines.
        ctx.moveTo(0, sz);
        ctx.lineTo(sz, 0);
        ctx.moveTo(-sz / 2, sz / 2);
        ctx.lineTo(sz / 2, -sz / 2);
        ctx.moveTo(sz / 2, 1.5 * sz);
        ctx.lineTo(1.5 * sz, sz / 2);
        ctx.stroke();
    } else { // grid
        ctx.setStrokeStyle(QStringLiteral("#ccc"));
        ctx.setLineWidth(1);
        // Each tile outlines its own square. Repeated tiles join into a grid with one cell per
        // tile.
        ctx.strokeRect(0, 0, sz, sz);
    }
    return tile;
}

void fillSelection(EditorState& state)
{
    // Menus close before anything else, including the early returns below.
    state.closeMenus();
    Layer* layer = paintTarget(state);
    // paintTarget has already toasted about a locked layer. A null canvas also leaves, with
    // nothing composited or recorded.
    if (!layer || layer->canvas.isNull())
        return;
    // The raw 32-bit reads and writes below assume premultiplied ARGB. Any other format is
    // converted in place first.
    if (layer->canvas.format() != QImage::Format_ARGB32_Premultiplied)
        layer->canvas.convertTo(QImage::Format_ARGB32_Premultiplied);
    const Rgb fg = hexToRgb(state.fgColor);
    // The paint carries alpha 0xff, so its premultiplied and straight forms agree. For example,
    // RGB 255, 128, 0 packs to 0xffff8000.
    const uint32_t paint = 0xff000000u | uint32_t(fg.r) << 16 | uint32_t(fg.g) << 8 | uint32_t(fg.b);
    if (state.selection) {
        // The mask is requested at the canvas size, with the layer's position negated as the
        // offset.
        const QImage& coverage = selectionCoverage(state, layer->canvas.size(), QPointF(-layer->x, -layer->y));
        fillThroughCoverage(layer->canvas, paint, coverage);
    } else {
        // The document's extent in the layer's own pixels, from its corner.
        const QRect area = QRect(0, 0, state.docW, state.docH).intersected(layer->canvas.rect());
        uchar* bits = layer->canvas.bits();
        const qsizetype stride = layer->canvas.bytesPerLine();
        // QRect's bottom() and right() are inclusive, hence <= and + 1. An empty intersection
        // makes bottom() less than top(), and the loop never runs.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
            std::fill(row + area.left(), row + area.right() + 1, paint);
        }
    }
    // The layer is recomposited before the "Fill" entry is pushed onto history.
    composite(state);
    pushHistory(state, QStringLiteral("Fill"));
}

std::optional<PatternRequest> parsePatternAnswer(const QString& answer)
{
    // A blank or whitespace-only answer yields nothing, and the caller then does nothing.
    if (answer.trimmed().isEmpty())
        return std::nullopt;
    PatternRequest r;
    const qsizetype comma = answer.indexOf(QLatin1Char(','));
    // Without a comma, the whole answer is the name. For example, " Dots , 12px" gives the name
    // "dots", and the text after the comma gives 12.
    r.name = (comma < 0 ? answer : answer.left(comma)).trimmed().toLower();
    if (comma >= 0) {
        const auto n = leadingInteger(answer.mid(comma + 1));
        // Zero, a negative number or no digits keep the default of 20. Larger values are capped,
        // so "grid,5000" gives 1000.
        if (n && *n > 0)
            r.size = int(std::min<long long>(*n, kMaxPatternSize));
    }
    return r;
}

void patternFill(EditorState& state)
{
    state.closeMenus();
    // The prompt needs a platform, and both a platform and an active layer are checked before
    // asking.
    if (!state.platform || !state.activeLayer())
        return;
    const QString message = QStringLiteral("Pattern: ") + patternNames().join(QStringLiteral(", "))
        + QStringLiteral("\nScale (px): enter as pattern,size (e.g. checkerboard,20)");
    // The example answer is prefilled. A dismissed prompt returns nothing and leaves the layer
    // alone.
    const std::optional<QString> answer = state.platform->prompt(message, QStringLiteral("checkerboard,20"));
    if (!answer)
        return;
    // An unknown name passes through this point and is reported by patternFillWith.
    if (const auto request = parsePatternAnswer(*answer))
        patternFillWith(state, *request);
}

void patternFillWith(EditorState& state, const PatternRequest& request)
{
    if (!patternNames().contains(request.name)) {
        state.toast(QStringLiteral("Unknown pattern: ") + request.name);
        return;
    }
    Layer* layer = paintTarget(state);
    if (!layer || layer->canvas.isNull())
        return;
    // request.size is clamped again inside makePatternTile, so a hand-built request outside
    // 1..kMaxPatternSize still gets a valid tile.
    const QImage tile = makePatternTile(request.name, request.size);
    // The selection's box read as layer pixels; the tiles start at the layer's origin.
    const QRectF area = state.selection ? state.selection->bounds()
                                        : QRectF(0, 0, layer->canvas.width(), layer->canvas.height());
    {
        Context2D ctx(layer->canvas);
        // "repeat" tiles the pattern in both directions from the canvas origin, whatever the fill
        // rectangle's position.
        ctx.setFillStyle(Context2D::createPattern(tile, QStringLiteral("repeat")));
        ctx.fillRect(area.x(), area.y(), area.width(), area.height());
    }
    composite(state);
    pushHistory(state, QStringLiteral("Pattern Fill: ") + request.name);
    state.toast(QStringLiteral("Filled with ") + request.name + QStringLiteral(" pattern"));
}

// --- registry ----------------------------------------------------------------------------

namespace {

// Every command built by layerCommand is disabled while the layer stack is empty.
bool hasLayer(const EditorState& s) { return !s.layers.empty(); }

// A document coordinate.
CommandParam realParam(const char* name) { return numberParam(name, CommandParam::Type::Real, -1e6, 1e6); }

double num(const CommandArgs& a, const char* name) { return a.at(QString::fromLatin1(name)).toDouble(); }
QString text(const CommandArgs& a, const char* name) { return a.at(QString::fromLatin1(name)).toString(); }

Command layerCommand(const char* id, const char* label, const char* category, const char* icon,
                     std::function<void(EditorState&, const CommandArgs&)> run, const char* shortcut = "")
{
    Command c = makeCommand(id, label, category, icon, shortcut);
    // layerCommand replaces whatever enabled test makeCommand set.
    c.enabled = hasLayer;
    c.run = std::move(run);
    return c;
}

} // namespace

void registerFillCommands(CommandRegistry& r)
{
    r.add(layerCommand("fillSelection", "Fill…", "Edit", "🪣",
                       [](EditorState& s, const CommandArgs&) { fillSelection(s); }, "Shift+F5"));

    // Without a pattern name it asks; scripts name it.
    Command pattern = layerCommand("patternFill", "Pattern Fill…", "Edit", "▦", [](EditorState& s, const CommandArgs& a) {
        const QString name = text(a, "name");
        // An empty or blank name falls back to the interactive prompt, so running the command from
        // the menu still asks.
        if (name.trimmed().isEmpty()) {
            patternFill(s);
            return;
        }
        s.closeMenus();
        // The arguments are rebuilt as "name,size" and parsed by the same rules as a typed answer.
        // For example, "Stripes" with size 0 becomes "Stripes,0", which gives stripes at 20. int()
        // truncates fractional sizes.
        const auto request = parsePatternAnswer(name + QLatin1Char(',') + QString::number(int(num(a, "size"))));
        if (request)
            patternFillWith(s, *request);
    });
    pattern.params.push_back({QStringLiteral("name"), CommandParam::Type::Text, 0, 0, QString(), {}});
    // The size range starts at 0, which the parser treats as the default of 20.
    pattern.params.push_back(numberParam("size", CommandParam::Type::Int, 0, kMaxPatternSize, 20));
    r.add(pattern);

    Command bucket = layerCommand("bucketFill", "Fill Bucket at Point", "Edit", "🪣",
                                  [](EditorState& s, const CommandArgs& a) { bucketFill(s, num(a, "x"), num(a, "y")); });
    bucket.params = {realParam("x"), realParam("y")};
    r.add(bucket);

    Command gradient = layerCommand("drawGradient", "Draw Gradient", "Edit", "▤", [](EditorState& s, const CommandArgs& a) {
        drawGradient(s, QPointF(num(a, "x0"), num(a, "y0")), QPointF(num(a, "x1"), num(a, "y1")), text(a, "type"),
                     num(a, "opacity") / 100.0);
    });
    gradient.params = {realParam("x0"), realParam("y0"), realParam("x1"), realParam("y1"),
                       choiceParam("type", {QStringLiteral("linear"), QStringLiteral("radial")}, QStringLiteral("linear")),
                       numberParam("opacity", CommandParam::Type::Int, 1, 100, 100)};
    r.add(gradient);

    Command shape = layerCommand("drawShape", "Draw Shape", "Edit", "▭", [](EditorState& s, const CommandArgs& a) {
        ShapeStyle style;
        style.type = text(a, "type");
        // Only the exact text "on" turns the fill on. Any other value draws an unfilled shape.
        style.fill = text(a, "fill") == QLatin1String("on");
        style.stroke = int(num(a, "stroke"));
        drawShape(s, QPointF(num(a, "x0"), num(a, "y0")), QPointF(num(a, "x1"), num(a, "y1")), style);
    });
    shape.params = {realParam("x0"),
                    realParam("y0"),
                    realParam("x1"),
                    realParam("y1"),
                    choiceParam("type", {QStringLiteral("rect"), QStringLiteral("ellipse"), QStringLiteral("line")},
                           QStringLiteral("rect")),
                    choiceParam("fill", {QStringLiteral("on"), QStringLiteral("off")}, QStringLiteral("on")),
                    numberParam("stroke", CommandParam::Type::Int, 0, 50, 0)};
    r.add(shape);

    Command wand = layerCommand("magicWandSelect", "Magic Wand at Point", "Select", "✧", [](EditorState& s, const CommandArgs& a) {
        // Tolerance is an integer from 0 to 255, with a default of 32.
        magicWandSelect(s, num(a, "x"), num(a, "y"), int(num(a, "tolerance")));
    });
    wand.params = {realParam("x"), realParam("y"), numberParam("tolerance", CommandParam::Type::Int, 0, 255, 32)};
    r.add(wand);

    Command quick = layerCommand("quickSelectAt", "Quick Select at Point", "Select", "◌", [](EditorState& s, const CommandArgs& a) {
        // Size runs from 5 to 200 and edge from 1 to 50. mode is either "add" or "sub".
        quickSelectAt(s, num(a, "x"), num(a, "y"), int(num(a, "size")), int(num(a, "edge")), text(a, "mode"));
    });
    quick.params = {realParam("x"), realParam("y"), numberParam("size", CommandParam::Type::Int, 5, 200, 20), numberParam("edge", CommandParam::Type::Int, 1, 50, 10),
                    choiceParam("mode", {QStringLiteral("add"), QStringLiteral("sub")}, QStringLiteral("add"))};
    r.add(quick);
}

} // namespace vl
