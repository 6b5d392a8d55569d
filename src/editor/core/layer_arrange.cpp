// Blend mode and opacity of the selection, align, distribute and
// distribute-and-align.
#include "editor/core/layer_arrange.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer_ops.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// The outer margin of the distribute layouts and the space between grid cells, in document pixels.
constexpr double kMargin = 10; // p: space kept around the arranged layers

// Group layers are skipped. The pointers point into state.layers and stay valid only while that
// vector is not resized; nothing in this file adds or removes layers.
std::vector<Layer*> selectedNonGroups(EditorState& state)
{
    std::vector<Layer*> out;
    for (int idx : selectedLayers(state)) {
        Layer& layer = state.layers[size_t(idx)];
        if (!layer.isGroup)
            out.push_back(&layer);
    }
    return out;
}

// A non-finite or non-positive scale counts as 100%; a scale of 50 gives 0.5.
double scaleFactor(const Layer& layer)
{
    const double s = layer.fx.scale;
    return std::isfinite(s) && s > 0 ? s / 100 : 1;
}

// Moves a layer so that its visual bounds start at `left` / `top`; the stored
// position is whole pixels.
void setVisualLeft(Layer& layer, double left)
{
    // Scale acts about the surface centre, so the stored x is the visual left minus half the
    // shrink. For example, width 200 at 50% gives vw 100; a visual left of 30 gives x = 30 - 50 =
    // -20.
    const double vw = layer.width() * scaleFactor(layer);
    layer.x = std::round(left - (layer.width() - vw) / 2);
}

void setVisualTop(Layer& layer, double top)
{
    const double vh = layer.height() * scaleFactor(layer);
    layer.y = std::round(top - (layer.height() - vh) / 2);
}

// The result is rounded to a whole percent and is never below 1%.
void scaleBy(Layer& layer, double factor)
{
    layer.fx.scale = std::max(1.0, std::round(layer.fx.scale * factor));
}

// Used by the distribute paths, which change fx.scale as well as position, so the effects panel is
// notified too.
void finishArrangement(EditorState& state, const QString& label)
{
    composite(state);
    state.notify().layersChanged();
    state.notify().layerEffectsChanged();
    pushHistory(state, label);
}

} // namespace

void setLayerBlend(EditorState& state, const QString& value)
{
    // The new value is written to every selected layer. When none differed, nothing is composited
    // or recorded.
    bool changed = false;
    for (int idx : selectedLayers(state)) {
        changed |= state.layers[size_t(idx)].blendMode != value;
        state.layers[size_t(idx)].blendMode = value;
    }
    if (!changed)
        return;
    composite(state);
    pushGestureStep(state, QStringLiteral("Blend Mode"));
}

void setLayerOpacity(EditorState& state, int percent)
{
    // For example, 150 becomes 1.0 and -5 becomes 0.
    const double opacity = std::clamp(percent, 0, 100) / 100.0;
    bool changed = false;
    for (int idx : selectedLayers(state)) {
        changed |= state.layers[size_t(idx)].opacity != opacity;
        state.layers[size_t(idx)].opacity = opacity;
    }
    if (!changed)
        return;
    composite(state);
    pushGestureStep(state, QStringLiteral("Opacity"));
}

void setLayerOpacity(EditorState& state, const QString& text)
{
    // Read like a leading integer: optional sign, then digits.
    const QString t = text.trimmed();
    // At most 9 digits are read, so toInt cannot overflow. For example, "  75%" gives 75, "-20"
    // gives -20 (clamped to 0), "1234567890" gives 123456789 (clamped to 100), and "abc" does
    // nothing.
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    const int digitsFrom = i;
    while (i < t.size() && t[i].isDigit() && i - digitsFrom < 9)
        ++i;
    if (i == digitsFrom)
        return;
    bool ok = false;
    const int value = t.left(i).toInt(&ok);
    if (ok)
        setLayerOpacity(state, value);
}

QRectF visualBounds(const Layer& layer)
{
    const double sc = scaleFactor(layer);
    const double w = layer.width(), h = layer.height();
    const double vw = w * sc, vh = h * sc;
    return QRectF(layer.x + (w - vw) / 2, layer.y + (h - vh) / 2, vw, vh);
}

void alignLayers(EditorState& state, const QString& mode)
{
    static const QStringList modes{"left", "centerH", "right", "top", "centerV", "bottom"};
    if (!modes.contains(mode))
        return;
    const std::vector<Layer*> layers = selectedNonGroups(state);
    if (layers.empty()) {
        state.toast(QStringLiteral("Select at least one layer"));
        return;
    }
    // A single layer aligns to the document. Several layers align to the union of their visual
    // bounds; the front layer being united twice is harmless.
    QRectF box(0, 0, state.docW, state.docH);
    if (layers.size() > 1) {
        box = visualBounds(*layers.front());
        for (const Layer* layer : layers)
            box = box.united(visualBounds(*layer));
    }
    // Each width or height is read before that layer moves. Stored positions are rounded, so
    // results can be half a pixel off the exact target.
    for (Layer* layer : layers) {
        const QRectF b = visualBounds(*layer);
        if (mode == u"left")
            setVisualLeft(*layer, box.left());
        else if (mode == u"right")
            setVisualLeft(*layer, box.right() - b.width());
        else if (mode == u"centerH")
            setVisualLeft(*layer, box.center().x() - b.width() / 2);
        else if (mode == u"top")
            setVisualTop(*layer, box.top());
        else if (mode == u"bottom")
            setVisualTop(*layer, box.bottom() - b.height());
        else
            setVisualTop(*layer, box.center().y() - b.height() / 2);
    }
    composite(state);
    pushHistory(state, QStringLiteral("Align ") + mode);
    state.toast(QStringLiteral("Aligned: ") + mode);
}

void distributeLayers(EditorState& state, const QString& mode)
{
    if (mode != u"h" && mode != u"v" && mode != u"grid")
        return;
    const std::vector<Layer*> layers = selectedNonGroups(state);
    if (layers.size() < 2) {
        state.toast(QStringLiteral("Select 2+ layers to distribute"));
        return;
    }
    state.distributeMode = mode;
    state.notify().distributeModeChanged();

    const int n = int(layers.size());
    // m is floor(sqrt(3n)) kept within 2..n. For n = 5, sqrt(15) is 3.87, so m = 3; in "h" mode
    // that gives 3 columns and 2 rows.
    const int m = std::min(n, std::max(2, int(std::floor(std::sqrt(3.0 * n)))));
    int columns = 0, rows = 0;
    // In grid mode, n = 5 gives ceil(sqrt(5)) = 3 columns and 2 rows.
    if (mode == u"grid") {
        columns = int(std::ceil(std::sqrt(double(n))));
        rows = (n + columns - 1) / columns;
    } else if (mode == u"h") {
        columns = m;
        rows = (n + m - 1) / m;
    } else {
        rows = m;
        columns = (n + m - 1) / m;
    }
    // For example, docW 1000 with 3 columns gives (1000 - 40) / 3 = 320 per cell.
    const double cellW = (state.docW - kMargin * (columns + 1)) / columns;
    const double cellH = (state.docH - kMargin * (rows + 1)) / rows;

    for (int k = 0; k < n; ++k) {
        Layer& layer = *layers[size_t(k)];
        int column = k % columns, row = k / columns;
        // Mode "v" fills each column top to bottom before moving to the next, instead of filling
        // rows.
        if (mode == u"v") {
            row = k % m;
            column = k / m;
        }
        // The scale is capped at 1, so layers only shrink. It replaces fx.scale rather than
        // multiplying it. The surface is centred on the cell, and since scale acts about the
        // centre, the visual centre lands there too.
        const double sc = std::min({cellW / layer.width(), cellH / layer.height(), 1.0});
        layer.fx.scale = std::round(sc * 100);
        const double cx = kMargin + column * (cellW + kMargin) + cellW / 2;
        const double cy = kMargin + row * (cellH + kMargin) + cellH / 2;
        layer.x = std::round(cx - layer.width() / 2.0);
        layer.y = std::round(cy - layer.height() / 2.0);
    }
    finishArrangement(state, QStringLiteral("Distribute ") + mode);
    const QString shape = mode == u"grid" ? QStringLiteral("grid") : mode == u"h" ? QStringLiteral("row")
                                                                                 : QStringLiteral("column");
    state.toast(QStringLiteral("Arranged %1 layers in %2").arg(n).arg(shape));
}

void distributeAlignAdvanced(EditorState& state, const DistributeAlignOptions& options)
{
    std::vector<Layer*> layers = selectedNonGroups(state);
    if (layers.size() < 3) {
        state.toast(QStringLiteral("Select 3+ layers for Distribute & Align"));
        return;
    }
    // Any axis other than "v" is treated as horizontal.
    const bool horizontal = options.axis != u"v";
    const int n = int(layers.size());
    // Along the axis: start and length; across it: start and length.
    auto along = [&](const Layer* l) {
        const QRectF b = visualBounds(*l);
        return horizontal ? std::pair(b.left(), b.width()) : std::pair(b.top(), b.height());
    };
    auto across = [&](const Layer* l) {
        const QRectF b = visualBounds(*l);
        return horizontal ? std::pair(b.top(), b.height()) : std::pair(b.left(), b.width());
    };
    auto setAlong = [&](Layer* l, double start) {
        horizontal ? setVisualLeft(*l, start) : setVisualTop(*l, start);
    };
    auto setAcross = [&](Layer* l, double start) {
        horizontal ? setVisualTop(*l, start) : setVisualLeft(*l, start);
    };
    auto sumAlong = [&] {
        double sum = 0;
        for (const Layer* l : layers)
            sum += along(l).second;
        return sum;
    };

    // The stable sort keeps selection order for layers that start at the same place.
    std::stable_sort(layers.begin(), layers.end(),
                     [&](const Layer* a, const Layer* b) { return along(a).first < along(b).first; });

    // a is the usable length along the axis and c the usable length across it, both without the
    // two margins.
    const double a = (horizontal ? state.docW : state.docH) - 2 * kMargin;
    const double c = (horizontal ? state.docH : state.docW) - 2 * kMargin;
    // For example, a = 980 gives round(4.9) = 5; the gap is never below 2.
    const double gap = std::max(2.0, std::round(a * 0.005));

    double sum = sumAlong();
    // Shrinks everything when the lengths plus gaps overflow a, never by a factor below 0.05.
    // scaleBy rounds, so the sum is measured again afterwards.
    if (sum + gap * (n - 1) > a && sum > 0) {
        const double f = std::max(0.05, (a - gap * (n - 1)) / sum);
        for (Layer* l : layers)
            scaleBy(*l, f);
        sum = sumAlong();
    }
    double largestCross = 0;
    for (const Layer* l : layers)
        largestCross = std::max(largestCross, across(l).second);
    // Every layer is shrunk by the same factor, so the tallest (or widest) one across the axis
    // fits within c.
    if (largestCross > c) {
        for (Layer* l : layers)
            scaleBy(*l, c / largestCross);
        sum = sumAlong();
    }

    if (options.spacing == u"edges") {
        // Starts are equally spaced so that the last layer ends at kMargin + a. A negative step is
        // clamped to 0, which stacks all layers at the margin.
        const double step = (a - along(layers.back()).second) / std::max(1, n - 1);
        for (int i = 0; i < n; ++i)
            setAlong(layers[size_t(i)], kMargin + std::max(0.0, step) * i);
    } else {
        // Equal spaces between layers; n is at least 3, so n - 1 is never zero, and an overflow is
        // clamped to no space.
        const double space = std::max(0.0, (a - sum) / (n - 1));
        double pos = kMargin;
        for (Layer* l : layers) {
            const double length = along(l).second;
            setAlong(l, pos);
            pos += length + space;
        }
    }

    // Alignment across the axis uses the span of all layers after spacing: "end" aligns to its far
    // side, "center" to its middle, and any other value to its start.
    if (options.cross != u"none") {
        double lo = across(layers.front()).first, hi = lo;
        for (const Layer* l : layers) {
            const auto [start, length] = across(l);
            lo = std::min(lo, start);
            hi = std::max(hi, start + length);
        }
        for (Layer* l : layers) {
            const double length = across(l).second;
            if (options.cross == u"end")
                setAcross(l, hi - length);
            else if (options.cross == u"center")
                setAcross(l, (lo + hi) / 2 - length / 2);
            else
                setAcross(l, lo);
        }
    }

    finishArrangement(state, QStringLiteral("Distribute+Align"));
    QString message = QStringLiteral("%1 layers: %2, %3")
                          .arg(n)
                          .arg(horizontal ? QStringLiteral("horizontally") : QStringLiteral("vertically"))
                          .arg(options.spacing == u"edges" ? QStringLiteral("equal edges") : QStringLiteral("equal gaps"));
    if (options.cross != u"none")
        message += QStringLiteral(", aligned ") + options.cross;
    state.toast(message);
}

} // namespace vl
