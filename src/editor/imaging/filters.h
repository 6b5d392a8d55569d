// The filter library: the 23 filters by id, their controls, the rectangle
// they work on, the direct run that menus, the palette and the command line
// use, and the session behind the filter dialog's live preview.
#pragma once

#include "editor/imaging/kernels/pixel_ops.h"
#include "editor/imaging/live_preview.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vl {

struct EditorState;
class WorkControl;

// One control of a dialog filter.
struct FilterControl {
    enum class Kind { Slider, Check, Choice };
    Kind kind = Kind::Slider;
    QString id;        // control name, "f-blur-r"
    QString label;     // "Radius"
    QString param;     // the command parameter, "radius"
    int min = 0, max = 0, defaultValue = 0; // sliders; checks 0/1
    QString unit;      // shown after the value: "px", "°", "%" or nothing
    QStringList choiceLabels; // Choice: "Reds"...
    QStringList choiceValues; // Choice: "reds"...
    bool dividerBefore = false;
};

struct FilterInfo {
    QString id;         // "blur"
    QString menuLabel;  // "Gaussian Blur…"
    QString title;      // dialog title and history label
    bool dialog = false;
    bool wholeLayer = false; // ignores the selection: the whole surface
    QString toast;           // shown after the whole-layer filters
    std::vector<FilterControl> controls;
};

// Every filter: the 11 dialog filters, then the 12 one-shot filters.
const std::vector<FilterInfo>& filterTable();
const FilterInfo* findFilter(const QString& id);
QStringList filterIds(bool dialogOnly = false);

// Control values by control id ("f-blur-r" -> 5); the choice by its value
// ("reds"). `seed` drives the noise (the dialog draws a new one each run).
struct FilterValues {
    std::map<QString, int> numbers;
    QString choice;
    uint64_t seed = 1;
    int number(const QString& controlId) const;
};
FilterValues defaultValues(const FilterInfo& info);

// A fresh seed for the noise.
uint64_t randomNoiseSeed();

// Runs filter `id` on a block. Unknown ids change nothing.
void runFilter(const QString& id, const FilterValues& values, PixelBlock& block, WorkControl* control = nullptr);

// The rectangle `info` works on, in the active layer surface's pixels: the
// selection's bounding box (not its shape, not shifted by the layer's
// offset) or, without a selection, the document's rectangle; the whole
// surface for whole-layer filters. Each of x, y, w, h truncated toward
// zero. Nothing when it has no area, is larger than any document can be,
// or there is no active layer.
std::optional<QRect> filterRegion(const EditorState& state, const FilterInfo& info);

// The direct run (applyFilter): closes menus, runs `id` on its region of
// the active layer, composites and records one step, labelled with the
// dialog title for dialog filters, with the id's first letter in upper case
// for the one-shot filters of the filter region, and with table B's label
// (then the toast) for the whole-layer ones. An unknown id, an empty region
// or no active layer change nothing and record nothing. True when it ran.
bool applyFilter(EditorState& state, const QString& id, const FilterValues& values);
bool applyFilter(EditorState& state, const QString& id);

// The state behind the filter dialog: showFilter opens one, each control
// change previews, Apply commits and Cancel restores.
class FilterSession {
public:
    // showFilter: closes menus and saves the region's pixels. Null (and no
    // dialog) for an id that is not a dialog filter, an empty region or no
    // active layer.
    static std::unique_ptr<FilterSession> open(EditorState& state, const QString& id);
    ~FilterSession();

    const FilterInfo& info() const { return *m_info; }
    const FilterValues& values() const { return m_values; }
    QRect region() const { return m_preview.region(); }
    LivePreview& preview() { return m_preview; }

    // A control moved: the value is kept and the filter previewed again
    // from the saved pixels (the noise with a new seed).
    void setNumber(const QString& controlId, int value);
    void setChoice(const QString& value);
    void update();

    // Apply once the latest preview is on the layer (waits for it when it
    // is not): one step labelled with the title when the layer changed,
    // none otherwise. The session is finished afterwards.
    void apply();
    // Cancel: the saved pixels go back, nothing is recorded.
    void cancel();
    bool finished() const { return m_finished; }
    // The seed of the last preview run.
    uint64_t lastSeed() const { return m_values.seed; }

private:
    FilterSession(EditorState& state, const FilterInfo& info, const QRect& region);

    EditorState& m_state;
    const FilterInfo* m_info;
    FilterValues m_values;
    LivePreview m_preview;
    bool m_finished = false;
};

} // namespace vl
