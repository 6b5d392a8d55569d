// The filter table, the filter region, the direct run and the dialog's
// session.
#include "editor/imaging/filters.h"

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/layer.h"
#include "editor/core/size_limits.h"
#include "editor/imaging/filter_kernels.h"

#include <QRandomGenerator>
#include <cmath>

namespace vl {

namespace {

// Builds a numeric slider; the unit is empty unless one is given.
FilterControl slider(const char* id, const char* label, const char* param, int min, int max, int def,
                     const char* unit = "")
{
    FilterControl c;
    c.id = QString::fromUtf8(id);
    c.label = QString::fromUtf8(label);
    c.param = QString::fromUtf8(param);
    c.min = min;
    c.max = max;
    c.defaultValue = def;
    c.unit = QString::fromUtf8(unit);
    return c;
}

FilterInfo dialogFilter(const char* id, const char* menu, const char* title, std::vector<FilterControl> controls)
{
    FilterInfo f;
    f.id = QString::fromUtf8(id);
    f.menuLabel = QString::fromUtf8(menu);
    f.title = QString::fromUtf8(title);
    f.dialog = true;
    f.controls = std::move(controls);
    return f;
}

// A filter with no controls. Giving a toast also marks it whole-layer, so it covers the whole
// active layer and shows the toast when done.
FilterInfo oneShot(const char* id, const char* menu, const char* title, const char* toast = nullptr)
{
    FilterInfo f;
    f.id = QString::fromUtf8(id);
    f.menuLabel = QString::fromUtf8(menu);
    f.title = QString::fromUtf8(title);
    f.wholeLayer = toast != nullptr;
    if (toast)
        f.toast = QString::fromUtf8(toast);
    return f;
}

std::vector<FilterInfo> buildTable()
{
    // The checkbox has max 1, and runFilter treats any non-zero value as monochrome.
    FilterControl mono;
    mono.kind = FilterControl::Kind::Check;
    mono.id = QStringLiteral("f-noise-mono");
    mono.label = QStringLiteral("Monochrome");
    mono.param = QStringLiteral("mono");
    mono.max = 1;

    FilterControl target;
    target.kind = FilterControl::Kind::Choice;
    target.id = QStringLiteral("f-sc-target");
    target.label = QStringLiteral("Target");
    target.param = QStringLiteral("target");
    // Labels and values are parallel lists. The first value, reds, becomes the default through
    // defaultValues.
    target.choiceLabels = {QStringLiteral("Reds"), QStringLiteral("Yellows"), QStringLiteral("Greens"),
                           QStringLiteral("Cyans"), QStringLiteral("Blues"), QStringLiteral("Magentas")};
    target.choiceValues = {QStringLiteral("reds"), QStringLiteral("yellows"), QStringLiteral("greens"),
                           QStringLiteral("cyans"), QStringLiteral("blues"), QStringLiteral("magentas")};

    // Starts the channel mixer's green-output group, with a divider before it.
    FilterControl redGreen = slider("f-cm-rg", "Red → Green", "redGreen", -100, 100, 0, "%");
    redGreen.dividerBefore = true;

    // Filter ids here must match the strings runFilter compares, and control ids the names it
    // reads through n(). A control it can't find reads as 0, and an unmatched filter id does
    // nothing.
    return {
        dialogFilter("blur", "Gaussian Blur…", "Gaussian Blur", {slider("f-blur-r", "Radius", "radius", 1, 50, 5, "px")}),
        dialogFilter("brightness", "Brightness / Contrast…", "Brightness / Contrast",
                     {slider("f-bri", "Brightness", "brightness", -100, 100, 0),
                      slider("f-con", "Contrast", "contrast", -100, 100, 0)}),
        dialogFilter("huesat", "Hue / Saturation…", "Hue / Saturation",
                     {slider("f-hue", "Hue", "hue", -180, 180, 0, "°"),
                      slider("f-sat", "Saturation", "saturation", -100, 100, 0),
                      slider("f-light", "Lightness", "lightness", -100, 100, 0)}),
        dialogFilter("sharpen", "Sharpen…", "Sharpen", {slider("f-sharp", "Amount", "amount", 0, 100, 50, "%")}),
        dialogFilter("noise", "Add Noise…", "Add Noise", {slider("f-noise", "Amount", "amount", 1, 100, 25), mono}),
        dialogFilter("motionblur", "Motion Blur…", "Motion Blur",
                     {slider("f-mb-dist", "Distance", "distance", 1, 50, 10, "px"),
                      slider("f-mb-angle", "Angle", "angle", 0, 360, 0, "°")}),
        dialogFilter("radialblur", "Radial Blur…", "Radial Blur", {slider("f-rb-amt", "Amount", "amount", 1, 30, 5)}),
        dialogFilter("vignette", "Vignette…", "Vignette",
                     {slider("f-vig-amt", "Amount", "amount", 0, 100, 50),
                      slider("f-vig-size", "Size", "size", 20, 100, 60, "%")}),
        dialogFilter("colorbalance", "Color Balance…", "Color Balance",
                     {slider("f-cb-r", "Cyan/Red", "cyanRed", -100, 100, 0),
                      slider("f-cb-g", "Mag/Green", "magentaGreen", -100, 100, 0),
                      slider("f-cb-b", "Yel/Blue", "yellowBlue", -100, 100, 0)}),
        dialogFilter("channelmixer", "Channel Mixer…", "Channel Mixer",
                     {slider("f-cm-rr", "Red → Red", "redRed", 0, 200, 100, "%"),
                      slider("f-cm-gr", "Green → Red", "greenRed", -100, 100, 0, "%"),
                      slider("f-cm-br", "Blue → Red", "blueRed", -100, 100, 0, "%"), redGreen,
                      slider("f-cm-gg", "Green → Green", "greenGreen", 0, 200, 100, "%"),
                      slider("f-cm-bg", "Blue → Green", "blueGreen", -100, 100, 0, "%")}),
        dialogFilter("selectivecolor", "Selective Color…", "Selective Color",
                     {target, slider("f-sc-c", "Cyan", "cyan", -100, 100, 0),
                      slider("f-sc-m", "Magenta", "magenta", -100, 100, 0),
                      slider("f-sc-y", "Yellow", "yellow", -100, 100, 0)}),
        oneShot("invert", "Invert", "Invert"),
        oneShot("grayscale", "Grayscale", "Grayscale"),
        oneShot("sepia", "Sepia", "Sepia"),
        oneShot("posterize", "Posterize", "Posterize"),
        oneShot("threshold", "Threshold", "Threshold"),
        oneShot("emboss", "Emboss", "Emboss"),
        oneShot("edge", "Find Edges", "Edge"),
        oneShot("pixelate", "Pixelate", "Pixelate"),
        oneShot("photoFilter", "Photo Filter (Warming)…", "Photo Filter (Warming)", "Warming filter applied"),
        oneShot("photoFilterCool", "Photo Filter (Cooling)…", "Photo Filter (Cooling)", "Cooling filter applied"),
        oneShot("HDRTone", "HDR Toning…", "HDR Toning", "HDR toning applied"),
        oneShot("chromaticAberration", "Fix Chromatic Aberration", "Fix Chromatic Aberration",
                "Chromatic aberration fixed"),
    };
}

// Whole pixels of a real coordinate, truncated toward zero; huge or NaN
// values become 0 or the far limit.
qint64 truncated(double v)
{
    // NaN and infinities become 0.
    if (!std::isfinite(v))
        return 0;
    // Truncation goes toward zero (-3.7 becomes -3), and the clamp to ±1e12 keeps the value inside
    // qint64 before the conversion.
    return qint64(std::clamp(std::trunc(v), -1e12, 1e12));
}

} // namespace

const std::vector<FilterInfo>& filterTable()
{
    // Built once, on first call, so pointers from findFilter stay valid for the rest of the run.
    static const std::vector<FilterInfo> table = buildTable();
    return table;
}

const FilterInfo* findFilter(const QString& id)
{
    // Linear search in table order; the first match wins.
    for (const FilterInfo& f : filterTable())
        if (f.id == id)
            return &f;
    return nullptr;
}

QStringList filterIds(bool dialogOnly)
{
    // With dialogOnly set only dialog filters are listed; otherwise all are, in table order.
    QStringList ids;
    for (const FilterInfo& f : filterTable())
        if (f.dialog || !dialogOnly)
            ids << f.id;
    return ids;
}

int FilterValues::number(const QString& controlId) const
{
    // A control id with no stored number reads as 0.
    const auto it = numbers.find(controlId);
    return it == numbers.end() ? 0 : it->second;
}

FilterValues defaultValues(const FilterInfo& info)
{
    FilterValues v;
    // A Choice control fills the single choice slot with its first value, and the shown table has
    // just one such control. Every other control stores its default under its id.
    for (const FilterControl& c : info.controls) {
        if (c.kind == FilterControl::Kind::Choice)
            v.choice = c.choiceValues.value(0);
        else
            v.numbers[c.id] = c.defaultValue;
    }
    return v;
}

uint64_t randomNoiseSeed()
{
    // The or with 1 makes the seed odd, so it is never 0.
    return QRandomGenerator::global()->generate64() | 1;
}

void runFilter(const QString& id, const FilterValues& v, PixelBlock& b, WorkControl* c)
{
    const auto n = [&v](const char* control) { return v.number(QLatin1String(control)); };
    // Ids with no branch here do nothing, and the block is left unchanged.
    if (id == QLatin1String("blur"))
        filterBlur(b, n("f-blur-r"), c);
    else if (id == QLatin1String("brightness"))
        filterBrightnessContrast(b, n("f-bri"), n("f-con"), c);
    else if (id == QLatin1String("huesat"))
        filterHueSaturation(b, n("f-hue"), n("f-sat"), n("f-light"), c);
    else if (id == QLatin1String("sharpen"))
        filterSharpen(b, n("f-sharp"), c);
    else if (id == QLatin1String("noise"))
        filterNoise(b, n("f-noise"), n("f-noise-mono") != 0, v.seed, c);
    else if (id == QLatin1String("motionblur"))
        filterMotionBlur(b, n("f-mb-dist"), n("f-mb-angle"), c);
    else if (id == QLatin1String("radialblur"))
        filterRadialBlur(b, n("f-rb-amt"), c);
    else if (id == QLatin1String("vignette"))
        filterVignette(b, n("f-vig-amt"), n("f-vig-size"), c);
    else if (id == QLatin1String("colorbalance"))
        filterColorBalance(b, n("f-cb-r"), n("f-cb-g"), n("f-cb-b"), c);
    else if (id == QLatin1String("channelmixer"))
        filterChannelMixer(b, n("f-cm-rr"), n("f-cm-gr"), n("f-cm-br"), n("f-cm-rg"), n("f-cm-gg"), n("f-cm-bg"), c);
    else if (id == QLatin1String("selectivecolor"))
        filterSelectiveColor(b, v.choice, n("f-sc-c"), n("f-sc-m"), n("f-sc-y"), c);
    else if (id == QLatin1String("invert"))
        filterInvert(b, c);
    else if (id == QLatin1String("grayscale"))
        filterGrayscale(b, c);
    else if (id == QLatin1String("sepia"))
        filterSepia(b, c);
    else if (id == QLatin1String("posterize"))
        filterPosterize(b, c);
    else if (id == QLatin1String("threshold"))
        filterThreshold(b, c);
    else if (id == QLatin1String("emboss"))
        filterEmboss(b, c);
    else if (id == QLatin1String("edge"))
        filterFindEdges(b, c);
    else if (id == QLatin1String("pixelate"))
        filterPixelate(b, c);
    else if (id == QLatin1String("photoFilter"))
        filterPhotoWarm(b, c);
    else if (id == QLatin1String("photoFilterCool"))
        filterPhotoCool(b, c);
    else if (id == QLatin1String("HDRTone"))
        filterHdrTone(b, c);
    else if (id == QLatin1String("chromaticAberration"))
        filterChromaticAberration(b, c);
}

std::optional<QRect> filterRegion(const EditorState& state, const FilterInfo& info)
{
    const Layer* layer = state.activeLayer();
    if (!layer)
        return std::nullopt;
    // With no selection the region is the whole document at the origin.
    qint64 x = 0, y = 0, w = state.docW, h = state.docH;
    // Whole-layer filters cover the layer's own size at the origin, whatever the selection.
    if (info.wholeLayer) {
        w = layer->width();
        h = layer->height();
    } else if (state.selection && !state.selection->inverted) {
        // An inverted selection reaches everything outside its shape: its
        // bounding box is the document's.
        const Selection& s = *state.selection;
        // The selection's bounding box, truncated to whole pixels.
        x = truncated(s.x);
        y = truncated(s.y);
        w = truncated(s.w);
        h = truncated(s.h);
    }
    // An empty or oversized region, or a position far outside int range, gives no region, so the
    // values fit the int QRect below.
    if (w <= 0 || h <= 0 || w * h > kMaxDocPixels || std::abs(x) > INT32_MAX / 2 || std::abs(y) > INT32_MAX / 2)
        return std::nullopt;
    return QRect(int(x), int(y), int(w), int(h));
}

namespace {

QString historyLabel(const FilterInfo& info)
{
    // Dialog and whole-layer filters use their title; the others use their id with a capital first
    // letter, so "edge" gives "Edge".
    if (info.dialog || info.wholeLayer)
        return info.title;
    return info.id.left(1).toUpper() + info.id.mid(1);
}

} // namespace

bool applyFilter(EditorState& state, const QString& id, const FilterValues& values)
{
    const FilterInfo* info = findFilter(id);
    if (!info)
        return false;
    const std::optional<QRect> region = filterRegion(state, *info);
    Layer* layer = state.activeLayer();
    // With no region or no active layer nothing runs and nothing is recorded.
    if (!region || !layer)
        return false;
    // Ordinary filters close the menus before the run; whole-layer filters close them only
    // afterwards, together with their toast.
    if (!info->wholeLayer)
        state.closeMenus();
    // runFilter receives each block of the region that runOnRegion hands over, together with that
    // block's WorkControl and the same values.
    runOnRegion(layer->canvas, *region,
                [&](PixelBlock& block, WorkControl& control) { runFilter(id, values, block, &control); });
    // The canvas is recomposited before the history entry is pushed.
    composite(state);
    pushHistory(state, historyLabel(*info));
    if (info->wholeLayer) {
        state.closeMenus();
        state.toast(info->toast);
    }
    return true;
}

bool applyFilter(EditorState& state, const QString& id)
{
    const FilterInfo* info = findFilter(id);
    if (!info)
        return false;
    // Every control's default plus a fresh random seed, so the noise differs on each run.
    FilterValues values = defaultValues(*info);
    values.seed = randomNoiseSeed();
    return applyFilter(state, id, values);
}

// --- the dialog's session ----------------------------------------------------------------

FilterSession::FilterSession(EditorState& state, const FilterInfo& info, const QRect& region)
    : m_state(state)
    , m_info(&info)
    , m_values(defaultValues(info))
    , m_preview(state, region)
{
}

FilterSession::~FilterSession()
{
    // A session dropped without Apply or Cancel cancels.
    if (!m_finished)
        cancel();
}

std::unique_ptr<FilterSession> FilterSession::open(EditorState& state, const QString& id)
{
    // Menus close even when no session opens.
    state.closeMenus();
    const FilterInfo* info = findFilter(id);
    // Only dialog filters open a session; any other id returns null.
    if (!info || !info->dialog)
        return nullptr;
    const std::optional<QRect> region = filterRegion(state, *info);
    if (!region)
        return nullptr;
    return std::unique_ptr<FilterSession>(new FilterSession(state, *info, *region));
}

void FilterSession::setNumber(const QString& controlId, int value)
{
    // Each change stores the value and requests a new preview at once.
    m_values.numbers[controlId] = value;
    update();
}

void FilterSession::setChoice(const QString& value)
{
    m_values.choice = value;
    update();
}

void FilterSession::update()
{
    if (m_finished)
        return;
    // Each update gets a fresh seed, so every preview rolls new noise.
    m_values.seed = randomNoiseSeed();
    // The lambda captures copies of the id and values, so later edits to m_values don't reach a
    // preview that was already requested.
    m_preview.request([id = m_info->id, values = m_values](PixelBlock& block, WorkControl& control) {
        runFilter(id, values, block, &control);
    });
}

void FilterSession::apply()
{
    if (m_finished)
        return;
    // Waits for pending preview work, so the last preview is the one kept.
    m_preview.waitSettled();
    // Set only after the wait. From here on update, cancel, a second apply and the destructor all
    // do nothing.
    m_finished = true;
    const bool changed = m_preview.changed();
    composite(m_state);
    // A history entry is pushed only when the preview reports a change.
    if (changed)
        pushHistory(m_state, m_info->title);
}

void FilterSession::cancel()
{
    if (m_finished)
        return;
    // Set before restore, so a later apply, update or the destructor does nothing.
    m_finished = true;
    m_preview.restore();
}

} // namespace vl
