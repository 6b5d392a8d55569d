// Image files dropped on the document view become layers: while files are
// dragged over the view a dashed overlay reads "Drop images here to add as
// layers"; the drop reads the image files (local files only, within the
// size cap) and hands them to dropImageFiles as one history step.
#pragma once

#include "editor/core/platform.h"

#include <QObject>
#include <vector>

class QLabel;
class QMimeData;
class QWidget;

namespace vl {

struct EditorState;

// The local files of `mime` whose media type (by extension) is an image,
// read whole; files above `maxBytes` or that cannot be read are left out.
std::vector<ChosenFile> readDroppedImageFiles(const QMimeData& mime, qint64 maxBytes = qint64(1) << 30);

// Installed on a view: accepts file drags as copies while a document is
// open, shows the overlay, and drops the files into the document.
class FileDropTarget : public QObject {
public:
    FileDropTarget(EditorState& state, QWidget* view);

    // The overlay, for tests.
    QLabel* overlay() const { return m_overlay; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorState& m_state;
    QWidget* m_view;
    QLabel* m_overlay;
};

} // namespace vl
