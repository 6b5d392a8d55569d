// An EditorListener that counts each notification, for tests of document
// operations.
#pragma once

#include "editor/core/editor_listener.h"

namespace vltest {

// Each override only increments its own counter and does nothing else, so a test reads how often
// an operation sent each notification from the matching field.
class RecordingListener : public vl::EditorListener {
public:
    // Every counter starts at zero, so a fresh listener per test gives counts from that test
    // alone.
    int redraws = 0;
    int canvasSizes = 0;
    int layers = 0;
    int histories = 0;
    int layerEffects = 0;
    int tabs = 0;
    int screens = 0;
    int menusClosed = 0;
    int fits = 0;
    int steps = 0;
    int leavings = 0;

    void redrawRequested() override { ++redraws; }
    void canvasSizeChanged() override { ++canvasSizes; }
    void layersChanged() override { ++layers; }
    void historyChanged() override { ++histories; }
    void layerEffectsChanged() override { ++layerEffects; }
    void tabsChanged() override { ++tabs; }
    void screenChanged() override { ++screens; }
    void closeMenus() override { ++menusClosed; }
    void fitRequested() override { ++fits; }
    void stepRecorded() override { ++steps; }
    void leavingDocument() override { ++leavings; }
};

} // namespace vltest
