// What the editor tells the shell: panels to rebuild, a redraw to schedule,
// screens to switch. Every method has an empty default so tests and partial
// shells implement only what they watch.
#pragma once

#include <QRectF>

namespace vl {

class EditorListener {
public:
    virtual ~EditorListener() = default;

    // A redraw of the document view is wanted on the next display frame.
    virtual void redrawRequested() {}
    // docW/docH or the render scale changed: the view surfaces must follow.
    virtual void canvasSizeChanged() {}
    // zoom or pan changed.
    virtual void viewTransformChanged() {}
    virtual void layersChanged() {}
    virtual void historyChanged() {}
    virtual void layerEffectsChanged() {}
    virtual void tabsChanged() {}
    virtual void screenChanged() {}
    virtual void closeMenus() {}
    // The fit-to-view of the viewport (zoomFit) is wanted.
    virtual void fitRequested() {}
    // A recorded step restarts the auto-save timer.
    virtual void stepRecorded() {}
    // Undo, redo or a jump in the history changed the document: it restarts
    // the auto-save timer too, so the saved project follows.
    virtual void historyRestored() {}
    // The active tool changed: tool buttons, option group, status tool field.
    virtual void toolChanged() {}
    // The cursor name of the canvas area changed.
    virtual void cursorChanged() {}
    // Guides, grid visibility or snapping changed.
    virtual void guidesChanged() {}
    // Rulers were shown or hidden.
    virtual void rulersChanged() {}
    // A status bar field (position, tool, size, zoom) changed.
    virtual void statusChanged() {}
    // The brush outline moved, resized, appeared or disappeared.
    virtual void brushOutlineChanged() {}
    // The active tool's previews (Tool::paintOverlay) changed within
    // `docArea`, document coordinates; a null rectangle: anywhere.
    virtual void interactionChanged(const QRectF& /*docArea*/) {}
    // The foreground or background colour (and the picker's hue, sat and
    // bright) changed: swatches, colour panel and CMYK readout follow.
    virtual void colorsChanged() {}
    // The open document is about to be replaced, parked or hidden (Home,
    // another tab, a closed tab, a new or reopened document): work pending
    // for it, the auto-save, must be done now, while it is still open.
    virtual void leavingDocument() {}
    // The selection was replaced or cleared: the marching ants follow.
    virtual void selectionChanged() {}
    // A selection was saved by name (EditorState::savedSelections changed).
    virtual void savedSelectionsChanged() {}
    // The Layers panel's multi-select mode was switched.
    virtual void multiSelectModeChanged() {}
    // The highlighted Distribute button (EditorState::distributeMode) changed.
    virtual void distributeModeChanged() {}
};

} // namespace vl
