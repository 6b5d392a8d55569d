// The document the redraw rows draw: 4000 x 3000, ten layers with mixed blend
// modes and opacities, a masked layer, a clipped layer, a scaled and rotated
// layer, a drop shadow and an outline, so that every path of the compositor a
// real picture takes is on the clock.
#pragma once

#include "editor/core/editor_state.h"

#include <memory>
#include <string>

namespace vl::bench {

// A fresh editor state holding the document (layers index 0 = top), sized
// kWidth x kHeight. About 0.5 GB of layer pixels; the tiled layers are shared
// with the other rows' images (bench_images), the rest are painted here.
std::unique_ptr<EditorState> makeRedrawDocument();

// One line naming each layer's content, mode, opacity and extras, top first.
std::string describeRedrawDocument(const EditorState& state);

} // namespace vl::bench
