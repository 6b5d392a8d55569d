// The selection's part of the shell: the marching ants over the document
// view, the Channels panel, the Feather, Refine Edge and Color Range dialogs
// with the colour range's one-shot canvas pick, and their commands.
#pragma once

#include "editor/ui/selection_dialogs.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

namespace vl {

struct EditorState;
class EditorController;
class ChannelsPanel;
class MarchingAntsOverlay;

class SelectionUi : public QObject {
    Q_OBJECT
public:
    explicit SelectionUi(EditorController& controller);
    ~SelectionUi() override;

    // The commands that open the dialogs (idempotent).
    static void registerCommands();

    // The state's selection or saved list changed.
    void selectionChanged();
    void savedSelectionsChanged();

    // featherSelection, refineSelectionEdge, showColorRange.
    void featherSelection();
    void refineSelectionEdge();
    void showColorRange();
    // The colour range's pick: the composite colour at the document point
    // becomes the target; disarms. False when no pick was armed.
    bool pickColorAt(QPointF docPoint);
    bool colorPickArmed() const { return m_pickArmed; }
    // Closes the open selection dialogs as Cancel would; true if any was open.
    bool closeDialogs();

    MarchingAntsOverlay* ants() const { return m_ants; }
    ChannelsPanel* channelsPanel() const { return m_channels; }
    FeatherDialog* featherDialog() const { return m_feather; }
    RefineEdgeDialog* refineDialog() const { return m_refine; }
    ColorRangeDialog* colorRangeDialog() const { return m_colorRange; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorController& m_controller;
    EditorState& m_state;
    MarchingAntsOverlay* m_ants = nullptr;
    ChannelsPanel* m_channels = nullptr;
    QPointer<FeatherDialog> m_feather;
    QPointer<RefineEdgeDialog> m_refine;
    QPointer<ColorRangeDialog> m_colorRange;
    bool m_pickArmed = false;
    int m_redrawListener = 0;
};

} // namespace vl
