// The one main window: title, sizes, the toast area, and the question asked
// before closing over unsaved changes.
#pragma once

#include "editor/ui/app_config.h"

#include <QMainWindow>
#include <functional>
#include <memory>

namespace vl {

class QtPlatform;
class ToastLabel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const AppConfig& config, QWidget* parent = nullptr);
    ~MainWindow() override;

    QtPlatform& platform() { return *m_platform; }
    const AppConfig& config() const { return m_config; }

    // Replaces the start placeholder by the window's real content (the
    // screens); the toast area stays above it.
    void setContent(QWidget* content);
    ToastLabel* toastArea() const { return m_toast; }

    // Asked before the window closes; true means there is work to lose.
    void setUnsavedChangesQuery(std::function<bool()> query) { m_hasUnsavedChanges = std::move(query); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppConfig m_config;
    ToastLabel* m_toast = nullptr;
    QWidget* m_placeholder = nullptr;
    std::unique_ptr<QtPlatform> m_platform;
    std::function<bool()> m_hasUnsavedChanges;
};

} // namespace vl
