// The welcome screen: product name and version, the entries that start a
// document, and a help link. It only emits what the user chose; the
// controller decides what that does.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vl {

class Platform;

class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kHelpAddress = "https://vellumine.app/help";

    WelcomeScreen(const QString& productName, const QString& version, Platform& platform,
                  QWidget* parent = nullptr);

    QPushButton* newProjectButton() const { return m_newProject; }
    QPushButton* newDocumentButton() const { return m_newDocument; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* helpLink() const { return m_help; }

Q_SIGNALS:
    void newProjectRequested();
    void newDocumentRequested();

private:
    QLabel* m_version = nullptr;
    QLabel* m_help = nullptr;
    QPushButton* m_newProject = nullptr;
    QPushButton* m_newDocument = nullptr;
};

} // namespace vl
