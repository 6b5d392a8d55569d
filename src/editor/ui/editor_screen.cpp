// The editor screen's layout, its overlays and status texts.
#include "editor/ui/editor_screen.h"

#include "editor/core/colors.h"
#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/tools/guides.h"
#include "editor/tools/tool.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/viewport.h"
#include "editor/ui/document_view.h"
#include "editor/ui/elided_label.h"
#include "editor/ui/history_panel.h"
#include "editor/ui/layer_effects_panel.h"
#include "editor/ui/layers_panel.h"
#include "editor/ui/navigator_panel.h"
#include "editor/ui/option_bar.h"
#include "editor/ui/panel_column.h"
#include "editor/ui/ruler_widget.h"
#include "editor/ui/tab_strip.h"
#include "editor/ui/tool_bar.h"
#include "editor/ui/view_cursor.h"
#include "editor/ui/workspace_menu.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QFrame>
#include <cmath>

namespace vl {

namespace {

// Builds a top-bar or status-bar button whose accessible name and description mirror its text and
// tooltip. It takes focus by click and by Tab; callers that need something else, such as the undo,
// redo and zoom buttons, override the focus policy or accessible name afterwards.
QToolButton* barButton(const QString& text, const QString& objectName, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(objectName);
    b->setToolTip(tip);
    b->setAccessibleName(text);
    b->setAccessibleDescription(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

// A frameless area that scrolls its one widget up and down, out of the Tab
// chain (Tab goes to what it holds).
QScrollArea* verticalScroller(const QString& objectName)
{
    // Returned without a parent; it gets one when a layout or panel takes it.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With a resizable widget and no horizontal scroll bar, the held widget is sized to the
    // viewport's width and scrolls only when it is taller than the viewport.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}

} // namespace

// Prints both numbers as given, zero or negative included; for example 1920 and 1080 give "1920 ×
// 1080".
QString documentSizeText(int w, int h)
{
    return QStringLiteral("%1 \u00d7 %2").arg(w).arg(h);
}

QString keyHintText(const std::set<KeyHint>& shown)
{
    // In the order the full hint reads them.
    static const std::vector<std::pair<KeyHint, QString>> parts{
        {KeyHint::Pan, QStringLiteral("Space+drag pan")},
        {KeyHint::BrushSize, QStringLiteral("[ ] brush size")},
        {KeyHint::Compare, QStringLiteral("\\ compare")},
    };
    QStringList out;
    for (const auto& [key, text] : parts)
        if (shown.count(key))
            out << text;
    return out.join(QStringLiteral(" \u00b7 "));
}

QString zoomText(double zoom)
{
    // NaN and infinities show as "0%". A finite zoom is scaled and rounded, so 1.234 gives
    // round(123.4) = 123 and shows "123%".
    const double pct = std::isfinite(zoom) ? std::round(zoom * 100) : 0;
    // Clamping to ±1e12 keeps the cast to long long in range for huge zooms.
    return QStringLiteral("%1%").arg(static_cast<long long>(std::clamp(pct, -1e12, 1e12)));
}

// The build order matters. The option bar, the canvas area (which creates the view and rulers) and
// the panel column exist before buildPanels fills the column. buildStatusBar creates the zoom
// buttons before they are connected, and buildPanels creates the Color panel before its signal is
// connected. The show calls come last because they write into all of these widgets.
EditorScreen::EditorScreen(EditorState& state, ToolOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_options(options)
{
    setObjectName(QStringLiteral("editor-screen"));
    setAttribute(Qt::WA_StyledBackground);
    // Set on the screen so it reaches every descendant. Its selectors match the object names given
    // below and the "panel" and "detached" properties of panel frames.
    setStyleSheet(QStringLiteral(
        "QWidget#editor-screen { background: #111114; }"
        "QWidget#editor-topbar, QWidget#editor-statusbar { background: #1b1b20; }"
        "QWidget#editor-topbar { border-bottom: 1px solid #2a2a32; }"
        "QWidget#editor-statusbar { border-top: 1px solid #2a2a32; }"
        "QWidget#ruler-corner { background: #2a2a2e; }"
        "QLabel { color: #a8a8b4; font-size: 12px; background: transparent; }"
        "QLabel#editor-brand { color: #e8e8f0; font-weight: 600; font-size: 13px; }"
        "QToolButton { color: #e0e0e8; background: transparent; border: 1px solid transparent;"
        " border-radius: 6px; padding: 4px 12px; font-size: 13px; }"
        "QToolButton:hover { background: #2a2a32; border-color: #34343e; }"
        "QToolButton:focus { border-color: #6b8cff; }"
        "QWidget#editor-statusbar QToolButton { padding: 0 6px; font-size: 12px; }"
        "QFrame#status-divider { background: #34343e; border: none; }"
        "QWidget#panel-column, QWidget#panel-stack { background: #18181c; }"
        "QWidget#panel-column { border-left: 1px solid #2a2a32; }"
        "QFrame[panel=\"true\"] { background: #18181c; border-bottom: 1px solid #2a2a32; }"
        "QFrame[panel=\"true\"][detached=\"true\"] { border: 1px solid #44445a; }"
        "QWidget#panel-head { background: #1f1f26; }"
        "QLabel#panel-title { color: #e8e8f0; font-weight: 600; font-size: 12px; }"
        "QWidget#panel-head QToolButton { padding: 0 5px; font-size: 12px; color: #a8a8b4; }"
        "QFrame[panel=\"true\"] QToolButton { padding: 0 2px; border-radius: 4px; }"
        "QWidget#histogram-body { background: #141418; }"
        // Every field of a panel, docked or floating, wears the dark theme.
        "QFrame[panel=\"true\"] QLineEdit, QFrame[panel=\"true\"] QComboBox, QFrame[panel=\"true\"] QSpinBox {"
        " background: #111114; color: #e0e0e8; border: 1px solid #34343e; border-radius: 4px; padding: 2px 4px;"
        " font-size: 12px; selection-background-color: #3a4a8a; }"
        "QFrame[panel=\"true\"] QLineEdit:focus, QFrame[panel=\"true\"] QComboBox:focus,"
        " QFrame[panel=\"true\"] QSpinBox:focus { border-color: #6b8cff; }"
        "QFrame[panel=\"true\"] QComboBox { padding-right: 18px; }"
        "QFrame[panel=\"true\"] QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
        " width: 16px; border: none; }"
        "QFrame[panel=\"true\"] QComboBox::down-arrow { image: url(:/icons/panel/chevron-down.svg); width: 10px;"
        " height: 10px; }"
        "QFrame[panel=\"true\"] QComboBox QAbstractItemView { background: #1f1f26; color: #e0e0e8;"
        " border: 1px solid #34343e; selection-background-color: #3a4a8a; outline: none; }"
        "QFrame[panel=\"true\"] QSpinBox { padding-right: 16px; }"
        "QFrame[panel=\"true\"] QSpinBox::up-button, QFrame[panel=\"true\"] QSpinBox::down-button {"
        " subcontrol-origin: border; width: 14px; border: none; background: transparent; }"
        "QFrame[panel=\"true\"] QSpinBox::up-button { subcontrol-position: top right; }"
        "QFrame[panel=\"true\"] QSpinBox::down-button { subcontrol-position: bottom right; }"
        "QFrame[panel=\"true\"] QSpinBox::up-button:hover, QFrame[panel=\"true\"] QSpinBox::down-button:hover {"
        " background: #2a2a32; }"
        "QFrame[panel=\"true\"] QSpinBox::up-arrow { image: url(:/icons/panel/chevron-up.svg); width: 8px; height: 8px; }"
        "QFrame[panel=\"true\"] QSpinBox::down-arrow { image: url(:/icons/panel/chevron-down.svg); width: 8px;"
        " height: 8px; }"
        "QFrame[panel=\"true\"] QPushButton { background: #24242c; color: #e0e0e8; border: 1px solid #34343e;"
        " border-radius: 4px; padding: 4px 10px; font-size: 12px; }"
        "QFrame[panel=\"true\"] QPushButton:hover { background: #2a2a32; }"
        "QFrame[panel=\"true\"] QPushButton:pressed { background: #3a4a8a; }"
        // Thin dark scroll bars for the panel column, the panels and the tool bar.
        "QWidget#panel-column QScrollBar:vertical, QFrame[panel=\"true\"] QScrollBar:vertical,"
        " QScrollArea#tool-scroll QScrollBar:vertical { background: #18181c; border: none; width: 7px; margin: 0; }"
        "QWidget#panel-column QScrollBar::handle:vertical, QFrame[panel=\"true\"] QScrollBar::handle:vertical,"
        " QScrollArea#tool-scroll QScrollBar::handle:vertical { background: #3a3a46; border-radius: 3px;"
        " min-height: 24px; }"
        "QWidget#panel-column QScrollBar::handle:vertical:hover, QFrame[panel=\"true\"]"
        " QScrollBar::handle:vertical:hover, QScrollArea#tool-scroll QScrollBar::handle:vertical:hover {"
        " background: #4a4a5a; }"
        "QWidget#panel-column QScrollBar::add-line:vertical, QWidget#panel-column QScrollBar::sub-line:vertical,"
        " QFrame[panel=\"true\"] QScrollBar::add-line:vertical, QFrame[panel=\"true\"] QScrollBar::sub-line:vertical,"
        " QScrollArea#tool-scroll QScrollBar::add-line:vertical, QScrollArea#tool-scroll QScrollBar::sub-line:vertical"
        " { height: 0; }"
        "QWidget#panel-column QScrollBar::add-page:vertical, QWidget#panel-column QScrollBar::sub-page:vertical,"
        " QFrame[panel=\"true\"] QScrollBar::add-page:vertical, QFrame[panel=\"true\"] QScrollBar::sub-page:vertical,"
        " QScrollArea#tool-scroll QScrollBar::add-page:vertical, QScrollArea#tool-scroll QScrollBar::sub-page:vertical"
        " { background: none; }"
        "QScrollArea#tool-scroll, QScrollArea#tool-scroll > QWidget > QWidget { background: #1b1b20; }"
        "QScrollArea#fx-scroll, QScrollArea#fx-scroll > QWidget > QWidget { background: #18181c; }"));

    auto* topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("editor-topbar"));
    topBar->setAttribute(Qt::WA_StyledBackground);
    // The top bar keeps a fixed 40 px height; the stretch added below pushes the workspace, undo
    // and redo buttons to its right end.
    topBar->setFixedHeight(40);
    m_topBar = new QHBoxLayout(topBar);
    m_topBar->setContentsMargins(10, 4, 10, 4);
    m_topBar->setSpacing(4);
    auto* brand = new QLabel(QStringLiteral("Vellumine"), topBar);
    brand->setObjectName(QStringLiteral("editor-brand"));
    m_home = barButton(QStringLiteral("Home"), QStringLiteral("editor-home"),
                       QStringLiteral("Back to the welcome screen"), topBar);
    m_new = barButton(QStringLiteral("New"), QStringLiteral("editor-new"),
                      QStringLiteral("New document (size and background)"), topBar);
    m_topBar->addWidget(brand);
    m_topBar->addSpacing(12);
    m_topBar->addWidget(m_home);
    m_topBar->addWidget(m_new);
    m_topBar->addStretch(1);
    m_workspace = barButton(QStringLiteral("Workspace \u25be"), QStringLiteral("workspace-btn"),
                            QStringLiteral("Workspace presets"), topBar);
    // Replaces the accessible name barButton copied from the text, so it is not read with the
    // arrow glyph.
    m_workspace->setAccessibleName(QStringLiteral("Workspace presets"));
    m_topBar->addWidget(m_workspace);
    m_undo = barButton(QStringLiteral("\u21B6"), QStringLiteral("menubar-undo"), QStringLiteral("Undo (Ctrl+Z)"), topBar);
    m_redo = barButton(QStringLiteral("\u21B7"), QStringLiteral("menubar-redo"), QStringLiteral("Redo (Ctrl+Shift+Z)"),
                       topBar);
    // With TabFocus, the two buttons are reached by Tab, but clicking them does not take the
    // focus.
    for (QToolButton* b : {m_undo, m_redo}) {
        // Icon-only: the tooltip names it.
        b->setAccessibleName(b->toolTip());
        b->setFocusPolicy(Qt::TabFocus);
        m_topBar->addWidget(b);
    }
    // Both buttons run the registry's command by name against the shared state; the buttons
    // themselves hold no undo logic.
    connect(m_undo, &QToolButton::clicked, this, [this] { CommandRegistry::instance().run(m_state, QStringLiteral("undo")); });
    connect(m_redo, &QToolButton::clicked, this, [this] { CommandRegistry::instance().run(m_state, QStringLiteral("redo")); });

    // Created here so the tool options have their bar, but placed in the main layout later, under
    // the tab strip.
    m_optionBar = new OptionBar(options, this);

    auto* centre = new QWidget(this);
    m_centre = new QHBoxLayout(centre);
    m_centre->setContentsMargins(0, 0, 0, 0);
    m_centre->setSpacing(0);
    // The tool bar is taller than a small window: it scrolls rather than
    // squeezing its buttons on top of each other.
    // Named before it has a parent: the style sheet matches its scroll bar
    // when it first polishes it.
    QScrollArea* toolScroll = verticalScroller(QStringLiteral("tool-scroll"));
    // setWidget below re-parents the tool bar into the scroller's viewport.
    m_toolBar = new ToolBar(toolScroll);
    toolScroll->setWidget(m_toolBar);
    // The extra 7 px matches the 7 px scroll bar width in the style sheet, so the bar fits beside
    // the buttons. For example, a minimum width of 40 gives 47.
    toolScroll->setFixedWidth(m_toolBar->minimumWidth() + 7);
    m_centre->addWidget(toolScroll);
    // The canvas area takes all the spare width between the tool bar and the panel column.
    m_centre->addWidget(buildCanvasArea(), 1);
    m_column = new PanelColumn(this, centre);
    m_centre->addWidget(m_column);
    // Needs m_column, because every panel it builds is added to the column.
    buildPanels();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    // The main column reads, top to bottom: top bar, project tabs, option bar, centre (stretched)
    // and status bar.
    m_tabStrip = new TabStrip(state, options, this);
    layout->addWidget(m_tabStrip);
    layout->addWidget(m_optionBar);
    layout->addWidget(centre, 1);
    layout->addWidget(buildStatusBar());

    // m_view exists from buildCanvasArea, called above.
    m_view->setToolOptions(&options);
    // Buttons show when the registry has their command; the move tool's
    // proportion toggle serves the transforms and comes with them.
    m_optionBar->setControlFilter([](const ControlInfo& info) {
        // A button survives only if its command's first word, the text before the first space, is
        // registered. A command with no space is looked up whole. Every other control is kept
        // except the one named "opt-move-uniform".
        if (info.kind == ControlKind::Button)
            return CommandRegistry::instance().find(info.command.section(QLatin1Char(' '), 0, 0)) != nullptr;
        return info.name != QStringLiteral("opt-move-uniform");
    });
    // Must follow buildCanvasArea, since the overlays read both rulers and the view.
    installOverlays();

    connect(m_new, &QToolButton::clicked, this, &EditorScreen::newRequested);
    connect(m_home, &QToolButton::clicked, this, &EditorScreen::homeRequested);
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoomOut(m_state); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoomIn(m_state); });
    connect(m_zoomFit, &QToolButton::clicked, this, [this] { zoomFit(m_state); });
    connect(m_workspace, &QToolButton::clicked, this, &EditorScreen::workspaceMenuRequested);
    connect(m_toolBar, &ToolBar::pickColorRequested, this, &EditorScreen::pickColor);
    connect(m_toolBar, &ToolBar::swapColorsRequested, this, [this] { swapColors(m_state); });
    connect(m_colorPanel, &ColorPanel::pickRequested, this, &EditorScreen::pickColor);
    connect(m_column, &PanelColumn::toastRequested, this, [this](const QString& msg) { m_state.toast(msg); });
    // The thumbnail follows each displayed frame; the outline follows the view.
    m_navigatorListener = addRedrawListener(m_state, [this] { m_navigator->updateNavigator(); });
    // The menu is only created here. Opening it is left to whoever handles workspaceMenuRequested.
    m_workspaceMenu = new WorkspaceMenu(m_state, this);
    // The default chooser can be replaced later through setColorChooser.
    m_colorChooser = systemColorChooser();
    // Fills the tool button, option group, tool name, cursor, status texts and swatches from the
    // state as it stands now.
    showActiveTool();
    showStatus();
    showColors();
}

EditorScreen::~EditorScreen()
{
    // Drops the redraw callback, which captures this, so the state never calls into a destroyed
    // screen.
    removeRedrawListener(m_state, m_navigatorListener);
}

// Builds every panel body first, then walks panelTable and adds a panel for each id it knows, in
// the table's order, with the table's title and its collapsed and hidden flags. Ids it does not
// know get no panel.
void EditorScreen::buildPanels()
{
    // History keeps its list; the column's head replaces its own title.
    m_history = new HistoryPanel(m_state);
    // The column's panel head shows the title, so the history panel's own label is hidden. Its
    // width limits are lifted so it takes the column's width.
    m_history->headLabel()->hide();
    m_history->setMinimumWidth(0);
    m_history->setMaximumWidth(QWIDGETSIZE_MAX);
    m_history->setMinimumHeight(100);
    m_navigator = new NavigatorPanel(m_state);
    auto* navBody = new QWidget;
    auto* navLayout = new QHBoxLayout(navBody);
    navLayout->setContentsMargins(0, 6, 0, 8);
    // The navigator keeps its own size and sits centred, with 6 px above and 8 px below.
    navLayout->addWidget(m_navigator, 0, Qt::AlignHCenter);
    // The histogram's drawing belongs to the adjustments; the panel has its
    // place and size from the start.
    auto* histogram = new QWidget;
    histogram->setObjectName(QStringLiteral("histogram-body"));
    // An empty styled body that reserves 110 px of height.
    histogram->setMinimumHeight(110);
    m_colorPanel = new ColorPanel(m_state);
    m_layers = new LayersPanel(m_state);
    // The layer list takes the column's spare height.
    QSizePolicy layersPolicy = m_layers->sizePolicy();
    // Stretch 1 lets the layer list grow into height the other panels do not claim.
    layersPolicy.setVerticalStretch(1);
    m_layers->setSizePolicy(layersPolicy);
    m_effects = new LayerEffectsPanel(m_state);
    // The effects' long list of sliders scrolls within its panel and shares
    // the spare height with the layer list, so History below them stays in
    // view at 1400 × 900.
    QScrollArea* effectsScroll = verticalScroller(QStringLiteral("fx-scroll"));
    effectsScroll->setWidget(m_effects);
    // A 56 px minimum lets the effects panel shrink far down while its sliders scroll inside it.
    effectsScroll->setMinimumHeight(56);
    QSizePolicy effectsPolicy = effectsScroll->sizePolicy();
    // Expanding with stretch 1, the same stretch as the layer list, so the two compete equally for
    // spare height.
    effectsPolicy.setVerticalPolicy(QSizePolicy::Expanding);
    effectsPolicy.setVerticalStretch(1);
    effectsScroll->setSizePolicy(effectsPolicy);

    for (const PanelInfo& info : panelTable()) {
        QWidget* body = nullptr;
        if (info.id == QStringLiteral("panel-nav"))
            body = navBody;
        else if (info.id == QStringLiteral("panel-histogram"))
            body = histogram;
        else if (info.id == QStringLiteral("panel-color"))
            body = m_colorPanel;
        else if (info.id == QStringLiteral("panel-history"))
            body = m_history;
        else if (info.id == QStringLiteral("panel-layers"))
            body = m_layers;
        else if (info.id == QStringLiteral("panel-fx"))
            body = effectsScroll;
        // A null body means the id matched none of the bodies above, so no panel is added.
        if (body)
            m_column->addPanel(info.id, info.title, body, info.collapsed, info.hidden);
    }
}

void EditorScreen::showColors()
{
    // The tool bar's swatches take both colours directly; the Color panel reads them through its
    // own refresh.
    m_toolBar->showColors(m_state.fgColor, m_state.bgColor);
    m_colorPanel->refresh();
}

void EditorScreen::pickColor(const QString& which)
{
    // Open menus are closed before the chooser appears.
    m_state.closeMenus();
    // An empty chooser turns the call into a no-op after the menus close. The vl:: prefix calls
    // the free function, not this member.
    if (m_colorChooser)
        vl::pickColor(m_state, which, m_colorChooser, window());
}

PanelStates EditorScreen::panelStates() const
{
    // The screen keeps no panel state of its own; the column holds and applies it.
    return m_column->panelStates();
}

void EditorScreen::applyPanelStates(const PanelStates& states)
{
    m_column->applyPanelStates(states);
}

void EditorScreen::selectTool(const QString& toolId)
{
    // Goes through the same setTool path as other tool changes, with the shared state and options.
    setTool(m_state, m_options, toolId);
}

void EditorScreen::closeWorkspaceMenu()
{
    m_workspaceMenu->close();
}

// Lays out a 2×2 grid: the corner at (0,0), the horizontal ruler at (0,1), the vertical ruler at
// (1,0) and the view at (1,1). Row 1 and column 1 stretch, so the view gets all spare space. When
// the rulers are hidden, row 0 and column 0 collapse.
QWidget* EditorScreen::buildCanvasArea()
{
    // The rulers frame the view on the top and left, meeting in a corner
    // square; hiding them gives the view their room.
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("canvas-area"));
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The view comes first because both rulers take a reference to it.
    m_view = new DocumentView(m_state, area);
    m_rulerH = new RulerWidget(m_state, *m_view, Qt::Horizontal, area);
    m_rulerV = new RulerWidget(m_state, *m_view, Qt::Vertical, area);
    m_rulerCorner = new QWidget(area);
    m_rulerCorner->setObjectName(QStringLiteral("ruler-corner"));
    m_rulerCorner->setAttribute(Qt::WA_StyledBackground);
    // The corner is a fixed kRulerThickness square, so it lines up with both rulers.
    m_rulerCorner->setFixedSize(kRulerThickness, kRulerThickness);
    grid->addWidget(m_rulerCorner, 0, 0);
    grid->addWidget(m_rulerH, 0, 1);
    grid->addWidget(m_rulerV, 1, 0);
    grid->addWidget(m_view, 1, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    return area;
}

QWidget* EditorScreen::buildStatusBar()
{
    auto* statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("editor-statusbar"));
    statusBar->setAttribute(Qt::WA_StyledBackground);
    // A fixed 26 px bar. The readouts sit on the left and the zoom group on the right.
    statusBar->setFixedHeight(26);
    auto* status = new QHBoxLayout(statusBar);
    status->setContentsMargins(12, 0, 12, 0);
    status->setSpacing(12);
    m_size = new QLabel(statusBar);
    m_size->setObjectName(QStringLiteral("status-size"));
    m_size->setAccessibleName(QStringLiteral("Document size"));
    m_position = new QLabel(statusBar);
    m_position->setObjectName(QStringLiteral("status-position"));
    m_position->setAccessibleName(QStringLiteral("Pointer position"));
    // The position readout reserves 110 px.
    m_position->setMinimumWidth(110);
    m_tool = new QLabel(statusBar);
    m_tool->setObjectName(QStringLiteral("status-tool"));
    m_tool->setAccessibleName(QStringLiteral("Tool"));
    // hintLabel hands this out as a QLabel.
    m_hint = new ElidedLabel(QString(), statusBar);
    m_hint->setObjectName(QStringLiteral("status-hint"));
    m_hint->setAccessibleName(QStringLiteral("Keys"));
    // m_keyHints starts as {Pan}, so the first hint reads "Space+drag pan". It needs m_hint, which
    // is created just above.
    showKeyHints();
    m_zoom = new QLabel(statusBar);
    m_zoom->setObjectName(QStringLiteral("status-zoom"));
    m_zoom->setAccessibleName(QStringLiteral("Zoom"));
    m_zoomOut = barButton(QStringLiteral("\u2212"), QStringLiteral("status-zoom-out"), QStringLiteral("Zoom out"), statusBar);
    m_zoomIn = barButton(QStringLiteral("+"), QStringLiteral("status-zoom-in"), QStringLiteral("Zoom in"), statusBar);
    m_zoomFit = barButton(QStringLiteral("\u22a1"), QStringLiteral("status-zoom-fit"), QStringLiteral("Fit"), statusBar);
    // Reached by Tab; a click leaves the focus on the view.
    for (QToolButton* b : {m_zoomOut, m_zoomIn, m_zoomFit})
        b->setFocusPolicy(Qt::TabFocus);
    m_zoomOut->setAccessibleName(QStringLiteral("Zoom out"));
    m_zoomIn->setAccessibleName(QStringLiteral("Zoom in"));
    m_zoomFit->setAccessibleName(QStringLiteral("Fit"));
    // Tab moves through the zoom controls as minus, plus, then fit.
    setTabOrder(m_zoomOut, m_zoomIn);
    setTabOrder(m_zoomIn, m_zoomFit);
    // The readouts stand well apart, each after a thin divider; the zoom
    // controls keep together at the right.
    for (QWidget* w : {static_cast<QWidget*>(m_size), static_cast<QWidget*>(m_position),
                       static_cast<QWidget*>(m_tool), static_cast<QWidget*>(m_hint)}) {
        // A divider goes in only once the layout holds something, so the first readout has none.
        // The result reads size | position | tool | hint.
        if (status->count() > 0) {
            auto* divider = new QFrame(statusBar);
            divider->setObjectName(QStringLiteral("status-divider"));
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setFixedSize(1, 12);
            status->addWidget(divider);
        }
        status->addWidget(w);
    }
    // The stretch pushes the zoom group to the right edge.
    status->addStretch(1);
    auto* zoom = new QHBoxLayout;
    zoom->setSpacing(4);
    zoom->addWidget(m_zoomOut);
    // The zoom percentage sits between the minus and plus buttons.
    zoom->addWidget(m_zoom);
    zoom->addWidget(m_zoomIn);
    zoom->addWidget(m_zoomFit);
    status->addLayout(zoom);
    return statusBar;
}

// Installs two view overlays. The Guide level draws grid and guides. The Interaction level draws,
// in this order, a guide being dragged out of a ruler, the active tool's overlay and the brush
// outline, so the outline ends up on top.
void EditorScreen::installOverlays()
{
    // Grid and guides stay out of the way while something is dragged.
    m_view->addOverlayPainter(OverlayLevel::Guide, [this](QPainter& p) {
        // While state.interacting is set, the guide level draws nothing.
        if (!m_state.interacting)
            paintGuides(p, m_state);
    });
    m_view->addOverlayPainter(OverlayLevel::Interaction, [this](QPainter& p) {
        // On entry, the painter's transform maps document to view coordinates. It is saved here
        // before the resets below discard it.
        const QTransform docToView = p.transform();
        // A guide on its way out of a ruler.
        for (const RulerWidget* ruler : {m_rulerH, m_rulerV}) {
            // An empty optional means that ruler has no guide in progress.
            const auto pos = ruler->pendingGuide();
            if (!pos)
                continue;
            p.save();
            p.resetTransform();
            // A 1 px line at alpha 153, that is 60% opacity.
            p.setPen(QPen(QColor(0, 200, 255, 153), 1));
            // Mapping (pos, pos) gives both coordinates at once: the horizontal ruler's line uses
            // y and the vertical ruler's uses x. Each line spans the view's full width or height.
            const QPointF at = docToView.map(QPointF(*pos, *pos));
            // floor plus 0.5 puts the 1 px line on a pixel centre. For example, y = 37.8 draws at
            // 37.5, so the line stays one pixel wide.
            if (ruler->orientation() == Qt::Horizontal)
                p.drawLine(QPointF(0, std::floor(at.y()) + 0.5), QPointF(m_view->width(), std::floor(at.y()) + 0.5));
            else
                p.drawLine(QPointF(std::floor(at.x()) + 0.5, 0), QPointF(std::floor(at.x()) + 0.5, m_view->height()));
            p.restore();
        }
        // The tool draws in view coordinates and receives the mapping. save and restore keep its
        // pen and transform changes out of what follows.
        if (Tool* tool = m_state.activeTool.get()) {
            p.save();
            p.resetTransform();
            tool->paintOverlay(p, docToView);
            p.restore();
        }
        // Left reset with no restore, so the brush outline is painted in view coordinates.
        p.resetTransform();
        paintBrushOutline(p, m_state);
    });
    // Repaints the view whenever a ruler's pending guide moves or clears, so the preview line
    // follows the drag.
    connect(m_rulerH, &RulerWidget::guidePreviewChanged, m_view, qOverload<>(&QWidget::update));
    connect(m_rulerV, &RulerWidget::guidePreviewChanged, m_view, qOverload<>(&QWidget::update));
}

QLabel* EditorScreen::hintLabel() const
{
    return m_hint;
}

void EditorScreen::setKeyHintShown(KeyHint key, bool shown)
{
    // Set insert and erase are idempotent: showing a hint twice or hiding an absent one changes
    // nothing, but the label is rewritten either way.
    if (shown)
        m_keyHints.insert(key);
    else
        m_keyHints.erase(key);
    showKeyHints();
}

void EditorScreen::showKeyHints()
{
    m_hint->setText(keyHintText(m_keyHints));
}

void EditorScreen::showStatus()
{
    // Copies the state's strings as they are; nothing is pushed here automatically, so callers
    // re-run this after the status fields change.
    m_position->setText(m_state.statusPosition);
    m_tool->setText(m_state.statusTool);
}

void EditorScreen::showActiveTool()
{
    // Each of the four targets reads the state's current tool fields. The cursor name is turned
    // into a cursor for the view only.
    m_toolBar->showActiveTool(m_state.tool);
    m_optionBar->showGroup(m_state.optionGroup);
    m_tool->setText(m_state.statusTool);
    m_view->setCursor(cursorForName(m_state.cursor));
}

void EditorScreen::showRulers()
{
    // The rulers and their corner share one flag, so the grid's first row and column appear and
    // vanish together.
    for (QWidget* w : {static_cast<QWidget*>(m_rulerH), static_cast<QWidget*>(m_rulerV), m_rulerCorner})
        w->setVisible(m_state.showRulers);
    // Hidden rulers are not repainted; once shown, they are updated so they match the view's
    // current position.
    if (m_state.showRulers) {
        m_rulerH->update();
        m_rulerV->update();
    }
}

void EditorScreen::showDocumentSize(int w, int h)
{
    // Formats the size through documentSizeText.
    m_size->setText(documentSizeText(w, h));
}

void EditorScreen::showZoom(double zoom)
{
    // Formats the zoom through zoomText, so a non-finite zoom shows "0%".
    m_zoom->setText(zoomText(zoom));
}

} // namespace vl
