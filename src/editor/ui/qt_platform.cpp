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
}

QtPlatform::QtPlatform(QWidget* window, ToastLabel* toastArea)
    : m_window(window)
    , m_toast(toastArea)
    , m_opener([](const QString& address) { return QDesktopServices::openUrl(QUrl(address)); })
{
}

void QtPlatform::toast(const QString& message)
{
    if (m_toast)
        m_toast->showMessage(message);
}

std::optional<QString> QtPlatform::prompt(const QString& message, const QString& defaultValue)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_window, QStringLiteral("Vellumine"), message,
                                               QLineEdit::Normal, defaultValue, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

bool QtPlatform::confirm(const QString& message)
{
    return QMessageBox::question(m_window, QStringLiteral("Vellumine"), message,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

bool QtPlatform::writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Could not save the file: %1").arg(file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Could not save the file: %1").arg(file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

bool QtPlatform::saveBytes(const QByteArray& bytes, const QString& suggestedName, const QString& mediaType)
{
    const QString base = safeBaseName(suggestedName);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    QString filter;
    const QString ext = QFileInfo(base).suffix();
    if (!ext.isEmpty())
        filter = QStringLiteral("%1 (*.%2)").arg(mediaType.isEmpty() ? ext.toUpper() : mediaType, ext);
    const QString path = QFileDialog::getSaveFileName(m_window, QStringLiteral("Save"), QDir(dir).filePath(base), filter);
    if (path.isEmpty())
        return false;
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
    const QString filter = patterns.isEmpty() ? QString()
                                              : QStringLiteral("Supported files (%1)").arg(patterns.join(QLatin1Char(' ')));
    QStringList paths;
    if (multiple)
        paths = QFileDialog::getOpenFileNames(m_window, QStringLiteral("Open"), QString(), filter);
    else if (const QString p = QFileDialog::getOpenFileName(m_window, QStringLiteral("Open"), QString(), filter); !p.isEmpty())
        paths << p;

    std::vector<ChosenFile> out;
    for (const QString& path : paths) {
        QFile f(path);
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
    return m_opener && m_opener(address) ? OpenResult::Opened : OpenResult::Failed;
}

} // namespace vl
