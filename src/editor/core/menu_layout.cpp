// The menus' contents; see menu_layout.h.
#include "editor/core/menu_layout.h"

namespace vl {

namespace {

struct Row {
    const char* label;
    const char* command;
    const char* shortcut = "";
    const char* argName = nullptr;
    QVariant arg = {};
};

// One group of items; groups are separated in the menu.
MenuItem item(const Row& r, int group)
{
    MenuItem m;
    m.label = QString::fromUtf8(r.label);
    m.commandId = QString::fromLatin1(r.command);
    m.shortcut = QString::fromUtf8(r.shortcut);
    m.group = group;
    if (r.argName)
        m.args[QString::fromLatin1(r.argName)] = r.arg;
    return m;
}

void addGroup(MenuDef& menu, std::initializer_list<Row> rows)
{
    const int group = menu.items.empty() ? 0 : menu.items.back().group + 1;
    for (const Row& r : rows)
        menu.items.push_back(item(r, group));
}

// The File menu is built in steps: some groups are adjusted by group number or command id right
// after they are added, so each adjustment must stay between the addGroup calls it depends on.
MenuDef makeFile()
{
    MenuDef m{QStringLiteral("File"), QStringLiteral("📄"), {}};
    addGroup(m, {{"New", "newDoc", "Ctrl+N"}, {"Open Image…", "openFile", "Ctrl+O"},
                 {"Place Image as Layer…", "placeImage", "Ctrl+Shift+O"}});
    addGroup(m, {{"Quick Hero Shot…", "showHeroWizard", "Ctrl+Shift+H"}, {"Auto-Collage…", "showCollage"},
                 {"Mockup Generator…", "showMockup"}, {"Word Cloud…", "showWordCloud"},
                 {"Pattern Maker…", "showPatternMaker"}, {"ASCII Mosaic…", "showAsciiMosaic"},
                 {"Text Styler…", "showTextStyler"}});
    // Marks the second group (Quick Hero Shot… through Text Styler…) as accented. The loop covers
    // only the items added so far; the first group's items get false, and later groups are left at
    // MenuItem's default.
    for (MenuItem& i : m.items)
        i.accent = i.group == 1;
    addGroup(m, {{"Save Project", "saveProject", "Ctrl+S"}, {"Open Project (.vlp)…", "loadProject"}});
    addGroup(m, {{"Export Image…", "showExport", "Ctrl+Shift+S"}, {"Quick Export (PNG)", "quickExport", "Ctrl+Shift+E"}});
    addGroup(m, {{"Import PSD…", "importPSD"}, {"Import SVG…", "importSVG"}, {"Import TIFF…", "importTIFF"},
                 {"Import RAW (CR2/NEF/DNG)…", "openRAW"}, {"Export as PSD (layered)…", "exportAsPSD"},
                 {"Export as SVG (rasterized)…", "exportAsSVG"}, {"Export as TIFF…", "exportAsTIFF"}});
    // The import/export group was just added, so the last item's group is its number, 4 here
    // (groups 0 to 4 so far). This has to be read before the Back to Home group makes a higher
    // number the last.
    const int formats = m.items.back().group;
    for (MenuItem& i : m.items) {
        if (i.group != formats)
            continue;
        // The heading goes on the group's first item, so it shows above the whole import/export
        // block.
        if (i.commandId == QLatin1String("importPSD"))
            i.heading = QStringLiteral("Import / Export Other Formats");
        if (i.commandId == QLatin1String("exportAsPSD"))
            i.tooltip = QStringLiteral("Exports real layered PSD — opens in Photoshop with all layers intact");
        if (i.commandId == QLatin1String("exportAsSVG"))
            i.tooltip = QStringLiteral("Embeds a rasterized PNG inside an SVG wrapper — not vector");
    }
    // Back to Home gets a group of its own, so the menu separates it from the format commands
    // above.
    addGroup(m, {{"Back to Home", "backToLanding"}});
    return m;
}

MenuDef makeEdit()
{
    MenuDef m{QStringLiteral("Edit"), QStringLiteral("✏️"), {}};
    addGroup(m, {{"Undo", "undo", "Ctrl+Z"}, {"Redo", "redo", "Ctrl+Shift+Z"}});
    addGroup(m, {{"Cut", "ctxCut", "Ctrl+X"}, {"Copy", "ctxCopy", "Ctrl+C"}, {"Paste", "ctxPaste", "Ctrl+V"}});
    addGroup(m, {{"Deselect", "clearSelection", "Ctrl+D"}, {"Select All", "selectAll", "Ctrl+A"},
                 {"Feather Selection…", "featherSelection"}});
    addGroup(m, {{"Fill…", "fillSelection", "Shift+F5"}, {"Pattern Fill…", "patternFill"},
                 {"Free Transform", "freeTransform", "Ctrl+T"}});
    return m;
}

MenuDef makeImage()
{
    MenuDef m{QStringLiteral("Image"), QStringLiteral("🖼"), {}};
    // Both rows run showModal, and the "id" argument picks the dialog. Because the Row fields are
    // set by position, Canvas Size needs an explicit empty shortcut to reach the argument fields.
    addGroup(m, {{"Image Size…", "showModal", "Ctrl+Alt+I", "id", QStringLiteral("resize")},
                 {"Canvas Size…", "showModal", "", "id", QStringLiteral("canvas-size")}});
    // The rotations pass degrees as an int in the QVariant, while the flips pass the axis as a
    // string. The receiving commands get whichever type is stored here.
    addGroup(m, {{"Rotate 90° CW", "rotateCanvas", "", "degrees", 90},
                 {"Rotate 90° CCW", "rotateCanvas", "", "degrees", -90},
                 {"Flip Horizontal", "flipCanvas", "", "axis", QStringLiteral("h")},
                 {"Flip Vertical", "flipCanvas", "", "axis", QStringLiteral("v")},
                 {"Straighten…", "setTool", "", "tool", QStringLiteral("straighten")},
                 {"Perspective / 3D Transform…", "show3DTransform"}});
    addGroup(m, {{"Flatten Image", "flattenImage"}});
    return m;
}

MenuDef makeLayer()
{
    MenuDef m{QStringLiteral("Layer"), QStringLiteral("📑"), {}};
    addGroup(m, {{"New Layer", "addLayer", "Ctrl+Shift+N"}, {"New Group", "addLayerGroup"},
                 {"Import Image as Layer…", "placeImage"}, {"Duplicate Layer", "duplicateLayer", "Ctrl+J"},
                 {"Delete Layer", "deleteLayer"}, {"Export Layer as PNG…", "exportLayer"}});
    addGroup(m, {{"Add Layer Mask", "addLayerMask"}, {"Delete Layer Mask", "deleteLayerMask"},
                 {"Toggle Mask Edit", "toggleMaskEdit"}});
    addGroup(m, {{"Create/Release Clipping Mask", "toggleClippingMask"}, {"Layer Styles…", "showLayerStyles"},
                 {"Copy Layer Styles", "copyLayerStyles"}, {"Paste Layer Styles", "pasteLayerStyles"}});
    addGroup(m, {{"Adj: Brightness/Contrast", "addAdjLayer", "", "type", QStringLiteral("brightness")},
                 {"Adj: Hue/Saturation", "addAdjLayer", "", "type", QStringLiteral("huesat")},
                 {"Adj: Color Balance", "addAdjLayer", "", "type", QStringLiteral("colorbalance")},
                 {"Adj: Invert", "addAdjLayer", "", "type", QStringLiteral("invert")}});
    addGroup(m, {{"Rotate Layer 90° CW", "rotateLayer", "", "degrees", 90},
                 {"Rotate Layer 90° CCW", "rotateLayer", "", "degrees", -90},
                 {"Rotate Layer 180°", "rotateLayer", "", "degrees", 180},
                 {"Flip Layer Horizontal", "flipLayer", "", "axis", QStringLiteral("h")},
                 {"Flip Layer Vertical", "flipLayer", "", "axis", QStringLiteral("v")},
                 {"Scale Layer…", "scaleLayerPrompt"}});
    addGroup(m, {{"Color Match to Background", "autoColorMatch"}, {"Auto Contact Shadow", "autoContactShadow"},
                 {"Auto Reflection", "autoReflection"}, {"Feather Layer Edges…", "featherLayerEdges"},
                 {"Generate Gradient BG…", "generateGradientBg"}, {"Center Layer on Canvas", "centerLayerOnCanvas"},
                 {"Fit Layer to Canvas (80%)", "fitLayerToCanvas"}});
    // The heading marks the start of the compositing group. It is matched by command id, and
    // autoColorMatch appears once in this menu, so only that item gets it.
    for (MenuItem& i : m.items)
        if (i.commandId == QLatin1String("autoColorMatch"))
            i.heading = QStringLiteral("◆ Compositing Tools");
    addGroup(m, {{"Merge Down", "mergeDown", "Ctrl+E"}, {"Flatten Image", "flattenImage"}});
    return m;
}

MenuDef makeFilter()
{
    MenuDef m{QStringLiteral("Filter"), QStringLiteral("🎨"), {}};
    // Most filter rows are built by one of two helpers. The first opens the filter's dialog
    // through showFilter, with an optional shortcut. The second runs applyFilter at once with no
    // shortcut. Both pass the filter's id as the "id" argument.
    auto show = [](const char* label, const char* id, const char* shortcut = "") {
        return Row{label, "showFilter", shortcut, "id", QString::fromLatin1(id)};
    };
    auto apply = [](const char* label, const char* id) { return Row{label, "applyFilter", "", "id", QString::fromLatin1(id)}; };
    // A group of one item sets the FX sheet apart from the rest of the menu, and Content-Aware
    // Fill and Remove Background below are set apart the same way.
    addGroup(m, {{"✦ FX — Presets & Effects…", "_openFxSheet"}});
    addGroup(m, {show("Gaussian Blur…", "blur"), show("Sharpen…", "sharpen")});
    // Curves and Levels have commands of their own, so they are plain rows mixed into a group of
    // showFilter rows.
    addGroup(m, {show("Brightness / Contrast…", "brightness"), show("Hue / Saturation…", "huesat"),
                 {"Curves…", "showCurves", "Ctrl+M"}, {"Levels…", "showLevels", "Ctrl+L"}});
    addGroup(m, {apply("Invert", "invert"), apply("Grayscale", "grayscale"), apply("Sepia", "sepia")});
    addGroup(m, {show("Add Noise…", "noise"), show("Motion Blur…", "motionblur"), show("Radial Blur…", "radialblur"),
                 {"Selective Blur (Paint)…", "selectiveBlurBrush"}, show("Vignette…", "vignette"),
                 show("Color Balance…", "colorbalance"), show("Channel Mixer…", "channelmixer"),
                 show("Selective Color…", "selectivecolor")});
    addGroup(m, {apply("Posterize", "posterize"), apply("Threshold", "threshold"), apply("Emboss", "emboss"),
                 apply("Find Edges", "edge"), apply("Pixelate", "pixelate")});
    addGroup(m, {{"Gradient Map…", "showGradientMap"}, {"LUTs — Cinematic Looks…", "showLUTBrowser"},
                 apply("Photo Filter (Warming)…", "photoFilter"), apply("Photo Filter (Cooling)…", "photoFilterCool"),
                 apply("HDR Toning…", "HDRTone")});
    addGroup(m, {{"Lens Correction…", "showLensCorrection"}, {"Frequency Separation", "frequencySeparation"},
                 apply("Fix Chromatic Aberration", "chromaticAberration")});
    addGroup(m, {{"✦ Content-Aware Fill", "contentAwareFill"}});
    addGroup(m, {{"✦ Remove Background…", "removeBg"}});
    return m;
}

MenuDef makeSelect()
{
    MenuDef m{QStringLiteral("Select"), QStringLiteral("◻️"), {}};
    addGroup(m, {{"All", "selectAll", "Ctrl+A"}, {"Deselect", "clearSelection", "Ctrl+D"},
                 {"Inverse", "invertSelection"}});
    addGroup(m, {{"Feather…", "featherSelection"}, {"Color Range…", "showColorRange"}});
    addGroup(m, {{"Select and Mask (Refine Edge)…", "refineSelectionEdge"}, {"Grow Selection", "growSelection"},
                 {"Shrink Selection", "shrinkSelection"}, {"Smooth Selection", "smoothSelection"}});
    return m;
}

MenuDef makeView()
{
    MenuDef m{QStringLiteral("View"), QStringLiteral("👁"), {}};
    addGroup(m, {{"Zoom In", "zoomIn", "Ctrl++"}, {"Zoom Out", "zoomOut", "Ctrl+-"},
                 {"Fit to Screen", "zoomFit", "Ctrl+0"}, {"100%", "zoom100", "Ctrl+1"}});
    addGroup(m, {{"Toggle Rulers", "toggleRulers"}, {"Toggle Grid", "toggleGrid"},
                 {"Toggle Snap to Guides", "toggleSnap"}, {"Clear Guides", "clearGuides"}});
    addGroup(m, {{"Soft-Proofing (CMYK Preview)", "toggleSoftProof"}, {"Workspace Presets…", "toggleWorkspaceMenu"}});
    addGroup(m, {{"Show Navigator", "togglePanelVisible", "", "panel", QStringLiteral("panel-nav")},
                 {"Show Histogram", "togglePanelVisible", "", "panel", QStringLiteral("panel-histogram")}});
    // The shortcut here is a single backslash, escaped in the C++ string literal.
    addGroup(m, {{"Compare Before/After", "showBefore", "\\"}});
    return m;
}

} // namespace

// The menus are built once, on the first call, and kept in a function-local static whose
// initialization C++ makes thread-safe. The returned reference stays valid for the rest of the
// program, and the vector's order is the order of the menu bar.
const std::vector<MenuDef>& menuBarLayout()
{
    // The File and Layer menus both contain Flatten Image and placeImage items, and Edit and
    // Select share several commands. Each copy is a separate MenuItem.
    static const std::vector<MenuDef> menus{makeFile(), makeEdit(), makeImage(), makeLayer(),
                                            makeFilter(), makeSelect(), makeView()};
    return menus;
}

const MenuDef& canvasContextMenu()
{
    // An immediately invoked lambda lets the static be filled through addGroup while still being
    // const and built only once.
    static const MenuDef menu = [] {
        MenuDef m{QStringLiteral("canvas"), QString(), {}};
        // The context menu rows give no shortcuts, so their items carry empty shortcut strings
        // even where the menu bar shows one for the same command.
        addGroup(m, {{"Cut", "ctxCut"}, {"Copy", "ctxCopy"}, {"Paste", "ctxPaste"}});
        addGroup(m, {{"Select All", "selectAll"}, {"Deselect", "clearSelection"}});
        addGroup(m, {{"Free Transform", "freeTransform"}, {"Fill with FG Color", "fillSelection"}});
        addGroup(m, {{"Duplicate Layer", "duplicateLayer"}, {"Reset Layer Position", "resetLayerPosition"},
                     {"Flatten Image", "flattenImage"}});
        addGroup(m, {{"Convert to Smart Object", "convertToSmartObject"},
                     {"Rasterize Smart Object", "rasterizeSmartObject"},
                     {"Link Selected Layers", "linkSelectedLayers"}, {"Unlink Layer", "unlinkLayer"}});
        return m;
    }();
    return menu;
}

const MenuDef& layerContextMenu()
{
    static const MenuDef menu = [] {
        MenuDef m{QStringLiteral("layer"), QString(), {}};
        addGroup(m, {{"⬇ Export Layer as PNG", "exportLayer"}, {"⧉ Duplicate Layer", "duplicateLayer"},
                     {"✎ Rename Layer", "_renameActiveLayer"}});
        addGroup(m, {{"◐ Add Mask", "addLayerMask"}, {"⊂ Clipping Mask", "toggleClippingMask"},
                     {"fx Layer Styles", "showLayerStyles"}});
        addGroup(m, {{"⊟ Merge Down", "mergeDown"}, {"⊟ Flatten Image", "flattenImage"}});
        addGroup(m, {{"🗑 Delete Layer", "deleteLayer"}});
        // The last item is Delete Layer, the only item of the final group, so it alone is flagged
        // as a warning.
        m.items.back().warning = true;
        return m;
    }();
    return menu;
}

// Returns copies of the usable items in their original order, with group numbers, headings,
// tooltips and flags unchanged. If every item of a group is dropped, the numbering keeps a gap
// where that group was.
std::vector<MenuItem> availableItems(const MenuDef& menu, const CommandRegistry& registry)
{
    std::vector<MenuItem> out;
    for (const MenuItem& i : menu.items) {
        // An unknown command id gives a null pointer, and so does a registered command that has no
        // run function; either way the item is skipped.
        const Command* c = registry.find(i.commandId);
        if (!c || !c->run)
            continue;
        // A fixed argument the command does not accept (a tool not built,
        // a panel that does not exist) leaves the item out too.
        if (!i.args.empty() && !CommandRegistry::completeArgs(*c, i.args, nullptr))
            continue;
        // The item is kept as is, including any accent, heading or warning, so those survive
        // filtering only if their own item does: if importPSD is dropped, the import/export
        // heading goes with it.
        out.push_back(i);
    }
    return out;
}

} // namespace vl
