// Live previews of pixel operations on a layer, computed off the interface
// thread.
//
// A dialog that previews an operation live (filters, tone curves, looks,
// effect presets) opens a LivePreview over one rectangle of the active
// layer. The preview keeps the layer's pixels as they were. Each control
// change calls request() with the operation at the control's new value; the
// operation runs on a worker thread on a fresh copy of the saved pixels, so
// effects never accumulate. While one run is going, newer requests replace
// each other and the running one is asked to stop: only the latest value is
// ever computed next, and a result that is no longer the latest is dropped.
// A finished result becomes the layer's surface in one swap on the interface
// thread (no pixel work there), followed by composite().
//
//     LivePreview preview(state, region);           // saves the pixels
//     preview.request([v](PixelBlock& b, WorkControl& c) { myOp(b, v, &c); });
//     ...
//     preview.whenSettled([&] { commit(); });       // Apply: once the latest
//                                                   // value is on the layer
//     preview.restore();                            // Cancel
//
// Apply gives exactly the pixels of a direct run: both go through
// runOnRegion(), which reads the region as a pixel block, runs the operation
// and writes the block back. Without an event loop (the command line, tests)
// waitSettled() finishes the work on the calling thread's behalf.
#pragma once

#include "editor/imaging/kernels/pixel_ops.h"

#include <QImage>
#include <QRect>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vl {

struct EditorState;
class Layer;

// What a running operation shares with whoever waits for it: a request to
// stop early and how far it got. Kernels check stopRequested() between rows
// and report rows with addDone(); both are safe from any thread.
class WorkControl {
public:
    bool stopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    // Units of work: the operation sets the total once, then adds as it goes.
    void setTotal(int64_t total) { m_total.store(total, std::memory_order_relaxed); }
    void addDone(int64_t units) { m_done.fetch_add(units, std::memory_order_relaxed); }
    // 0..1; 0 before the operation set a total.
    double progress() const;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_total{0};
    std::atomic<int64_t> m_done{0};
};

// Changes `block` (the region's pixels, non-premultiplied RGBA) in place.
// Runs on a worker thread; it may return early when control.stopRequested().
using PixelOperation = std::function<void(PixelBlock& block, WorkControl& control)>;

// The direct run: reads `region` of `surface` (outside pixels read as
// transparent black), runs `op`, writes the block back at the region's
// origin (only pixels inside the surface are stored). False, with the
// surface untouched, when the operation was stopped.
bool runOnRegion(QImage& surface, const QRect& region, const PixelOperation& op, WorkControl* control = nullptr);

class LivePreview {
public:
    // Saves the active layer's surface. `region` is in the layer surface's
    // own pixel coordinates. Without an active layer the preview is invalid
    // and every call does nothing.
    LivePreview(EditorState& state, const QRect& region);
    // Stops any running work; leaves the layer as it is (call restore()
    // first to cancel).
    ~LivePreview();
    LivePreview(const LivePreview&) = delete;
    LivePreview& operator=(const LivePreview&) = delete;

    bool isValid() const;
    QRect region() const;
    // The layer's surface as it was when the preview started.
    const QImage& original() const;
    // The previewed layer (null when it is gone or the preview is invalid).
    Layer* layer() const;

    // Asks for the operation to be shown: started now when nothing runs,
    // else queued in place of any earlier queued request.
    void request(PixelOperation op);
    // Work was requested that is not on the layer yet.
    bool pending() const;
    // Progress of the run in flight, 0..1 (0 when none).
    double progress() const;
    // Runs `done` on the interface thread once the latest request is on the
    // layer (straight away when nothing is pending). A later call replaces
    // an earlier one that has not run yet.
    void whenSettled(std::function<void()> done);
    // Blocks until the latest request is on the layer.
    void waitSettled();
    // Drops the queued request and stops the running one; the layer keeps
    // whatever was last shown.
    void abandon();
    // Cancel: abandon(), then the saved surface goes back on the layer,
    // byte for byte, and composite() is called.
    void restore();
    // The layer's surface differs from the saved one.
    bool changed() const;

    // Called on the interface thread after each result went on the layer.
    void setShownCallback(std::function<void()> shown);

    // Number of results that went on the layer; and of results dropped as stale.
    int shownCount() const;
    int droppedCount() const;

    // Runs every request inline on the calling thread (tests that want
    // determinism without waiting, and callers already on a worker).
    static void setSynchronous(bool on);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace vl
