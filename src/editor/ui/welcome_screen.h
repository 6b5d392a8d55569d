// The welcome screen: the product name and version, the grid of recent
// projects with its card menu, New Project (through its dialog) and Open,
// and image files dropped on it. It only shows the recent list and emits
// what the user chose; the controller does the work and hands the list back.
#pragma once

#include "editor/core/platform.h"
#include "editor/core/recent_projects.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace vl {

class NewProjectDialog;

class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kHelpAddress = "https://vellumine.app/help";

    WelcomeScreen(const QString& productName, const QString& version, Platform& platform,
                  QWidget* parent = nullptr);
    ~WelcomeScreen() override;

    // Rebuilds the grid from `list` (most recent first); ages are counted
    // from `now` (the current time when 0). The selection is cleared.
    void showRecent(const std::vector<RecentProject>& list, qint64 now = 0);

    int cardCount() const { return int(m_cards.size()); }
    QWidget* card(int index) const;
    // The highlighted card, -1 when none.
    int selectedCard() const { return m_selected; }
    void selectCard(int index);
    // The card menu of `index` (also what a right-click opens), placed at
    // `globalPos`.
    void openCardMenu(int index, const QPoint& globalPos);
    // The card menu while it is open, else null.
    QFrame* cardMenu() const { return m_menu; }
    QWidget* emptyState() const { return m_empty; }
    QLabel* dropOverlay() const { return m_dropOverlay; }

    QPushButton* newProjectButton() const { return m_newProject; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* newDocumentButton() const { return m_newDocument; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* helpLink() const { return m_help; }
    // The "Create New Project" dialog (made on first use, reset at each
    // opening).
    NewProjectDialog* newProjectDialog();

Q_SIGNALS:
    void createProjectRequested(int width, int height, const QString& name);
    void newDocumentRequested();
    void openImageRequested();
    void openRecentRequested(int index);
    void renameRecentRequested(int index);
    void duplicateRecentRequested(int index);
    void deleteRecentRequested(int index);
    void imageDropped(const vl::ChosenFile& file);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildTopBar(const QString& productName, const QString& version, Platform& platform);
    QWidget* buildBottomBar();
    void placeCards();
    int columnCount() const;
    void closeCardMenu();

    QLabel* m_version = nullptr;
    QLabel* m_help = nullptr;
    QPushButton* m_newProject = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_newDocument = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_gridHost = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_dropOverlay = nullptr;
    std::vector<QFrame*> m_cards;
    int m_selected = -1;
    int m_placedColumns = 0;
    QPointer<QFrame> m_menu;
    QPointer<NewProjectDialog> m_newProjectDialog;
};

} // namespace vl
