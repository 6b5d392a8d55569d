// The Layers panel: a tool row, the blend mode and opacity of the selection,
// and one row per layer (top of the stack first) with visibility, thumbnail,
// mask thumbnail, name, badges and marks. Clicks select, a double-click
// renames in place, a drag reorders, a right-click asks for the context menu.
// The panel rebuilds when told to (EditorListener::layersChanged); its own
// actions change the state, which notifies in turn.
#pragma once

#include "editor/core/layer_thumbnails.h"

#include <QWidget>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace vl {

struct EditorState;
class LayersPanel;

// The mime type of a dragged row: the dragged layer's index as text.
inline constexpr char kLayerRowMime[] = "application/x-vellumine-layer-row";

// One row of the panel; rows are kept and refilled between rebuilds.
class LayerRow : public QWidget {
    Q_OBJECT
public:
    LayerRow(LayersPanel& panel, QWidget* parent);

    int index() const { return m_index; }
    bool isActiveRow() const { return m_active; }
    bool isSelectedRow() const { return m_selected; }
    bool isGroupRow() const { return m_group; }
    bool isAdjustmentRow() const { return m_adjustment; }
    bool isClippedRow() const { return m_clipped; }

    QToolButton* visibilityButton() const { return m_visibility; }
    QLabel* thumbnailLabel() const { return m_thumb; }
    QToolButton* maskButton() const { return m_mask; }
    QLabel* nameLabel() const { return m_name; }
    QLineEdit* nameEditor() const { return m_editor; }
    QLabel* countBadge() const { return m_count; }
    QLabel* fxBadge() const { return m_fx; }
    QLabel* clipMark() const { return m_clipMark; }
    // How many times the thumbnail pixmap was replaced (a rebuild replaces it
    // only when the layer's pixels changed).
    int thumbnailUpdates() const { return m_thumbUpdates; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class LayersPanel;

    LayersPanel& m_panel;
    int m_index = -1;
    bool m_active = false, m_selected = false, m_group = false, m_adjustment = false, m_clipped = false;
    qint64 m_thumbKey = 0;
    qint64 m_maskKey = 0;
    int m_thumbUpdates = 0;
    QPoint m_pressPos;
    bool m_pressed = false;
    QWidget* m_indent = nullptr;
    QLabel* m_clipMark = nullptr;
    QToolButton* m_visibility = nullptr;
    QLabel* m_thumb = nullptr;
    QToolButton* m_mask = nullptr;
    QLabel* m_name = nullptr;
    QLineEdit* m_editor = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_fx = nullptr;
};

class LayersPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThumbSize = 28;
    static constexpr int kMaskThumbSize = 14;

    explicit LayersPanel(EditorState& state, QWidget* parent = nullptr);

    // renderLayersPanel: the active index joins the selection, rows follow
    // the stack (thumbnails redrawn only for changed pixels), the blend and
    // opacity controls show the active layer.
    void rebuild();
    // Something answers layerStylesRequested (the layer styles dialog):
    // until then the styles button is hidden and the badge opens nothing.
    bool layerStylesAvailable() const;
    // Highlights the multi-select button from the state.
    void showMultiSelectMode();

    EditorState& state() { return m_state; }
    LayerThumbnails& thumbnails() { return m_thumbnails; }
    int rowCount() const { return int(m_rows.size()); }
    LayerRow* row(int idx) const;
    QComboBox* blendBox() const { return m_blend; }
    QSpinBox* opacityField() const { return m_opacity; }
    // A tool row button by object name ("layers-add", "layers-delete"...).
    QToolButton* toolButton(const QString& objectName) const;

    // What the rows report; public so that the shell's narrow layouts and
    // tests can drive them.
    void rowClicked(int idx, Qt::KeyboardModifiers modifiers);
    void rowRightClicked(int idx, const QPoint& globalPos);
    void rowDropped(int from, int to);
    void maskClicked(int idx);
    void nameDoubleClicked(int idx);
    // Replaces row idx's name by a field holding it, all selected.
    void beginRename(int idx);
    // Ends the field: commit sets a trimmed, non-empty, different name and
    // records "Rename Layer"; otherwise the old name stays.
    void finishRename(bool commit);
    // The row whose name is being edited, or -1.
    int renamingRow() const { return m_renameIdx; }

Q_SIGNALS:
    // The row `idx` became the only selected, active layer; the layer context
    // menu belongs at `globalPos`.
    void contextMenuRequested(int idx, const QPoint& globalPos);
    // The "fx" button or a double-click on an "fx" badge.
    void layerStylesRequested();
    // A double-click on an adjustment layer's name.
    void adjustmentEditRequested(int idx);
    // The "Export Layer as PNG" button.
    void exportLayerRequested();

private:
    QToolButton* addToolButton(const QString& text, const QString& tip, const QString& name);
    void fillRow(LayerRow& row, int idx);

    EditorState& m_state;
    LayerThumbnails m_thumbnails;
    std::vector<LayerRow*> m_rows;
    std::vector<QToolButton*> m_tools;
    QComboBox* m_blend = nullptr;
    QSpinBox* m_opacity = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    int m_renameIdx = -1;
};

} // namespace vl
