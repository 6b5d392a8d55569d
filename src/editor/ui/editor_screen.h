// The editor screen: a slim top bar (New, Home, the workspace control), the
// option bar, the tool bar on the left, the document view with its rulers in
// the centre, the panel column on the right (Navigator, Histogram, Color,
// History; later features add theirs) and a status bar with the document
// size, pointer position, tool name, hint and zoom. Panels and menus of later
// features attach to the slots it exposes.
#pragma once

#include "editor/core/workspaces.h"
#include "editor/ui/color_panel.h"

#include <QWidget>
#include <set>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace vl {

struct EditorState;
class DocumentView;
class ColorPanel;
class HistoryPanel;
class LayerEffectsPanel;
class LayersPanel;
class NavigatorPanel;
class OptionBar;
class PanelColumn;
class RulerWidget;
class TabStrip;
class ToolBar;
class ToolOptions;
class WorkspaceMenu;
class ElidedLabel;

// The keys the status bar's hint can name. Each shows once its keys work:
// panning with Space from the start; the bracket keys and the before/after
// compare when their features land.
enum class KeyHint { Pan, BrushSize, Compare };

class EditorScreen : public QWidget, public WorkspaceHost {
    Q_OBJECT
public:
    EditorScreen(EditorState& state, ToolOptions& options, QWidget* parent = nullptr);
    ~EditorScreen() override;

    DocumentView* documentView() const { return m_view; }
    ToolBar* toolBar() const { return m_toolBar; }
    OptionBar* optionBar() const { return m_optionBar; }
    HistoryPanel* historyPanel() const { return m_history; }
    LayersPanel* layersPanel() const { return m_layers; }
    LayerEffectsPanel* layerEffectsPanel() const { return m_effects; }
    PanelColumn* panelColumn() const { return m_column; }
    ColorPanel* colorPanel() const { return m_colorPanel; }
    NavigatorPanel* navigator() const { return m_navigator; }
    WorkspaceMenu* workspaceMenu() const { return m_workspaceMenu; }
    QToolButton* workspaceButton() const { return m_workspace; }
    RulerWidget* horizontalRuler() const { return m_rulerH; }
    RulerWidget* verticalRuler() const { return m_rulerV; }
    QToolButton* newButton() const { return m_new; }
    QToolButton* homeButton() const { return m_home; }
    // The top bar's right end: undo and redo through the command registry.
    QToolButton* undoButton() const { return m_undo; }
    QToolButton* redoButton() const { return m_redo; }
    QLabel* sizeLabel() const { return m_size; }
    QLabel* zoomLabel() const { return m_zoom; }
    QLabel* positionLabel() const { return m_position; }
    QLabel* toolLabel() const { return m_tool; }
    QLabel* hintLabel() const;
    QToolButton* zoomOutButton() const { return m_zoomOut; }
    QToolButton* zoomInButton() const { return m_zoomIn; }
    QToolButton* zoomFitButton() const { return m_zoomFit; }
    // Where later features put their top-bar controls and side panels.
    QHBoxLayout* topBarLayout() const { return m_topBar; }
    QHBoxLayout* centreLayout() const { return m_centre; }
    // The project tabs under the top bar.
    TabStrip* tabStrip() const { return m_tabStrip; }

    // Status bar texts: "W × H" and round(zoom × 100) + "%".
    void showDocumentSize(int w, int h);
    void showZoom(double zoom);
    // Pointer position and tool name from the state's status fields.
    void showStatus();
    // Tool button, option group and tool name of the state's active tool.
    void showActiveTool();
    // Names `key` in the status bar's hint, or leaves it out.
    void setKeyHintShown(KeyHint key, bool shown);
    // Rulers and their corner square follow state.showRulers.
    void showRulers();
    // Swatches and the Color panel follow the state's colours.
    void showColors();
    // pickColor("fg" / "bg") through the colour chooser.
    void pickColor(const QString& which);
    void setColorChooser(ColorChooser chooser) { m_colorChooser = std::move(chooser); }

    // WorkspaceHost
    PanelStates panelStates() const override;
    void applyPanelStates(const PanelStates& states) override;
    void selectTool(const QString& toolId) override;
    void closeWorkspaceMenu() override;

Q_SIGNALS:
    void newRequested();
    void homeRequested();
    // The top bar's workspace control was clicked.
    void workspaceMenuRequested();

private:
    QWidget* buildCanvasArea();
    QWidget* buildStatusBar();
    void buildPanels();
    void installOverlays();
    void showKeyHints();

    EditorState& m_state;
    ToolOptions& m_options;
    DocumentView* m_view = nullptr;
    ToolBar* m_toolBar = nullptr;
    OptionBar* m_optionBar = nullptr;
    HistoryPanel* m_history = nullptr;
    LayersPanel* m_layers = nullptr;
    LayerEffectsPanel* m_effects = nullptr;
    PanelColumn* m_column = nullptr;
    ColorPanel* m_colorPanel = nullptr;
    NavigatorPanel* m_navigator = nullptr;
    WorkspaceMenu* m_workspaceMenu = nullptr;
    QToolButton* m_workspace = nullptr;
    ColorChooser m_colorChooser;
    int m_navigatorListener = 0;
    RulerWidget* m_rulerH = nullptr;
    RulerWidget* m_rulerV = nullptr;
    QWidget* m_rulerCorner = nullptr;
    QToolButton* m_new = nullptr;
    QToolButton* m_home = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_zoom = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_tool = nullptr;
    ElidedLabel* m_hint = nullptr;
    std::set<KeyHint> m_keyHints{KeyHint::Pan};
    QToolButton* m_zoomOut = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_zoomFit = nullptr;
    QHBoxLayout* m_topBar = nullptr;
    QHBoxLayout* m_centre = nullptr;
    TabStrip* m_tabStrip = nullptr;
};

// "W × H", as the status bar shows a document size.
QString documentSizeText(int w, int h);
// The hint for the keys in `shown`, in a fixed order, " · " between them.
QString keyHintText(const std::set<KeyHint>& shown);
// "100%": the zoom as the status bar shows it.
QString zoomText(double zoom);

} // namespace vl
