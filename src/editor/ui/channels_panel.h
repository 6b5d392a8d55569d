// The Channels panel: rows "RGB", "Red", "Green", "Blue" and "Alpha" (the
// colour rows with a 28 x 20 thumbnail), one of them active; a click shows
// that channel in the document view until its next redraw. Below, the
// "Saved Selections" section: Save Selection, Load Selection and one row per
// saved selection, oldest first; a click on a row loads it.
#pragma once

#include <QWidget>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace vl {

struct EditorState;
class DocumentView;

class ChannelsPanel : public QWidget {
    Q_OBJECT
public:
    ChannelsPanel(EditorState& state, DocumentView& view, QWidget* parent = nullptr);

    // updateChannelThumbs: reads the composite's top-left area again.
    void updateChannelThumbs();
    // Row highlight follows state.activeChannel.
    void showActiveChannel();
    // _renderSavedSelections.
    void rebuildSavedSelections();

    QPushButton* channelRow(const QString& channel) const;
    std::vector<QPushButton*> savedRows() const { return m_savedRows; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* loadButton() const { return m_load; }
    // The thumbnails were drawn at least once since they went stale.
    bool thumbnailsCurrent() const { return !m_stale; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    EditorState& m_state;
    DocumentView& m_view;
    std::vector<QPushButton*> m_rows; // rgb, red, green, blue, alpha
    QPushButton* m_save = nullptr;
    QPushButton* m_load = nullptr;
    QVBoxLayout* m_savedList = nullptr;
    std::vector<QPushButton*> m_savedRows;
    bool m_stale = true;
};

} // namespace vl
