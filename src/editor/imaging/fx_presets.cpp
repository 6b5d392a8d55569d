// FX presets: their steps, arithmetic and the curated lists.
#include "editor/imaging/fx_presets.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/imaging/kernels/hsl.h"
#include "editor/imaging/kernels/rgb_pass.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

using T = FxStep::Type;

// Shorthand builders for the preset table: bc leaves p3 at 0, and gray and sepia take no
// parameters at all.
FxStep bc(double b, double c) { return {T::BrightnessContrast, b, c, 0}; }
FxStep hs(double h, double s, double l) { return {T::HueSatLight, h, s, l}; }
FxStep cb(double r, double g, double b) { return {T::ColorBalance, r, g, b}; }
FxStep gray() { return {T::Gray, 0, 0, 0}; }
FxStep sepia() { return {T::Sepia, 0, 0, 0}; }

// One step at k = intensity / 100, on one pixel.
struct StepPixel {
    FxStep step;
    // Intensity is clamped before scaling, so 150 gives k = 1 and -5 gives k = 0; every parameter
    // below is multiplied by k.
    double k;
    // Derived once per run.
    double factor = 1, offset = 0;

    StepPixel(const FxStep& s, double intensity)
        : step(s)
        , k(std::clamp(intensity, 0.0, 100.0) / 100)
    {
        // Only brightness/contrast has per-run constants. For bc(8, 18) at intensity 100, factor =
        // 259·273 / (255·241) ≈ 1.1506 and offset = 20.4; a contrast of 0 gives factor exactly 1.
        if (s.type == T::BrightnessContrast) {
            const double b = s.p1 * k, c = s.p2 * k;
            factor = 259 * (c + 255) / (255 * (259 - c));
            offset = 2.55 * b;
        }
    }

    void operator()(uint8_t& r, uint8_t& g, uint8_t& b) const
    {
        switch (step.type) {
        case T::BrightnessContrast:
            // Contrast pivots on 128 and brightness adds afterwards. With the numbers above, a
            // channel of 100 becomes 1.1506·(-28) + 148.4 ≈ 116.2 before store8.
            r = store8(factor * (r - 128) + 128 + offset);
            g = store8(factor * (g - 128) + 128 + offset);
            b = store8(factor * (b - 128) + 128 + offset);
            return;
        case T::HueSatLight: {
            Hsl hsl = rgbToHsl(r, g, b);
            // The hue shift in degrees becomes a fraction of a turn. The +1 and fmod wrap it, e.g.
            // h = 0.9 with p1 = 72 at k = 1 gives fmod(2.1, 1) = 0.1. The check below catches
            // results that fmod leaves negative.
            hsl.h = std::fmod(hsl.h + step.p1 * k / 360 + 1, 1.0);
            if (hsl.h < 0)
                hsl.h += 1;
            // Saturation and lightness shift additively by percentage points and are clamped to
            // 0..1, not scaled.
            hsl.s = std::clamp(hsl.s + step.p2 * k / 100, 0.0, 1.0);
            hsl.l = std::clamp(hsl.l + step.p3 * k / 100, 0.0, 1.0);
            const auto out = hslToRgbUnrounded(hsl.h, hsl.s, hsl.l);
            r = store8(out[0]);
            g = store8(out[1]);
            b = store8(out[2]);
            return;
        }
        case T::ColorBalance:
            // A shift of 100 at full intensity moves a channel by 128. Warm's red 20 adds 25.6.
            r = store8(r + step.p1 * k * 1.28);
            g = store8(g + step.p2 * k * 1.28);
            b = store8(b + step.p3 * k * 1.28);
            return;
        case T::Gray: {
            // The luma is computed from the untouched channels before any reference is written.
            // The pixel is then mixed toward it by k, so k = 0 keeps the colour and k = 1 gives
            // full gray.
            const double l = 0.299 * r + 0.587 * g + 0.114 * b;
            r = store8(r * (1 - k) + l * k);
            g = store8(g * (1 - k) + l * k);
            b = store8(b * (1 - k) + l * k);
            return;
        }
        case T::Sepia: {
            // All three sums read the original channels, so they must be computed before r is
            // overwritten. They can exceed 255: white's red sum is about 344.5 before store8.
            const double sr = 0.393 * r + 0.769 * g + 0.189 * b;
            const double sg = 0.349 * r + 0.686 * g + 0.168 * b;
            const double sb = 0.272 * r + 0.534 * g + 0.131 * b;
            r = store8(r * (1 - k) + sr * k);
            g = store8(g * (1 - k) + sg * k);
            b = store8(b * (1 - k) + sb * k);
            return;
        }
        }
    }
};

} // namespace

const std::vector<FxPreset>& fxPresets()
{
    // Built once on first use. Steps run in the listed order, so B&W and Noir desaturate first and
    // then add contrast.
    static const std::vector<FxPreset> presets = {
        {QStringLiteral("vivid"), QStringLiteral("Vivid"), {bc(8, 18), hs(0, 25, 0)}},
        {QStringLiteral("moody"), QStringLiteral("Moody"), {bc(-5, 25), hs(0, -15, -5)}},
        {QStringLiteral("warm"), QStringLiteral("Warm"), {bc(3, 8), cb(20, 5, -25)}},
        {QStringLiteral("cool"), QStringLiteral("Cool"), {bc(2, 10), cb(-20, 0, 25)}},
        {QStringLiteral("fade"), QStringLiteral("Fade"), {bc(12, -20), hs(0, -20, 0)}},
        {QStringLiteral("bw"), QStringLiteral("B&W"), {gray(), bc(0, 15)}},
        {QStringLiteral("vintage"), QStringLiteral("Vintage"), {sepia(), bc(5, -10)}},
        {QStringLiteral("pop"), QStringLiteral("Pop"), {bc(5, 20), hs(0, 40, 0)}},
        {QStringLiteral("dramatic"), QStringLiteral("Dramatic"), {bc(-10, 35), hs(0, -10, 0)}},
        {QStringLiteral("noir"), QStringLiteral("Noir"), {gray(), bc(-8, 40)}},
    };
    return presets;
}

// Linear search by id. The pointer refers into the static table, so it stays valid, and an unknown
// id gives null.
const FxPreset* findFxPreset(const QString& id)
{
    for (const FxPreset& p : fxPresets())
        if (p.id == id)
            return &p;
    return nullptr;
}

QStringList fxPresetIds()
{
    QStringList ids;
    for (const FxPreset& p : fxPresets())
        ids << p.id;
    return ids;
}

void applyFxStep(PixelBlock& block, const FxStep& step, double intensity)
{
    mapRgbBlock(block, StepPixel(step, intensity));
}

void applyFxPreset(PixelBlock& block, const FxPreset& preset, double intensity)
{
    // The steps are built once per run, so the brightness/contrast constants are not recomputed
    // for every pixel.
    std::vector<StepPixel> steps;
    for (const FxStep& s : preset.steps)
        steps.emplace_back(s, intensity);
    // Every step works on single pixels, so running them all per pixel is
    // the same as running them one after another over the block.
    mapRgbBlock(block, [&](uint8_t& r, uint8_t& g, uint8_t& b) {
        for (const StepPixel& s : steps)
            s(r, g, b);
    });
}

std::optional<QRect> fxPresetRegion(const EditorState& state)
{
    const Layer* layer = state.activeLayer();
    if (!layer)
        return std::nullopt;
    QRect r(0, 0, layer->width(), layer->height());
    if (state.selection) {
        const Selection& s = *state.selection;
        // Each of x, y, w and h is floored on its own: x = 2.7, w = 3.6 gives x 2, width 3. A
        // selection at x = -4.5, w = 10 becomes x -5, width 10, then clips to x 0, width 5.
        r = QRect(int(std::floor(s.x)), int(std::floor(s.y)), int(std::floor(s.w)), int(std::floor(s.h)));
        r = r.intersected(QRect(0, 0, layer->width(), layer->height()));
    }
    // A selection lying wholly outside the surface clips to empty and yields nothing.
    if (r.isEmpty())
        return std::nullopt;
    return r;
}

bool applyFxPresetNow(EditorState& state, const QString& id, double intensity)
{
    const FxPreset* preset = findFxPreset(id);
    // An unknown id returns false without a toast, unlike the two refusals below.
    if (!preset)
        return false;
    Layer* layer = state.activeLayer();
    if (!layer) {
        state.toast(QStringLiteral("No active layer"));
        return false;
    }
    const std::optional<QRect> region = fxPresetRegion(state);
    if (!region) {
        state.toast(QStringLiteral("Nothing to apply to"));
        return false;
    }
    // The region is copied out, changed and written back at its own origin, so pixels outside it
    // are never touched.
    PixelBlock block = readPixels(layer->canvas, region->x(), region->y(), region->width(), region->height());
    applyFxPreset(block, *preset, intensity);
    writePixels(layer->canvas, block, region->x(), region->y());
    composite(state);
    pushHistory(state, QStringLiteral("Preset: ") + preset->name);
    state.toast(QStringLiteral("Applied: ") + preset->name);
    return true;
}

namespace {

// Dialog entries open the filter dialog through showFilter with the id as the only argument. Ids
// are Latin-1, while names and icons go through UTF-8 because the icons are non-ASCII symbols.
FxListItem dialog(const char* id, const char* name, const char* icon)
{
    return {QString::fromLatin1(id), QString::fromUtf8(name), QString::fromUtf8(icon), QStringLiteral("showFilter"),
            {{QStringLiteral("id"), QString::fromLatin1(id)}}};
}

// One-shot entries run the filter directly through applyFilter, with the same id argument.
FxListItem oneShot(const char* id, const char* name, const char* icon)
{
    return {QString::fromLatin1(id), QString::fromUtf8(name), QString::fromUtf8(icon), QStringLiteral("applyFilter"),
            {{QStringLiteral("id"), QString::fromLatin1(id)}}};
}

FxListItem command(const char* id, const char* name, const char* icon, const char* commandId)
{
    // Entries that are not filters name their own command and carry no arguments.
    return {QString::fromLatin1(id), QString::fromUtf8(name), QString::fromUtf8(icon), QString::fromLatin1(commandId), {}};
}

} // namespace

const std::vector<FxListItem>& fxAdjustItems()
{
    // Curves and Levels are the only Adjust entries that open their own commands; the rest are
    // filter ids.
    static const std::vector<FxListItem> items = {
        dialog("brightness", "Brightness / Contrast", "◐"), dialog("huesat", "Hue / Saturation", "◑"),
        command("curves", "Curves", "∿", "showCurves"),      command("levels", "Levels", "▤", "showLevels"),
        dialog("colorbalance", "Color Balance", "◉"),        oneShot("invert", "Invert", "◪"),
        oneShot("grayscale", "Grayscale", "◐"),             oneShot("sepia", "Sepia", "◔"),
    };
    return items;
}

const std::vector<FxListItem>& fxEffectsItems()
{
    // Every Effects entry is a filter: the dialog ones first, then the one-shot ones.
    static const std::vector<FxListItem> items = {
        dialog("blur", "Gaussian Blur", "✺"),   dialog("sharpen", "Sharpen", "✦"),
        dialog("noise", "Add Noise", "⁂"),      dialog("motionblur", "Motion Blur", "⇢"),
        dialog("radialblur", "Radial Blur", "◎"), dialog("vignette", "Vignette", "◯"),
        oneShot("posterize", "Posterize", "▦"), oneShot("threshold", "Threshold", "◐"),
        oneShot("emboss", "Emboss", "⬢"),       oneShot("edge", "Find Edges", "⟁"),
        oneShot("pixelate", "Pixelate", "▦"),
    };
    return items;
}

} // namespace vl
