// The editor state `VL`: one instance holds the open document (size, layer
// stack, selection, history), the view and tool state, and the tab list.
// Features add their operations as free functions over it.
#pragma once

#include "editor/core/editor_listener.h"
#include "editor/core/layer.h"
#include "editor/core/workspaces.h"
#include "editor/selection/selection.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QTimer;

namespace vl {

class Platform;
struct ClipboardContent;
class Tool;
class ToolOptions;

struct HistoryEntry {
    QString label;
    std::vector<Layer> layers; // snapshots, index 0 = top
    // The layers' canvases as shared tiles, in the same order; where one is
    // set, the snapshot's canvas is left null.
    std::vector<std::shared_ptr<const SurfaceTiles>> pixels;
    int active = 0;
    int docW = 0;
    int docH = 0;
};

struct Guide {
    QString type; // "h" or "v"
    double pos = 0;
};

// A parked document of the tab strip.
struct TabEntry {
    QString name;
    int docW = 1200;
    int docH = 800;
    std::vector<Layer> layers;
    int activeLayerIdx = 0;
    double zoom = 1;
    double panX = 0;
    double panY = 0;
    QString fgColor = QStringLiteral("#ffffff");
    QString bgColor = QStringLiteral("#000000");
    std::vector<HistoryEntry> history;
    int historyIdx = -1;
};

enum class Screen { Welcome, Editor };

struct EditorState {
    // Document.
    int docW = 1200;
    int docH = 800;
    std::vector<Layer> layers;
    int activeLayerIdx = 0;
    std::set<int> selectedLayerIdxs{0};
    bool editingMask = false;

    // Selection (not part of the history). The revision changes with every
    // replacement, so coverage built for one selection is never reused for
    // another.
    std::optional<Selection> selection;
    quint64 selectionRevision = 0;
    std::shared_ptr<SelectionCoverageCache> selectionCache;
    std::vector<SavedSelection> savedSelections; // _savedSelections, in the order saved
    QString activeChannel = QStringLiteral("rgb"); // _activeChannel
    std::vector<QPointF> lassoPoints;             // the lasso or polygon being drawn
    std::vector<uint8_t> qsSelectionMask;          // _qsSelectionMask, one byte a document pixel
    int qsMaskW = 0, qsMaskH = 0;                  // the document size it was made for
    QRect qsMaskBox;                               // bounds of its set pixels; empty when none
    bool qsDrawing = false;                        // _qsDrawing

    // History.
    std::vector<HistoryEntry> history;
    int historyIdx = -1;
    int maxHistory = 20;
    bool isDirty = false; // _isDirty
    // Moves on with every change to the document (a step, an undo or redo):
    // work started on a snapshot can tell whether it still matches.
    quint64 changeSerial = 0;
    // The gesture whose steps share one entry (history.h, pushGestureStep):
    // its label and when its last step came; 0 when none is going on.
    QString gestureLabel;
    qint64 gestureStepAt = 0;

    // View.
    double zoom = 1;
    double panX = 0;
    double panY = 0;
    std::optional<double> renderScale; // _renderScale, unset until the first sizing
    bool compositeQueued = false;      // _compositeQueued
    bool interacting = false;          // _interacting
    std::vector<QImage> tempPool;      // _tempPool, at most 8
    std::shared_ptr<QTimer> renderScaleTimer; // _renderScaleTimer: pending render-scale change
    double pendingRenderScale = 0;            // the scale that timer will set
    // Called in registration order after every redraw request.
    struct RedrawListener {
        int id = 0;
        std::function<void()> run;
    };
    std::vector<RedrawListener> redrawListeners;
    int nextRedrawListenerId = 1;
    bool redrawListenersQueued = false;
    // What the next frame must draw again: the whole view, or only the
    // document rectangle the requests since the last frame touched.
    bool redrawWhole = false;
    QRectF redrawRegion;

    // Tools and colours.
    QString tool = QStringLiteral("move");
    QString fgColor = QStringLiteral("#ffffff");
    QString bgColor = QStringLiteral("#000000");
    // The picker's hue, saturation and brightness: those of fgColor (white).
    double hue = 0;
    double sat = 0;
    double bright = 1;
    bool isPanning = false;
    bool isDrawing = false;
    double lastX = 0, lastY = 0, drawStartX = 0, drawStartY = 0;
    double lastPressure = 1;          // _lastPressure, 0..1
    std::shared_ptr<Tool> activeTool; // the object behind `tool`; made by setTool
    QString optionGroup = QStringLiteral("move"); // option bar group shown for `tool`
    bool pixelArtMode = false;        // pencil: nearest-neighbour view, square outline
    bool showHandles = true;          // _showHandles (move tool)
    bool textColorPicked = false;     // the user chose a text colour since the last tool switch

    // Painting. pixelArtMode above is the brush engine's pixel-art switch
    // (_brushPixelMode). The stroke fields live from a press to its release.
    bool pixelPerfect = false;                 // _pixelPerfect: drop L-corners of pencil lines
    QString symmetry = QStringLiteral("none"); // _symmetry: "none", "h", "v" or "both"
    bool pencilGridEnabled = false;            // _pencilGridEnabled
    std::vector<QPoint> ppStrokePoints;        // _ppStrokePoints: pixels stamped this pencil stroke
    bool eraserTipShown = false;               // the eraser's one-time warning was given this run
    bool strokeActive = false;
    QString strokeTool;                        // "brush", "eraser" or "pencil"
    QImage strokeBuf;                          // _strokeBuf: document-sized, full-strength dabs
    double strokeOpacity = 1;                  // _strokeOpacity
    bool strokeErase = false;                  // _strokeErase
    QString strokeColor;                       // _strokeColor
    uint64_t strokeLayerId = 0;                // _strokeLayerRef, by identity
    bool strokeOnMask = false;                 // _strokeTarget is the layer's mask
    QImage strokeBackup;                       // _strokeBackup: the target as it was at the press
    // Which 64 x 64 tiles of strokeBackup hold the target's pixels yet: the
    // backup starts as untouched zero pages and a tile is copied from the
    // target just before the stroke first changes it.
    std::vector<uint8_t> strokeBackupTiles;
    // Where strokeBuf was painted (document pixels), cleared again at the
    // release; the cleared buffer and the backup are kept for the next
    // stroke, whose pages are then already backed.
    QRect strokeBufArea;
    QImage strokeSpareBuf;
    QImage strokeSpareBackup;

    // Work taken off the interface thread (decoding a large picture being
    // opened): the shell runs `work` on a worker and the completion it
    // returns on the interface thread, with this state, showing `what`
    // ("Opening photo.jpg…") meanwhile with a way to cancel (the completion
    // is then dropped). Unset (headless, tests): callers do the work at once.
    using BackgroundCompletion = std::function<void(EditorState&)>;
    using BackgroundRunner = std::function<void(const QString& what, std::function<BackgroundCompletion()> work)>;
    BackgroundRunner backgroundRunner;

    // Free crop (pen-crop tool): the polygon's document points in click
    // order, whether it is closed, and the pointer for its rubber band.
    std::vector<QPointF> penCropPoints;
    bool penCropClosed = false;          // _penCropClosed
    std::optional<QPointF> penCropMouse; // _penCropMouseX, _penCropMouseY

    // Canvas area and pointer feedback.
    QSizeF viewSize{0, 0};            // the canvas area in screen pixels
    QString cursor = QStringLiteral("move"); // cursor name of the canvas area
    bool brushOutlineVisible = false;
    double brushOutlineSize = 0;      // diameter in screen pixels
    QPointF brushOutlinePos;          // centre, canvas-area coordinates
    QPointF lastScreen;               // previous pointer position in the canvas area
    int pointerMoveCount = 0;         // the position readout follows every third move

    // Status bar fields (the size and zoom readouts are computed on demand).
    QString statusPosition;
    QString statusTool = QStringLiteral("Move");

    // Before/After: each document's picture as its image was opened, by
    // project id, and whether the view shows it in place of the layers.
    std::map<QString, QImage> beforeImages; // _beforeSnapshot
    bool showingBefore = false;              // _showingBefore

    // Rulers, grid, guides.
    bool showRulers = true;
    bool showGrid = false;
    int gridSize = 20;
    std::vector<Guide> guides;
    bool snapEnabled = false;
    int snapThreshold = 6;

    // Tabs and screens.
    std::vector<TabEntry> projects;
    int activeTabIdx = 0;
    int tabCounter = 1; // _tabCounter
    Screen screen = Screen::Welcome;
    bool launched = false; // the editor screen was shown at least once this run

    // The editor's own clipboard (_clipboard, io/clipboard.h): what the last
    // cut or copy took; kept across tabs, replaced by the next cut or copy.
    std::shared_ptr<ClipboardContent> clipboard;

    // Projects.
    // The project id of each entry of `projects`, same order; entries added
    // elsewhere get a fresh id when first asked for (project_tabs.h).
    std::vector<QString> tabProjectIds;

    // Layer panel.
    bool multiSelectMode = false;    // _multiSelectMode: plain clicks toggle membership
    std::vector<int> selectionOrder; // selectedLayerIdxs in the order they were added
    QString distributeMode;          // the Distribute button last used: "h", "v", "grid" or none

    // Panels and workspaces.
    WorkspaceMap workspaces;                   // _workspaces: saved by name
    QString activeWorkspace = kDefaultWorkspace; // _activeWorkspace

    // Where the editor reaches the user and the shell.
    Platform* platform = nullptr;
    // The option bar's values, which the tools read (the shell's). Core code
    // that switches tools goes through them so the bars follow.
    ToolOptions* toolOptions = nullptr;
    EditorListener* listener = nullptr;

    Layer* activeLayer();             // getActiveLayer(); null when the stack is empty
    const Layer* activeLayer() const;

    // Notifications; safe without a listener.
    EditorListener& notify();
    void toast(const QString& message);
    void closeMenus() { notify().closeMenus(); }
};

} // namespace vl
