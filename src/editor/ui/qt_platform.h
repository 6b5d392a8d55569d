// The shell's Platform: Qt dialogs, the toast area, the system's file
// dialogs and URL handler.
#pragma once

#include "editor/core/platform.h"

#include <QPointer>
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

    // Writes bytes to a path atomically; on failure returns false and an
    // error text for the user.
    static bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

private:
    QPointer<QWidget> m_window;
    QPointer<ToastLabel> m_toast;
    Opener m_opener;
};

} // namespace vl
