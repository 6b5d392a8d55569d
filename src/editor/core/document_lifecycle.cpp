// Launch, the new-document sequence, the New Document dialog's Create, the
// way back to the welcome screen and the unsaved-changes flag.
#include "editor/core/document_lifecycle.h"

#include "editor/core/colors.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/tools/viewport.h"

#include <algorithm>
#include <optional>

namespace vl {

namespace {

TabEntry firstTabEntry()
{
    TabEntry tab;
    tab.name = QStringLiteral("Untitled");
    return tab; // 1200 x 800, no layers, default view and colours, no history
}

// Launch; true when it made the first tab entry, which then belongs to the
// document being launched.
bool launch(EditorState& state)
{
    state.screen = Screen::Editor;
    state.notify().screenChanged();

    if (state.layers.empty()) {
        state.layers.push_back(whiteBackground(state.docW, state.docH));
        state.activeLayerIdx = 0;
        updateCanvasSize(state);
        state.notify().layersChanged();
        composite(state);
        pushHistory(state, QStringLiteral("New Document"));
        state.notify().fitRequested();
    }

    // Every launch starts with the move tool. The first one of the run
    // starts with white paint; later ones (back from the welcome screen)
    // keep the colour the user chose, so a reopened project is not painted
    // white on white. Both go through the tool and colour operations so the
    // bars, swatches and picker show what painting uses.
    selectTool(state, QStringLiteral("move"));
    setFgColor(state, state.launched ? state.fgColor : QStringLiteral("#ffffff"));
    state.launched = true;
    state.notify().layerEffectsChanged();

    if (!state.projects.empty())
        return false;
    state.projects.push_back(firstTabEntry());
    state.activeTabIdx = 0;
    state.notify().tabsChanged();
    return true;
}

// parseInt-like reading of a typed field: leading blanks, an optional sign and
// the leading digits; anything after them is ignored. Nothing when there are
// no digits. Saturates instead of overflowing.
std::optional<int> readLeadingInt(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    const int digitsStart = i;
    long long value = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (t[i].unicode() - u'0'), 1'000'000'000LL);
    if (i == digitsStart)
        return std::nullopt;
    return int(negative ? -value : value);
}

int docSide(int side)
{
    return std::clamp(side, kMinDocSide, kMaxDocSide);
}

} // namespace

void launchEditor(EditorState& state)
{
    launch(state);
}

TabEntry snapshotOpenDocument(const EditorState& state)
{
    TabEntry tab;
    const bool hasActiveTab = state.activeTabIdx >= 0 && state.activeTabIdx < int(state.projects.size());
    tab.name = hasActiveTab ? state.projects[size_t(state.activeTabIdx)].name : QStringLiteral("Untitled");
    tab.docW = state.docW;
    tab.docH = state.docH;
    tab.layers.reserve(state.layers.size());
    for (const Layer& layer : state.layers)
        tab.layers.push_back(layer.snapshot());
    tab.activeLayerIdx = state.activeLayerIdx;
    tab.zoom = state.zoom;
    tab.panX = state.panX;
    tab.panY = state.panY;
    tab.fgColor = state.fgColor;
    tab.bgColor = state.bgColor;
    return tab;
}

void runNewDocumentSequence(EditorState& state, NewDocumentRequest request)
{
    state.notify().leavingDocument();
    // Park the open document in its tab so that tab keeps what the user made.
    const bool hasActiveTab = state.activeTabIdx >= 0 && state.activeTabIdx < int(state.projects.size());
    if (hasActiveTab && !state.layers.empty())
        state.projects[size_t(state.activeTabIdx)] = snapshotOpenDocument(state);

    state.docW = docSide(request.width);
    state.docH = docSide(request.height);
    state.layers.clear();
    state.history.clear();
    state.historyIdx = -1;

    state.layers.push_back(std::move(request.firstLayer));
    for (Layer& layer : request.layersBelow)
        state.layers.push_back(std::move(layer));
    state.activeLayerIdx = 0;
    // The old indices and mask editing refer to layers that are gone.
    state.selectedLayerIdxs = {0};
    state.editingMask = false;
    setSelection(state, std::nullopt);

    const bool madeFirstTab = state.screen != Screen::Editor && launch(state);
    if (madeFirstTab) {
        state.projects.front().name = request.tabName;
    } else {
        ++state.tabCounter;
        TabEntry tab = snapshotOpenDocument(state);
        tab.name = request.tabName;
        state.projects.push_back(std::move(tab));
        state.activeTabIdx = int(state.projects.size()) - 1;
    }
    state.tabCounter = std::max(state.tabCounter, request.tabNumber);

    updateCanvasSize(state);
    state.notify().layersChanged();
    composite(state);
    state.notify().fitRequested();
    pushHistory(state, request.historyLabel);
    state.notify().tabsChanged();
}

bool createNewDoc(EditorState& state, const NewDocumentFields& fields)
{
    const int width = readLeadingInt(fields.width).value_or(1200);
    const int height = readLeadingInt(fields.height).value_or(800);
    if (!documentSizeAllowed(width, height)) {
        state.toast(documentSizeRefusal(width, height));
        return false;
    }

    Layer background(QStringLiteral("Background"), width, height);
    switch (fields.background) {
    case NewDocBackground::White:
        background.canvas.fill(0xffffffffu);
        break;
    case NewDocBackground::Black:
        background.canvas.fill(0xff000000u);
        break;
    case NewDocBackground::Transparent:
        break; // surfaces start transparent
    }

    NewDocumentRequest request;
    request.width = width;
    request.height = height;
    request.firstLayer = std::move(background);
    request.tabNumber = state.tabCounter + 1;
    request.tabName = QStringLiteral("Untitled %1").arg(request.tabNumber);
    request.historyLabel = QStringLiteral("New Document");
    runNewDocumentSequence(state, std::move(request));
    return true;
}

const std::vector<DocumentPreset>& documentPresets()
{
    static const std::vector<DocumentPreset> presets{
        {QStringLiteral("HD 1920×1080"), 1920, 1080},
        {QStringLiteral("720p 1280×720"), 1280, 720},
        {QStringLiteral("Square 1080×1080"), 1080, 1080},
        {QStringLiteral("Story 1080×1920"), 1080, 1920},
        {QStringLiteral("YouTube Thumbnail"), 1280, 720},
        {QStringLiteral("Facebook Post"), 1200, 630},
        {QStringLiteral("Instagram Post"), 1080, 1350},
        {QStringLiteral("Twitter Banner"), 1500, 500},
        {QStringLiteral("Letter 8.5×11\""), 2550, 3300},
        {QStringLiteral("A4"), 2480, 3508},
        {QStringLiteral("Poster 3000×3000"), 3000, 3000},
        {QStringLiteral("Small 800×600"), 800, 600},
    };
    return presets;
}

void backToLanding(EditorState& state)
{
    state.notify().leavingDocument();
    state.screen = Screen::Welcome;
    state.notify().screenChanged();
    state.closeMenus();
}

void markDirty(EditorState& state)
{
    state.isDirty = true;
    ++state.changeSerial;
}

void markClean(EditorState& state)
{
    state.isDirty = false;
}

bool hasUnsavedChanges(const EditorState& state)
{
    return state.isDirty && !state.history.empty();
}

} // namespace vl
