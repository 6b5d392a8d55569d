/*
 * Implements the Platform interface with Qt. Toasts go to the toast area, and prompts and
 * confirmations to Qt dialogs on the window. Saves go through the system save chooser and then an
 * atomic write, and opens through the open chooser, which reads each chosen file whole into
 * memory. A table of named file kinds drives both the chooser filter texts and the starting
 * folder: Pictures for images, Documents otherwise. The last accepted folder is remembered, and
 * persisted through setFolderMemory's load/store pair when one is given. Addresses reach the
 * replaceable opener only after isOpenableAddress accepts them.
 */
#include "editor/ui/qt_platform.h"

#include "editor/ui/toast_label.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace vl {

namespace {
// Files larger than this are not read into memory by the chooser.
constexpr qint64 kMaxChosenFileBytes = 2LL * 1024 * 1024 * 1024;

// File kinds as people call them, in the order the choosers list them.
struct FileKind {
    // The label shown for the kind in the chooser filters.
    const char* name;
    QStringList extensions;
    // Decides whether a filter list is headed "All images" and whether the chooser starts in
    // Pictures.
    bool image;
};

// Built once on first call; kindOf hands out pointers into this static table, so they stay valid
// for the whole run.
const std::vector<FileKind>& fileKinds()
{
    static const std::vector<FileKind> kinds{
        {"Vellumine project", {QStringLiteral("vlp")}, false},
        {"PNG image", {QStringLiteral("png")}, true},
        {"JPEG image", {QStringLiteral("jpg"), QStringLiteral("jpeg")}, true},
        {"WebP image", {QStringLiteral("webp")}, true},
        {"GIF image", {QStringLiteral("gif")}, true},
        {"BMP image", {QStringLiteral("bmp")}, true},
        {"TIFF image", {QStringLiteral("tif"), QStringLiteral("tiff")}, true},
        {"SVG image", {QStringLiteral("svg")}, true},
        {"Layered PSD document", {QStringLiteral("psd")}, true},
        {"JSON project", {QStringLiteral("json")}, false},
        {"Cube colour look-up table", {QStringLiteral("cube")}, false},
        {"3DL colour look-up table", {QStringLiteral("3dl")}, false},
        {"Text file", {QStringLiteral("txt")}, false},
        {"Style sheet", {QStringLiteral("css")}, false},
    };
    return kinds;
}

// Matches on the lowercased extension and returns the first kind listing it, so "JPEG" finds the
// JPEG image kind; an unknown or empty extension gives nullptr.
const FileKind* kindOf(const QString& extension)
{
    for (const FileKind& k : fileKinds())
        if (k.extensions.contains(extension.toLower()))
            return &k;
    return nullptr;
}

QString extensionOf(const QString& pattern)
{
    // Only "*.ext" patterns yield an extension: "*.PNG" gives "png", while "*" or "photo.png" give
    // an empty string, which callers skip.
    return pattern.startsWith(QLatin1String("*.")) ? pattern.mid(2).toLower() : QString();
}

// A standard location may be unknown (empty) or not yet created on disk; the home folder is the
// last resort.
QString firstExisting(std::initializer_list<QStandardPaths::StandardLocation> places)
{
    for (auto place : places) {
        const QString dir = QStandardPaths::writableLocation(place);
        if (!dir.isEmpty() && QDir(dir).exists())
            return dir;
    }
    return QDir::homePath();
}

} // namespace

// Example: {"*.png", "*.JPG", "*.xyz"} gives "All supported files (*.png *.jpg *.xyz)", then "PNG
// image (*.png)", "JPEG image (*.jpg)" and "XYZ file (*.xyz)". Known kinds come out in table order
// with the table's lowercase spelling, and unknown extensions follow in the caller's order.
QStringList fileDialogFilters(const QStringList& patterns)
{
    QStringList byKind;
    QStringList all;
    bool allImages = true;
    for (const FileKind& kind : fileKinds()) {
        QStringList mine;
        for (const QString& ext : kind.extensions)
            if (patterns.contains(QStringLiteral("*.") + ext, Qt::CaseInsensitive))
                mine << QStringLiteral("*.") + ext;
        if (mine.isEmpty())
            continue;
        allImages = allImages && kind.image;
        byKind << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(kind.name), mine.join(QLatin1Char(' ')));
        all << mine;
    }
    // Kinds without a name of their own still open, under their extension.
    for (const QString& pattern : patterns) {
        const QString ext = extensionOf(pattern);
        // Known kinds were already listed by the first loop; skipping them here avoids a second
        // entry for "*.JPG".
        if (ext.isEmpty() || kindOf(ext))
            continue;
        allImages = false;
        byKind << QStringLiteral("%1 file (%2)").arg(ext.toUpper(), pattern);
        all << pattern;
    }
    // No summary entry for zero or one kind; an empty result leaves the chooser without a filter.
    if (byKind.size() <= 1)
        return byKind;
    const QString every = allImages ? QStringLiteral("All images") : QStringLiteral("All supported files");
    return QStringList{QStringLiteral("%1 (%2)").arg(every, all.join(QLatin1Char(' ')))} + byKind;
}

// Uses the name's own extension, not every extension of its kind. "photo.JPEG" gives "JPEG image
// (*.jpeg)", "notes.abc" gives "ABC file (*.abc)", and a name without a suffix gives an empty
// filter.
QString saveDialogFilter(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext.isEmpty())
        return {};
    const FileKind* kind = kindOf(ext);
    const QString name = kind ? QString::fromUtf8(kind->name) : ext.toUpper() + QStringLiteral(" file");
    return QStringLiteral("%1 (*.%2)").arg(name, ext);
}

// The default opener; setOpener can swap it out.
QtPlatform::QtPlatform(QWidget* window, ToastLabel* toastArea)
    : m_window(window)
    , m_toast(toastArea)
    , m_opener([](const QString& address) { return QDesktopServices::openUrl(QUrl(address)); })
{
}

void QtPlatform::toast(const QString& message)
{
    // m_toast is a QPointer, so once the toast area is destroyed, messages are dropped.
    if (m_toast)
        m_toast->showMessage(message);
}

std::optional<QString> QtPlatform::prompt(const QString& message, const QString& defaultValue)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_window, QStringLiteral("Vellumine"), message,
                                               QLineEdit::Normal, defaultValue, &ok);
    // ok is false on Cancel, so nullopt tells a cancel apart from an accepted empty text.
    if (!ok)
        return std::nullopt;
    return text;
}

bool QtPlatform::confirm(const QString& message)
{
    // Closing the box or choosing Cancel both count as false.
    return QMessageBox::question(m_window, QStringLiteral("Vellumine"), message,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

bool QtPlatform::writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Could not save the file: %1").arg(file.errorString());
        return false;
    }
    // A short write counts as a failure too, and cancelWriting then discards the temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Could not save the file: %1").arg(file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

QString QtPlatform::startFolder(bool images) const
{
    // A remembered folder that has since been removed is ignored.
    if (!m_lastFolder.isEmpty() && QDir(m_lastFolder).exists())
        return m_lastFolder;
    if (images)
        return firstExisting({QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation});
    return firstExisting({QStandardPaths::DocumentsLocation, QStandardPaths::PicturesLocation});
}

void QtPlatform::rememberFolderOf(const QString& path)
{
    // Keeps the chosen file's folder, not the file itself.
    m_lastFolder = QFileInfo(path).absolutePath();
    if (m_folderMemory.store)
        m_folderMemory.store(m_lastFolder);
}

void QtPlatform::setFolderMemory(FolderMemory memory)
{
    m_folderMemory = std::move(memory);
    // Loaded once here; an empty stored value keeps whatever folder this run already had.
    if (m_folderMemory.load)
        if (const QString folder = m_folderMemory.load(); !folder.isEmpty())
            m_lastFolder = folder;
}

bool QtPlatform::saveBytes(const QByteArray& bytes, const QString& suggestedName, const QString& mediaType)
{
    const QString base = safeBaseName(suggestedName);
    // The media type decides first; otherwise the suggested name's extension does, so "out.png"
    // with an empty media type still starts in Pictures.
    const bool image = mediaType.startsWith(QLatin1String("image/"))
        || (kindOf(QFileInfo(base).suffix()) && kindOf(QFileInfo(base).suffix())->image);
    const QString path = QFileDialog::getSaveFileName(m_window, QStringLiteral("Save"),
                                                      QDir(startFolder(image)).filePath(base), saveDialogFilter(base));
    // An empty path means the chooser was cancelled: nothing is remembered or written.
    if (path.isEmpty())
        return false;
    rememberFolderOf(path);
    QString error;
    if (!writeFileAtomically(path, bytes, &error)) {
        toast(error);
        return false;
    }
    return true;
}

std::vector<ChosenFile> QtPlatform::chooseFiles(const QStringList& filters, bool multiple)
{
    const QStringList patterns = nameFiltersFor(filters);
    const QString filter = fileDialogFilters(patterns).join(QStringLiteral(";;"));
    // Images only when there is at least one pattern and every one is a known image kind;
    // {"*.png", "*.vlp"} starts in Documents.
    bool images = !patterns.isEmpty();
    for (const QString& pattern : patterns) {
        const FileKind* kind = kindOf(extensionOf(pattern));
        images = images && kind && kind->image;
    }
    const QString start = startFolder(images);
    QStringList paths;
    if (multiple)
        paths = QFileDialog::getOpenFileNames(m_window, QStringLiteral("Open"), start, filter);
    else if (const QString p = QFileDialog::getOpenFileName(m_window, QStringLiteral("Open"), start, filter); !p.isEmpty())
        paths << p;
    if (!paths.isEmpty())
        rememberFolderOf(paths.front());

    std::vector<ChosenFile> out;
    for (const QString& path : paths) {
        QFile f(path);
        // The size check comes before reading; a file over 2 GiB is skipped with a toast while the
        // other chosen files still load.
        if (f.size() > kMaxChosenFileBytes) {
            toast(QStringLiteral("%1 is too large to open").arg(QFileInfo(path).fileName()));
            continue;
        }
        if (!f.open(QIODevice::ReadOnly)) {
            toast(QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), f.errorString()));
            continue;
        }
        ChosenFile c;
        c.name = QFileInfo(path).fileName();
        c.mediaType = mediaTypeForName(c.name);
        c.bytes = f.readAll();
        out.push_back(std::move(c));
    }
    return out;
}

OpenResult QtPlatform::openAddress(const QString& address)
{
    if (!isOpenableAddress(address))
        return OpenResult::Refused;
    // Refused is decided before the opener is asked; a missing opener or one returning false gives
    // Failed.
    return m_opener && m_opener(address) ? OpenResult::Opened : OpenResult::Failed;
}

} // namespace vl
