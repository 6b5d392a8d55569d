// Dropping image files on the document view; see file_drops.h.
#include "editor/ui/file_drops.h"

#include "editor/core/editor_state.h"
#include "editor/io/clipboard.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace vl {

std::vector<ChosenFile> readDroppedImageFiles(const QMimeData& mime, qint64 maxBytes)
{
    std::vector<ChosenFile> files;
    for (const QUrl& url : mime.urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        ChosenFile file;
        file.name = info.fileName();
        file.mediaType = mediaTypeForName(file.name);
        // The type is judged from the file name's extension through mediaTypeForName, not from the
        // content, and these checks run before any read.
        if (!file.mediaType.startsWith(QLatin1String("image/")) || !info.isFile() || info.size() > maxBytes)
            continue;
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        file.bytes = f.readAll();
        files.push_back(std::move(file));
    }
    return files;
}

// Parented to the view, so it is destroyed with it. The overlay label is a child of the view and
// stays hidden until a drag enters.
FileDropTarget::FileDropTarget(EditorState& state, QWidget* view)
    : QObject(view)
    , m_state(state)
    , m_view(view)
    , m_overlay(new QLabel(QStringLiteral("Drop images here to add as layers"), view))
{
    m_overlay->setObjectName(QStringLiteral("document-drop"));
    m_overlay->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the overlay to the view beneath it.
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay->setStyleSheet(QStringLiteral(
        "QLabel#document-drop { border: 3px dashed #6b8cff; border-radius: 12px; color: #ffffff;"
        " background: rgba(107, 140, 255, 40); font-size: 18px; font-weight: 600; }"));
    m_overlay->hide();
    view->setAcceptDrops(true);
    view->installEventFilter(this);
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        // Without URLs, or with no layers, the event goes on to the view unhandled and no overlay
        // shows.
        if (!e->mimeData()->hasUrls() || m_state.layers.empty())
            return false;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (event->type() == QEvent::DragEnter) {
            // Geometry is set only on enter, inset 16 pixels on each side; an 800×600 view gives a
            // 768×568 overlay at (16,16).
            m_overlay->setGeometry(m_view->rect().adjusted(16, 16, -16, -16));
            m_overlay->raise();
            m_overlay->show();
        }
        return true;
    }
    case QEvent::DragLeave:
        // Returns false so the view still receives the leave event.
        m_overlay->hide();
        return false;
    case QEvent::Drop: {
        m_overlay->hide();
        auto* e = static_cast<QDropEvent*>(event);
        if (m_state.layers.empty())
            return false;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // Uses the default cap of 1 GiB per file; a drop whose files are all filtered out changes
        // nothing.
        const std::vector<ChosenFile> files = readDroppedImageFiles(*e->mimeData());
        if (!files.empty())
            dropImageFiles(m_state, files);
        return true;
    }
    default:
        return false;
    }
}

} // namespace vl
