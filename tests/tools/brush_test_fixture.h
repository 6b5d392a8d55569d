// A small document for the brush engine tests: a fake platform that records
// toasts, helpers that add layers and run whole strokes.
#pragma once

#include "editor/core/editor_state.h"
#include "editor/tools/brush_engine.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <vector>

class BrushFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        state.platform = &platform;
        state.docW = 40;
        state.docH = 30;
        state.fgColor = QStringLiteral("#ff0000");
        state.bgColor = QStringLiteral("#0000ff");
        state.layers.clear();
        state.activeLayerIdx = 0;
    }

    // Adds a layer at the bottom of the stack, filled with `fill`.
    vl::Layer& addLayer(const QString& name, vltest::Rgba fill = {0, 0, 0, 0}, int w = 40, int h = 30)
    {
        vl::Layer layer(name, w, h);
        layer.canvas = vltest::solid(w, h, fill);
        state.layers.push_back(std::move(layer));
        return state.layers.back();
    }

    // Press at the first point, a move to each following one, release.
    void stroke(vl::PaintTool tool, const std::vector<QPointF>& points, const vl::BrushSettings& settings)
    {
        vl::strokeStart(state, tool, points.front(), settings);
        for (size_t i = 1; i < points.size(); ++i)
            vl::strokeSegment(state, points[i - 1], points[i], settings);
        vl::strokeEnd(state);
    }

    // Pixels of `image` whose alpha is above `threshold`.
    static int countPainted(const QImage& image, int threshold = 0)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += vltest::storedPixel(image, x, y)[3] > threshold;
        return n;
    }

    vl::EditorState state;
    vltest::FakePlatform platform;
};
