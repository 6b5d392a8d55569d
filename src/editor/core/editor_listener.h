// What the editor tells the shell: panels to rebuild, a redraw to schedule,
// screens to switch. Every method has an empty default so tests and partial
// shells implement only what they watch.
#pragma once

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
};

} // namespace vl
