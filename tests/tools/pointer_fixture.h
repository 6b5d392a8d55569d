// A small document driven through the pointer dispatch as the view drives
// it: the canvas area is the document's size, so at zoom 1 screen and
// document coordinates coincide.
#pragma once

#include "tools/brush_test_fixture.h"

#include "editor/core/editor_listener.h"
#include "editor/tools/pointer_dispatch.h"
#include "editor/tools/tool_options.h"
#include "editor/tools/viewport.h"

#include <QPainter>
#include <QRectF>
#include <vector>

// Collects the areas tools report for their previews.
class PreviewListener : public vl::EditorListener {
public:
    std::vector<QRectF> areas;
    int selectionChanges = 0;
    void interactionChanged(const QRectF& docArea) override { areas.push_back(docArea); }
    void selectionChanged() override { ++selectionChanges; }
};

class PointerFixture : public BrushFixture {
protected:
    void SetUp() override
    {
        BrushFixture::SetUp();
        state.viewSize = QSizeF(state.docW, state.docH);
        state.listener = &listener;
    }

    // The document is resized: the canvas area follows, so the mapping stays 1:1.
    void setDocument(int w, int h)
    {
        state.docW = w;
        state.docH = h;
        state.viewSize = QSizeF(w, h);
    }

    static vl::ToolEvent at(double x, double y, Qt::MouseButton button = Qt::LeftButton)
    {
        vl::ToolEvent e;
        e.screen = QPointF(x, y);
        e.button = button;
        return e;
    }

    void use(const char* tool) { vl::setTool(state, options, QString::fromLatin1(tool)); }
    void press(double x, double y, Qt::MouseButton button = Qt::LeftButton)
    {
        vl::pointerPress(state, options, at(x, y, button));
    }
    void move(double x, double y) { vl::pointerMove(state, options, at(x, y)); }
    void release(double x, double y) { vl::pointerRelease(state, options, at(x, y)); }
    // Makes a w x h layer at (x, y) filled with `fill` the only, active layer.
    vl::Layer& onlyLayer(int w, int h, vltest::Rgba fill, double x = 0, double y = 0)
    {
        state.layers.clear();
        vl::Layer& l = addLayer(QStringLiteral("Layer"), fill, w, h);
        l.x = x;
        l.y = y;
        state.activeLayerIdx = 0;
        return l;
    }
    // Sets the pixels of `r` to `c` (not blended).
    static void paintRect(vl::Layer& l, QRect r, vltest::Rgba c)
    {
        QPainter p(&l.canvas);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, QColor(c[0], c[1], c[2], c[3]));
    }

    // Press at the first point, a move to each following one, release at the last.
    void drag(const std::vector<QPointF>& points)
    {
        press(points.front().x(), points.front().y());
        for (size_t i = 1; i < points.size(); ++i)
            move(points[i].x(), points[i].y());
        release(points.back().x(), points.back().y());
    }
    void click(double x, double y)
    {
        press(x, y);
        release(x, y);
    }

    vl::ToolOptions options;
    PreviewListener listener;
};
