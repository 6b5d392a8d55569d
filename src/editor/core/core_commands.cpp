// The commands of the headless core: history, layers, image, view, colours,
// tools and tabs. The shell adds the ones that open its dialogs and panels.
#include "editor/core/colors.h"
#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"
#include "editor/core/image_transforms.h"
#include "editor/core/layer_arrange.h"
#include "editor/core/layer_masks.h"
#include "editor/core/layer_merge.h"
#include "editor/core/layer_ops.h"
#include "editor/core/project_tabs.h"
#include "editor/imaging/filter_commands.h"
#include "editor/imaging/tone_commands.h"
#include "editor/io/clipboard.h"
#include "editor/io/raster_export.h"
#include "editor/io/raster_import.h"
#include "editor/io/project_file.h"
#include "editor/io/psd_import.h"
#include "editor/io/tiff_svg_files.h"
#include "editor/selection/selection_commands.h"
#include "editor/text/text_commands.h"
#include "editor/tools/fill_commands.h"
#include "editor/tools/free_crop.h"
#include "editor/tools/guides.h"
#include "editor/tools/tool_registry.h"
#include "editor/tools/tool_table.h"
#include "editor/tools/transform_commands.h"
#include "editor/tools/viewport.h"

namespace vl {

namespace {

// A document counts as open when its layer stack holds at least one layer; docCommand uses this as
// the default enabled test.
bool hasDocument(const EditorState& s)
{
    return !s.layers.empty();
}

// The choices offered by the setLayerBlend command, sixteen in all; the chosen string is passed to
// setLayerBlend unchanged, with "source-over" as the first entry.
QStringList blendModeNames()
{
    return {QStringLiteral("source-over"), QStringLiteral("multiply"),    QStringLiteral("screen"),
            QStringLiteral("overlay"),     QStringLiteral("darken"),      QStringLiteral("lighten"),
            QStringLiteral("color-dodge"), QStringLiteral("color-burn"),  QStringLiteral("hard-light"),
            QStringLiteral("soft-light"),  QStringLiteral("difference"),  QStringLiteral("exclusion"),
            QStringLiteral("hue"),         QStringLiteral("saturation"),  QStringLiteral("color"),
            QStringLiteral("luminosity")};
}

// The ids of the tools whose feature is built.
QStringList builtToolIds()
{
    // Keeps the order of toolTable(), leaving out every tool whose id isRegistered reports as not
    // built, so the setTool choices show only tools that can be selected.
    QStringList ids;
    for (const ToolInfo& t : toolTable())
        if (isToolRegistered(t.id))
            ids << t.id;
    return ids;
}

using Run = std::function<void(EditorState&, const CommandArgs&)>;

// A command of the document that needs an open document.
Command docCommand(const char* id, const char* label, const char* category, const char* icon, Run run,
                   const char* shortcut = "")
{
    // makeCommand fills in the id, label, category, icon and shortcut; the enabled test is set to
    // hasDocument afterwards, so a caller can still replace it on the returned copy, as undo, redo
    // and mergeDown do.
    Command c = makeCommand(id, label, category, icon, shortcut);
    c.enabled = hasDocument;
    c.run = std::move(run);
    return c;
}

} // namespace

// Adds the core commands to `r` group by group, then hands the same registry to each feature's own
// register function, ending with the transform commands.
void registerCoreCommands(CommandRegistry& r)
{
    // Edit.
    Command undoCmd = docCommand("undo", "Undo", "Edit", "↶", [](EditorState& s, const CommandArgs&) { undo(s); },
                                 "Ctrl+Z");
    // This replaces the hasDocument test. With historyIdx 0 only the first history entry stands
    // (such as "New Document"), so there is nothing to step back to.
    undoCmd.enabled = [](const EditorState& s) { return s.historyIdx > 0; };
    r.add(undoCmd);
    Command redoCmd = docCommand("redo", "Redo", "Edit", "↷", [](EditorState& s, const CommandArgs&) { redo(s); },
                                 "Ctrl+Shift+Z");
    // Redo needs an entry after the current one: with three entries and historyIdx 1, 2 < 3 allows
    // it; at historyIdx 2, 3 < 3 does not.
    redoCmd.enabled = [](const EditorState& s) { return s.historyIdx + 1 < int(s.history.size()); };
    r.add(redoCmd);
    r.add(docCommand("swapColors", "Swap Colors", "Edit", "🔄",
                     [](EditorState& s, const CommandArgs&) { swapColors(s); }, "X"));
    Command fg = docCommand("setFgColor", "Set Foreground Color", "Edit", "■",
                            [](EditorState& s, const CommandArgs& a) { setFgColor(s, a.at(QStringLiteral("color")).toString()); });
    // The colour arrives as text under "color" and is passed to setFgColor as it stands.
    fg.params.push_back({QStringLiteral("color"), CommandParam::Type::Text, 0, 0, {}, {}});
    // Swaps the hasDocument test that docCommand set for an empty function; openFile and
    // loadProject below do the same.
    fg.enabled = {};
    r.add(fg);

    // Image.
    r.add(docCommand("flattenImage", "Flatten Image", "Image", "▣",
                     [](EditorState& s, const CommandArgs&) { flattenImage(s); }));

    // Layer.
    Command add = docCommand("addLayer", "New Layer", "Layer", "＋",
                             [](EditorState& s, const CommandArgs& a) { addLayer(s, a.at(QStringLiteral("name")).toString()); },
                             "Ctrl+Shift+N");
    // The layer name is read from the "name" argument and handed to addLayer as it is.
    add.params.push_back({QStringLiteral("name"), CommandParam::Type::Text, 0, 0, QString(), {}});
    r.add(add);
    r.add(docCommand("addLayerGroup", "New Group", "Layer", "📁",
                     [](EditorState& s, const CommandArgs&) { addLayerGroup(s); }));
    r.add(docCommand("duplicateLayer", "Duplicate Layer", "Layer", "⧉",
                     [](EditorState& s, const CommandArgs&) { duplicateLayer(s); }, "Ctrl+J"));
    r.add(docCommand("deleteLayer", "Delete Layer", "Layer", "🗑",
                     [](EditorState& s, const CommandArgs&) { deleteLayer(s); }));
    r.add(docCommand("addLayerMask", "Add Layer Mask", "Layer", "◐",
                     [](EditorState& s, const CommandArgs&) { addLayerMask(s); }));
    r.add(docCommand("deleteLayerMask", "Delete Layer Mask", "Layer", "◑",
                     [](EditorState& s, const CommandArgs&) { deleteLayerMask(s); }));
    r.add(docCommand("toggleMaskEdit", "Toggle Mask Edit", "Layer", "◒",
                     [](EditorState& s, const CommandArgs&) { toggleMaskEdit(s); }));
    r.add(docCommand("toggleClippingMask", "Create/Release Clipping Mask", "Layer", "⊂",
                     [](EditorState& s, const CommandArgs&) { toggleClippingMask(s); }));
    Command merge = docCommand("mergeDown", "Merge Down", "Layer", "⊟",
                               [](EditorState& s, const CommandArgs&) { mergeDown(s); }, "Ctrl+E");
    merge.enabled = [](const EditorState& s) { return s.activeLayerIdx + 1 < int(s.layers.size()); };
    r.add(merge);
    r.add(docCommand("resetLayerPosition", "Reset Layer Position", "Layer", "⌖",
                     [](EditorState& s, const CommandArgs&) { resetLayerPosition(s); }));
    r.add(docCommand("toggleLayerLock", "Lock / Unlock Layer", "Layer", "🔒",
                     [](EditorState& s, const CommandArgs&) { toggleLayerLock(s); }));
    r.add(docCommand("moveLayerUp", "Move Layer Up", "Layer", "↑",
                     [](EditorState& s, const CommandArgs&) { moveLayerUp(s); }));
    r.add(docCommand("moveLayerDown", "Move Layer Down", "Layer", "↓",
                     [](EditorState& s, const CommandArgs&) { moveLayerDown(s); }));
    Command select = docCommand("selectLayer", "Select Layer", "Layer", "☰",
                                [](EditorState& s, const CommandArgs& a) {
                                    // Only the upper end is checked here: an index at or past the
                                    // layer count leaves the selection alone and sends no
                                    // notification.
                                    const int i = a.at(QStringLiteral("index")).toInt();
                                    if (i < int(s.layers.size())) {
                                        selectOnlyLayer(s, i);
                                        // Both notifications follow a new selection so the layer
                                        // panel and the effect controls show the newly active
                                        // layer.
                                        s.notify().layersChanged();
                                        s.notify().layerEffectsChanged();
                                    }
                                });
    // The declared range is 0 to 9999; the check above also limits it to the layers that actually
    // exist.
    select.params.push_back(numberParam("index", CommandParam::Type::Int, 0, 9999));
    r.add(select);
    Command blend = docCommand("setLayerBlend", "Blend Mode", "Layer", "◈",
                               [](EditorState& s, const CommandArgs& a) { setLayerBlend(s, a.at(QStringLiteral("mode")).toString()); });
    blend.params.push_back(choiceParam("mode", blendModeNames()));
    r.add(blend);
    Command opacity = docCommand("setLayerOpacity", "Layer Opacity", "Layer", "◌",
                                 [](EditorState& s, const CommandArgs& a) {
                                     // Unlike the other layer setters here, this one calls
                                     // endGesture straight after the change, ending the gesture
                                     // within the same command run.
                                     setLayerOpacity(s, a.at(QStringLiteral("percent")).toInt());
                                     endGesture(s);
                                 });
    opacity.params.push_back(numberParam("percent", CommandParam::Type::Int, 0, 100));
    r.add(opacity);
    Command rename = docCommand("renameLayer", "Rename Layer", "Layer", "✎",
                                [](EditorState& s, const CommandArgs& a) {
                                    // Always renames the active layer; no index is taken.
                                    renameLayer(s, s.activeLayerIdx, a.at(QStringLiteral("name")).toString());
                                });
    rename.params.push_back({QStringLiteral("name"), CommandParam::Type::Text, 0, 0, {}, {}});
    r.add(rename);
    Command align = docCommand("alignLayers", "Align Layers", "Layer", "⇤",
                               [](EditorState& s, const CommandArgs& a) { alignLayers(s, a.at(QStringLiteral("mode")).toString()); });
    // Six modes: three horizontal edges or centre and three vertical ones, passed to alignLayers
    // by name.
    align.params.push_back(choiceParam("mode", {QStringLiteral("left"), QStringLiteral("centerH"), QStringLiteral("right"),
                                           QStringLiteral("top"), QStringLiteral("centerV"), QStringLiteral("bottom")}));
    r.add(align);
    Command distribute = docCommand("distributeLayers", "Distribute Layers", "Layer", "⇹",
                                    [](EditorState& s, const CommandArgs& a) {
                                        distributeLayers(s, a.at(QStringLiteral("mode")).toString());
                                    });
    // Distribution runs horizontally, vertically or as a grid, depending on the chosen name.
    distribute.params.push_back(choiceParam("mode", {QStringLiteral("h"), QStringLiteral("v"), QStringLiteral("grid")}));
    r.add(distribute);

    // View.
    r.add(docCommand("zoomIn", "Zoom In", "View", "🔍", [](EditorState& s, const CommandArgs&) { zoomIn(s); }, "Ctrl++"));
    r.add(docCommand("zoomOut", "Zoom Out", "View", "🔍", [](EditorState& s, const CommandArgs&) { zoomOut(s); }, "Ctrl+-"));
    r.add(docCommand("zoomFit", "Fit to Screen", "View", "🔍", [](EditorState& s, const CommandArgs&) { zoomFit(s); }, "Ctrl+0"));
    r.add(docCommand("zoom100", "100%", "View", "🔍", [](EditorState& s, const CommandArgs&) { zoom100(s); }, "Ctrl+1"));
    r.add(docCommand("toggleRulers", "Toggle Rulers", "View", "📏", [](EditorState& s, const CommandArgs&) { toggleRulers(s); }));
    r.add(docCommand("toggleGrid", "Toggle Grid", "View", "🔲", [](EditorState& s, const CommandArgs&) { toggleGrid(s); }));
    r.add(docCommand("toggleSnap", "Toggle Snap to Guides", "View", "🧲", [](EditorState& s, const CommandArgs&) { toggleSnap(s); }));
    r.add(docCommand("clearGuides", "Clear Guides", "View", "✕", [](EditorState& s, const CommandArgs&) { clearGuides(s); }));

    // Tools.
    Command tool = docCommand("setTool", "Select Tool", "Tools", "🔧",
                              [](EditorState& s, const CommandArgs& a) { selectTool(s, a.at(QStringLiteral("tool")).toString()); });
    // The choices are computed once from the tools built when the command is registered.
    tool.params.push_back(choiceParam("tool", builtToolIds()));
    // liveChoices holds the function itself rather than its result, so the tool list can be
    // computed again later instead of staying as it was at registration.
    tool.params.back().liveChoices = builtToolIds;
    r.add(tool);

    // Tabs.
    Command tabNew = docCommand("newTab", "New Project Tab", "File", "＋",
                                [](EditorState& s, const CommandArgs&) { newTab(s, s.toolOptions); });
    r.add(tabNew);
    Command tabSwitch = docCommand("switchTab", "Switch Tab", "File", "⇥", [](EditorState& s, const CommandArgs& a) {
        // switchTab also receives the tool options; the index parameter allows 0 to 999.
        switchTab(s, a.at(QStringLiteral("index")).toInt(), s.toolOptions);
    });
    tabSwitch.params.push_back(numberParam("index", CommandParam::Type::Int, 0, 999));
    r.add(tabSwitch);
    Command tabClose = docCommand("closeTab", "Close Tab", "File", "✕", [](EditorState& s, const CommandArgs& a) {
        const int i = a.at(QStringLiteral("index")).toInt();
        // Any negative index means the active tab. With the default of -1 and activeTabIdx 2, tab
        // 2 is closed; an explicit 0 closes the first tab.
        closeTab(s, i < 0 ? s.activeTabIdx : i);
    }, "Ctrl+W");
    // Declared from -1 to 999 with -1 as the default, so the command closes the active tab when no
    // index is given.
    tabClose.params.push_back(numberParam("index", CommandParam::Type::Int, -1, 999, -1));
    r.add(tabClose);

    // The selection commands are registered between the tab commands and the file commands.
    registerSelectionCommands(r);

    // Files: these reach the user through the platform (choosers, saving).
    auto fileCommand = [&](const char* id, const char* label, const char* icon, Run run, const char* shortcut = "") {
        Command c = docCommand(id, label, "File", icon, std::move(run), shortcut);
        c.headless = false;
        return c;
    };
    Command open = fileCommand("openFile", "Open Image…", "📂", [](EditorState& s, const CommandArgs&) { openFile(s); }, "Ctrl+O");
    // Opening an image drops the hasDocument test, just as setFgColor does above.
    open.enabled = {};
    r.add(open);
    r.add(fileCommand("placeImage", "Place Image as Layer…", "🖼", [](EditorState& s, const CommandArgs&) { placeImage(s); },
                      "Ctrl+Shift+O"));
    r.add(fileCommand("saveProject", "Save Project", "💾", [](EditorState& s, const CommandArgs&) { saveProject(s); }, "Ctrl+S"));
    Command load = fileCommand("loadProject", "Open Project (.vlp)…", "📂", [](EditorState& s, const CommandArgs&) { loadProject(s); });
    // Loading a project also drops the open-document test, as openFile does.
    load.enabled = {};
    r.add(load);
    r.add(fileCommand("quickExport", "Quick Export (PNG)", "⬇", [](EditorState& s, const CommandArgs&) { quickExport(s); },
                      "Ctrl+Shift+E"));
    Command exportLayerCmd = fileCommand("exportLayer", "Export Layer as PNG…", "⬇", [](EditorState& s, const CommandArgs& a) {
        exportLayer(s, a.at(QStringLiteral("index")).toInt());
    });
    // The index parameter runs from -1 to 9999 with a default of -1; the value is passed to
    // exportLayer unchanged.
    exportLayerCmd.params.push_back(numberParam("index", CommandParam::Type::Int, -1, 9999, -1));
    r.add(exportLayerCmd);
    // The PSD, TIFF/SVG and clipboard groups are added after the core file commands, each with its
    // own register function.
    registerPsdCommands(r);
    registerTiffSvgCommands(r);
    registerClipboardCommands(r);

    // The remaining feature groups each register their own commands into the same registry in this
    // order: fill, image transforms, filters, text, tone, free crop and transform.
    registerFillCommands(r);
    registerImageTransformCommands(r);
    registerFilterCommands(r);
    registerTextCommands(r);
    registerToneCommands(r);
    registerFreeCropCommands(r);
    registerTransformCommands(r);
}

} // namespace vl
