// The shell's Platform: Qt dialogs, the toast area, the system's file
// dialogs and URL handler.
#pragma once

#include "editor/core/platform.h"

#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

namespace vl {

class ToastLabel;

class QtPlatform : public Platform {
public:
    // Hands an accepted address to the system (QDesktopServices by default;
    // tests replace it).
    using Opener = std::function<bool(const QString&)>;

    explicit QtPlatform(QWidget* window, ToastLabel* toastArea);

    void toast(const QString& message) override;
    std::optional<QString> prompt(const QString& message, const QString& defaultValue) override;
    bool confirm(const QString& message) override;
    bool saveBytes(const QByteArray& bytes, const QString& suggestedName, const QString& mediaType) override;
    std::vector<ChosenFile> chooseFiles(const QStringList& filters, bool multiple) override;
    OpenResult openAddress(const QString& address) override;

    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // Where the file choosers keep the last folder between runs (a settings
    // key, say). Without one it is kept for this run only.
    struct FolderMemory {
        std::function<QString()> load;
        std::function<void(const QString&)> store;
    };
    void setFolderMemory(FolderMemory memory);
    // Where the next chooser opens: the last folder a chooser was accepted
    // in, else the user's Pictures (for images) or Documents folder.
    QString startFolder(bool images) const;

    // Writes bytes to a path atomically; on failure returns false and an
    // error text for the user.
    static bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

private:
    void rememberFolderOf(const QString& path);

    QPointer<QWidget> m_window;
    QPointer<ToastLabel> m_toast;
    Opener m_opener;
    FolderMemory m_folderMemory;
    QString m_lastFolder;
};

// The choosers' type filters, named for people: "PNG image (*.png)", one a
// kind, after an "All images (…)" or "All supported files (…)" entry when
// there are several. `patterns` are "*.ext" patterns.
QStringList fileDialogFilters(const QStringList& patterns);
// The save chooser's filter for a file name's extension: "PNG image (*.png)".
QString saveDialogFilter(const QString& fileName);

} // namespace vl
