// The drawing state that save() pushes and restore() pops; private to the
// Context2D implementation files.
#pragma once

#include "editor/core/canvas/canvas_clip.h"
#include "editor/core/canvas/context2d.h"

namespace vl {

struct Context2D::State {
    QTransform transform;
    std::shared_ptr<const ClipMask> clip; // null: no clip

    double globalAlpha = 1;
    CompositeOp op = CompositeOp::SourceOver;
    FilterChain filter;
    QString filterText = QStringLiteral("none");

    CanvasStyle fillStyle;
    CanvasStyle strokeStyle;

    QColor shadowColor = QColor(0, 0, 0, 0);
    double shadowBlur = 0;
    double shadowOffsetX = 0;
    double shadowOffsetY = 0;

    double lineWidth = 1;
    LineCap lineCap = LineCap::Butt;
    LineJoin lineJoin = LineJoin::Miter;
    double miterLimit = 10;
    std::vector<double> lineDash;
    double lineDashOffset = 0;

    TextStyle text;
    QString letterSpacingText = QStringLiteral("0px");

    bool smoothing = true;
    SmoothingQuality smoothingQuality = SmoothingQuality::Low;
};

} // namespace vl
