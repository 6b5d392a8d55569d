// The Navigator: a 240 x 150 thumbnail of the composited document on "#222",
// the visible part of the view outlined on it, and a click (or drag) that
// centres the view on the document point under the pointer.
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace vl {

struct EditorState;

// Where the document sits in the thumbnail area: scale and top-left offset.
struct NavigatorMapping {
    double scale = 0;
    QPointF offset;
};
inline constexpr int kNavigatorWidth = 240;
inline constexpr int kNavigatorHeight = 150;

// s = min(240 / docW, 150 / docH), the scaled document centred.
NavigatorMapping navigatorMapping(int docW, int docH);
// The view's visible document part mapped into the thumbnail, clamped to it.
QRectF navigatorViewportRect(const EditorState& state);
// Pans the view so the document point under thumbnail point `at` lands in the
// centre of the view, then refreshes the view transform.
void navigateTo(EditorState& state, QPointF at);

class NavigatorPanel : public QWidget {
    Q_OBJECT
public:
    explicit NavigatorPanel(EditorState& state, QWidget* parent = nullptr);

    // updateNavigator: renders the thumbnail again (after a redraw).
    void updateNavigator();
    // Only the viewport outline moved (pan, zoom).
    void updateViewport() { update(); }
    const QImage& thumbnail() const { return m_thumb; }
    // True when it is worth rendering: shown and expanded somewhere.
    bool isShowing() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    EditorState& m_state;
    QImage m_thumb;
    bool m_stale = true;
};

} // namespace vl
