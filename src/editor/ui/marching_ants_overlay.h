// The marching ants over the document view: an overlay painter and the
// 100 ms timer that advances the dash offset. The timer runs exactly while a
// selection exists; each tick repaints only the band of the view the
// outline covers, over the composite as last drawn.
#pragma once

#include <QObject>
#include <QRegion>
#include <QTimer>

namespace vl {

struct EditorState;
class DocumentView;

class MarchingAntsOverlay : public QObject {
    Q_OBJECT
public:
    MarchingAntsOverlay(EditorState& state, DocumentView& view, QObject* parent = nullptr);
    ~MarchingAntsOverlay() override;

    // renderSelection: the selection changed (or went): the old ants are
    // wiped, the new ones drawn, the timer started or stopped.
    void selectionChanged();
    // One tick of the timer: stops without a selection, else advances the
    // dash offset and repaints the band.
    void tick();

    bool isRunning() const { return m_timer.isActive(); }
    int dashOffset() const { return m_offset; }
    // The band of the view the ants cover now.
    QRegion band() const;

private:
    EditorState& m_state;
    DocumentView& m_view;
    QTimer m_timer;
    int m_painter = 0;
    int m_offset = 0;
    QRegion m_drawn; // where the ants were last asked to be drawn
};

} // namespace vl
