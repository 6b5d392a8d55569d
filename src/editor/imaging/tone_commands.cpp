// Registry commands of the tone and colour adjustments.
#include "editor/imaging/tone_commands.h"

#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/imaging/fx_presets.h"
#include "editor/imaging/look_library.h"
#include "editor/imaging/looks.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace vl {

// Works on the document rectangle of the layer's surface only. The three tables are the master
// curve followed by each channel's own curve. The compositing and the single history step happen
// only after the pixels have changed.
bool applyCurvesNow(EditorState& state, const CurvesSettings& curves)
{
    Layer* layer = state.activeLayer();
    if (!layer)
        return false;
    applyTables(layer->canvas, documentRegion(state), curvesTables(curves));
    composite(state);
    pushHistory(state, QStringLiteral("Curves"));
    return true;
}

// Levels builds one table and hands it to all three channels, so red, green and blue get the same
// remapping.
bool applyLevelsNow(EditorState& state, const LevelsSettings& levels)
{
    Layer* layer = state.activeLayer();
    if (!layer)
        return false;
    const ChannelTable t = levelsTable(levels);
    applyTables(layer->canvas, documentRegion(state), {t, t, t});
    composite(state);
    pushHistory(state, QStringLiteral("Levels"));
    return true;
}

// Unlike curves and levels, this maps the layer's whole surface rather than the document
// rectangle, and it confirms with a toast.
bool applyGradientMapNow(EditorState& state, const GradientMapSettings& settings)
{
    Layer* layer = state.activeLayer();
    if (!layer)
        return false;
    applyGradientMap(layer->canvas, settings);
    composite(state);
    pushHistory(state, QStringLiteral("Gradient Map"));
    state.toast(QStringLiteral("Gradient map applied"));
    return true;
}

// This is the only direct run that says why it failed for a missing layer or an unknown look. The
// third failure, a look with no lattice, returns false silently and records nothing.
bool applyLookNow(EditorState& state, LookLibrary& library, const QString& look, double intensity)
{
    Layer* layer = state.activeLayer();
    if (!layer) {
        state.toast(QStringLiteral("Select a layer first"));
        return false;
    }
    const std::optional<QString> id = library.findByName(look);
    if (!id) {
        state.toast(QStringLiteral("Unknown look: ") + look);
        return false;
    }
    const Lattice* lattice = library.lattice(*id);
    // A name that resolves to an id without a lattice returns here, before any composite or
    // history step.
    if (!lattice)
        return false; // "Original": nothing to apply
    // The intensity arrives as 0..100 and the lattice takes a fraction, so 50 becomes 0.5. The
    // region is the layer's full rectangle, not the document rectangle.
    applyLattice(layer->canvas, layer->canvas.rect(), *lattice, intensity / 100);
    composite(state);
    // The step's label falls back to "LUT: Custom" when the library has no name for the id.
    pushHistory(state, QStringLiteral("LUT: ") + library.nameOf(*id).value_or(QStringLiteral("Custom")));
    return true;
}

bool importLookFile(EditorState& state, LookLibrary& library, const QString& path, qint64 nowMs)
{
    QFile file(path);
    // A look file is text of at most a few megabytes (65^3 lines); anything
    // far larger is not one.
    constexpr qint64 kMaxCubeBytes = 64LL << 20;
    // There are two distinct failures. When the open fails, the toast carries the system's error
    // text. When the open succeeds but the size is over 64 MiB, the file is still open, so
    // `isOpen()` selects "Invalid .cube file" instead.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCubeBytes) {
        state.toast(QStringLiteral("Failed: ") + (file.isOpen() ? QStringLiteral("Invalid .cube file") : file.errorString()));
        return false;
    }
    QString error, storeError;
    // A `nowMs` of 0 means the current wall-clock time is used as the import time.
    const auto look = library.importCube(QFileInfo(path).fileName(), QString::fromUtf8(file.readAll()),
                                         nowMs ? nowMs : QDateTime::currentMSecsSinceEpoch(), &error, &storeError);
    if (!look) {
        state.toast(QStringLiteral("Failed: ") + error);
        return false;
    }
    // A non-empty `storeError` means the look was parsed and is in the library but could not be
    // stored. The toast then reads "Failed: …" while the function still returns true.
    state.toast(storeError.isEmpty() ? QStringLiteral("Imported: ") + look->name : QStringLiteral("Failed: ") + storeError);
    return true;
}

namespace {

// This enables tone commands whenever any layer exists. Each direct run still checks for an active
// layer itself.
bool hasLayer(const EditorState& s)
{
    return !s.layers.empty();
}

// The category defaults to "Filter", and only Auto Enhance passes "Quick".
Command toneCommand(const char* id, const char* label, const char* icon,
                    std::function<void(EditorState&, const CommandArgs&)> run, const char* category = "Filter")
{
    Command c = makeCommand(id, label, category, icon);
    c.enabled = hasLayer;
    c.run = std::move(run);
    return c;
}

// An absent argument yields an empty `QString`.
QString text(const CommandArgs& args, const char* name)
{
    const auto it = args.find(QString::fromLatin1(name));
    return it == args.end() ? QString() : it->second.toString();
}

// An absent argument reads as 0, so a levels run without arguments gets 0 for every field,
// including the midtone.
double number(const CommandArgs& args, const char* name)
{
    const auto it = args.find(QString::fromLatin1(name));
    return it == args.end() ? 0 : it->second.toDouble();
}

} // namespace

void registerToneCommands(CommandRegistry& r)
{
    // Every curve parameter defaults to the text of the untouched two-point curve.
    const QString identity = curvePointsText(CurvesSettings::identity());
    Command curves = toneCommand("curves", "Curves", "∿", [](EditorState& s, const CommandArgs& a) {
        CurvesSettings c;
        const char* names[kCurveChannels] = {"rgb", "r", "g", "b"};
        // All four channels must parse. A single bad list aborts the whole command with one toast,
        // before any pixel changes.
        for (int i = 0; i < kCurveChannels; ++i) {
            const auto points = parseCurvePoints(text(a, names[i]));
            if (!points) {
                s.toast(QStringLiteral("Curve points are \"x,y x,y ...\" with values 0 to 255"));
                return;
            }
            c.points[size_t(i)] = *points;
        }
        applyCurvesNow(s, c);
    });
    curves.params = {textParam("rgb", identity), textParam("r", identity), textParam("g", identity),
                     textParam("b", identity)};
    r.add(curves);

    Command levels = toneCommand("levels", "Levels", "▤", [](EditorState& s, const CommandArgs& a) {
        // The integer fields are truncated from the doubles by `int(...)`, for example 12.9
        // becomes 12. The midtone stays a double.
        applyLevelsNow(s, {int(number(a, "inBlack")), number(a, "midtone"), int(number(a, "inWhite")),
                           int(number(a, "outBlack")), int(number(a, "outWhite"))});
    });
    using T = CommandParam::Type;
    levels.params = {numberParam("inBlack", T::Int, 0, 255, 0), numberParam("midtone", T::Real, 0.1, 3, 1.0),
                     numberParam("inWhite", T::Int, 0, 255, 255), numberParam("outBlack", T::Int, 0, 255, 0),
                     numberParam("outWhite", T::Int, 0, 255, 255)};
    r.add(levels);

    r.add(toneCommand("autoEnhance", "Auto Enhance", "✨", [](EditorState& s, const CommandArgs&) { autoEnhance(s); },
                      "Quick"));

    Command gradient = toneCommand("gradientMap", "Gradient Map", "▥", [](EditorState& s, const CommandArgs& a) {
        // All three colours are parsed before anything is checked. Any one failing stops the run
        // with nothing applied.
        const auto dark = parseColor(text(a, "dark")), mid = parseColor(text(a, "mid")), light = parseColor(text(a, "light"));
        if (!dark || !mid || !light) {
            s.toast(QStringLiteral("Colours are #rgb or #rrggbb"));
            return;
        }
        applyGradientMapNow(s, {*dark, *mid, *light, int(number(a, "opacity"))});
    });
    gradient.params = {textParam("dark", QStringLiteral("#000022")), textParam("mid", QStringLiteral("#884400")),
                       textParam("light", QStringLiteral("#FFDD88")), numberParam("opacity", T::Int, 1, 100, 100)};
    r.add(gradient);

    Command look = toneCommand("applyLook", "Apply Look", "🎞", [](EditorState& s, const CommandArgs& a) {
        applyLookNow(s, LookLibrary::instance(), text(a, "name"), number(a, "intensity"));
    });
    look.params = {textParam("name"), numberParam("intensity", T::Int, 0, 100, 100)};
    r.add(look);

    // This is built with `makeCommand` rather than `toneCommand`, so it does not get the
    // `hasLayer` enabled check. Importing only fills the look library and touches no layer.
    Command import = makeCommand("importLook", "Import Look (.cube)", "Filter", "🎞");
    import.run = [](EditorState& s, const CommandArgs& a) { importLookFile(s, LookLibrary::instance(), text(a, "path")); };
    import.params = {textParam("path")};
    r.add(import);

    Command preset = toneCommand("applyPreset", "Apply FX Preset", "✦", [](EditorState& s, const CommandArgs& a) {
        applyFxPresetNow(s, text(a, "id"), number(a, "intensity"));
    });
    preset.params = {choiceParam("id", fxPresetIds()), numberParam("intensity", T::Int, 0, 100, 100)};
    r.add(preset);
}

} // namespace vl
