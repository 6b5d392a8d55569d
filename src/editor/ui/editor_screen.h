// The editor screen: a slim top bar (New, Home), the document view in the
// centre and a status bar with the document size and the zoom. Panels and
// menus of later features attach to the slots it exposes.
#pragma once

#include <QWidget>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace vl {

struct EditorState;
class DocumentView;

class EditorScreen : public QWidget {
    Q_OBJECT
public:
    explicit EditorScreen(EditorState& state, QWidget* parent = nullptr);

    DocumentView* documentView() const { return m_view; }
    QToolButton* newButton() const { return m_new; }
    QToolButton* homeButton() const { return m_home; }
    QLabel* sizeLabel() const { return m_size; }
    QLabel* zoomLabel() const { return m_zoom; }
    // Where later features put their top-bar controls and side panels.
    QHBoxLayout* topBarLayout() const { return m_topBar; }
    QHBoxLayout* centreLayout() const { return m_centre; }

    // Status bar texts: "W × H" and round(zoom × 100) + "%".
    void showDocumentSize(int w, int h);
    void showZoom(double zoom);

Q_SIGNALS:
    void newRequested();
    void homeRequested();

private:
    DocumentView* m_view = nullptr;
    QToolButton* m_new = nullptr;
    QToolButton* m_home = nullptr;
    QLabel* m_size = nullptr;
    QLabel* m_zoom = nullptr;
    QHBoxLayout* m_topBar = nullptr;
    QHBoxLayout* m_centre = nullptr;
};

// "W × H", as the status bar shows a document size.
QString documentSizeText(int w, int h);
// "100%": the zoom as the status bar shows it.
QString zoomText(double zoom);

} // namespace vl
