// The rulers along the top and left edges of the document view: ticks and
// document coordinates for the current zoom and pan, and the place guides
// are dragged out of (and back into).
#pragma once

#include <QFont>
#include <QRectF>
#include <QWidget>
#include <optional>
#include <vector>

class QFontMetricsF;

namespace vl {

struct EditorState;
class DocumentView;

// One numbered tick: its value in document pixels, its place along the strip
// and the box its label takes in the strip's coordinates.
struct RulerLabel {
    int value;
    double offset;
    QRectF box;
};

// The rulers' 8-pixel monospace font.
QFont rulerFont();
// The tick step in document pixels: the table's step for the zoom, widened
// along 1-2-5 steps until the widest label of the document fits between
// two ticks with room to spare.
int rulerLabelStep(double zoom, int extent, const QFontMetricsF& metrics);
// The ticks and label boxes of a strip `length` long.
std::vector<RulerLabel> rulerLabels(const EditorState& state, Qt::Orientation ruler, double length,
                                    const QFontMetricsF& metrics);

class RulerWidget : public QWidget {
    Q_OBJECT
public:
    // A horizontal ruler runs along the top edge (x coordinates); a vertical
    // one along the left edge (y coordinates).
    RulerWidget(EditorState& state, DocumentView& view, Qt::Orientation orientation, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }

    // The guide being dragged out of this ruler, in document pixels along the
    // axis it will mark; empty when no drag is in progress.
    std::optional<double> pendingGuide() const { return m_pending; }

Q_SIGNALS:
    void guidePreviewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Document position of a pointer given in this ruler's coordinates.
    QPointF documentPoint(const QPointF& local) const;
    bool overView(const QPointF& local) const;

    EditorState& m_state;
    DocumentView& m_view;
    Qt::Orientation m_orientation;
    bool m_pressed = false;
    bool m_dragged = false;
    QPointF m_pressPos;
    std::optional<double> m_pending;
};

} // namespace vl
