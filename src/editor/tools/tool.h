// The interface every tool implements, the pointer event it receives and the
// context it works in. The viewport owns the dispatch (flags, pressure,
// panning); a tool only does its own work on the document.
#pragma once

#include <QPointF>
#include <QString>
#include <QTransform>
#include <Qt>

class QPainter;

namespace vl {

struct EditorState;
class ToolOptions;

struct ToolContext {
    EditorState& state;
    ToolOptions& options;
};

struct ToolEvent {
    enum PointerType { Mouse, Pen, Touch };

    QPointF doc;        // document position; the viewport fills it from `screen`
    QPointF screen;     // position in the canvas area (widget coordinates)
    double pressure = 0; // as reported by the device; 0 when unknown
    PointerType pointerType = Mouse;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    Qt::MouseButton button = Qt::LeftButton;
};

class Tool {
public:
    // What a press asks of the dispatch.
    enum class PressResult {
        Drag, // moves and the release follow (isDrawing stays on)
        Done  // the press did its work; the view returns to idle at once
    };

    virtual ~Tool() = default;

    virtual QString id() const = 0;

    // Called when the tool becomes / stops being the active one.
    virtual void activate(ToolContext&) {}
    virtual void deactivate(ToolContext&) {}

    // A tool that owns the pointer (the pen) gets primary-button presses,
    // every move that is not panning (as drag) and every release directly;
    // the dispatch then leaves isDrawing/interacting to the tool.
    virtual bool ownsPointer() const { return false; }

    virtual PressResult press(ToolContext&, const ToolEvent&) { return PressResult::Drag; }
    // A move while a press is in progress; lastX/lastY still hold the previous position.
    virtual void drag(ToolContext&, const ToolEvent&) {}
    // A move without a press (hover cursors, rubber-band previews).
    virtual void hover(ToolContext&, const ToolEvent&) {}
    virtual void release(ToolContext&, const ToolEvent&) {}
    virtual void doubleClick(ToolContext&, const ToolEvent&) {}
    // Returns true when the tool consumed the key.
    virtual bool key(ToolContext&, int /*qtKey*/, Qt::KeyboardModifiers) { return false; }
    // The system took the pointer away mid-drag.
    virtual void cancel(ToolContext&) {}
    // Paints the tool's previews over the document; `docToView` maps document
    // to canvas-area coordinates.
    virtual void paintOverlay(QPainter&, const QTransform& /*docToView*/) {}
};

} // namespace vl
