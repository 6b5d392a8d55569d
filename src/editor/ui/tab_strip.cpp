// The tab strip's tabs and their clicks.
#include "editor/ui/tab_strip.h"

#include "editor/core/editor_state.h"
#include "editor/core/platform.h"
#include "editor/core/project_tabs.h"
#include "editor/ui/elided_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>
#include <functional>

namespace vl {

namespace {

// Height of the strip in pixels; the constructor fixes it with setFixedHeight.
constexpr int kStripHeight = 32;
// Preferred maximum width of a tab's name label. Longer names are elided and the full name stays
// in the tooltip.
constexpr int kMaxNameWidth = 160;

// One tab. It reports its clicks by index; the strip decides what they do.
class TabItem : public QFrame {
public:
    // rebuild sets these callbacks. Each is null-checked before it is called, so a tab without
    // them ignores the matching click.
    std::function<void(int)> onActivate;
    std::function<void(int)> onRename;
    std::function<void(int)> onClose;
    // Kept public so TabStrip::closeButton can return it.
    QToolButton* close = nullptr;

    // The index is fixed when the tab is made. rebuild recreates every tab whenever the list
    // changes, so the index always equals the tab's position in state.projects.
    TabItem(int index, const QString& name, bool active, QWidget* parent)
        : QFrame(parent)
        , m_index(index)
    {
        setObjectName(QStringLiteral("project-tab"));
        // The "active" property is what the strip's stylesheet matches with its [active="true"]
        // selectors to colour and underline the current tab.
        setProperty("active", active);
        setAttribute(Qt::WA_StyledBackground);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // An empty name is shown as "Untitled" in the label, tooltip and accessible name. For
        // example, the close button's accessible name becomes "Close Untitled".
        const QString shown = name.isEmpty() ? QStringLiteral("Untitled") : name;
        setAccessibleName(shown);
        setToolTip(shown);

        auto* dot = new QLabel(QStringLiteral("\u25cf"), this);
        dot->setObjectName(QStringLiteral("tab-dot"));
        // A long name, or many tabs in a narrow window, ends in "…"; the tab's
        // tooltip keeps the whole name.
        auto* label = new ElidedLabel(shown, this);
        label->setObjectName(QStringLiteral("tab-name"));
        label->setPreferredMaximum(kMaxNameWidth);
        close = new QToolButton(this);
        close->setObjectName(QStringLiteral("tab-close"));
        close->setText(QStringLiteral("\u00d7"));
        close->setToolTip(QStringLiteral("Close tab"));
        close->setAccessibleName(QStringLiteral("Close %1").arg(shown));
        // NoFocus keeps Tab moving between tabs rather than into their close buttons. From the
        // keyboard, a tab is activated with Enter or Space.
        close->setFocusPolicy(Qt::NoFocus);
        close->setCursor(Qt::PointingHandCursor);
        QObject::connect(close, &QToolButton::clicked, this, [this] {
            if (onClose)
                onClose(m_index);
        });

        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 0, 4, 0);
        layout->setSpacing(6);
        layout->addWidget(dot);
        layout->addWidget(label);
        layout->addWidget(close);
    }

protected:
    // Accepting the press keeps it from reaching the strip behind the tab.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onActivate)
            onActivate(m_index);
        event->accept();
    }
    // Qt delivers a press before the double-click, so the tab is already activated when the rename
    // prompt opens.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onRename)
            onRename(m_index);
        event->accept();
    }
    // Return, Enter and Space activate the tab. Every other key goes to QFrame's default handling.
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
            onActivate) {
            onActivate(m_index);
            event->accept();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    int m_index;
};

} // namespace

// The strip keeps references to the state and the tool options, so both must outlive it.
TabStrip::TabStrip(EditorState& state, ToolOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_options(options)
{
    setObjectName(QStringLiteral("tab-strip"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kStripHeight);
    // The selectors rely on the object names and the "active" property set on each TabItem and its
    // children.
    setStyleSheet(QStringLiteral(
        "QWidget#tab-strip { background: #16161a; border-bottom: 1px solid #2a2a32; }"
        "QFrame#project-tab { background: transparent; border-right: 1px solid #24242c;"
        " border-bottom: 2px solid transparent; }"
        "QFrame#project-tab:hover { background: #1f1f26; }"
        "QFrame#project-tab:focus { border: 1px solid #6b8cff; }"
        "QFrame#project-tab[active=\"true\"] { background: #1f1f26; border-bottom: 2px solid #6b8cff; }"
        "QLabel#tab-dot { color: #55556a; font-size: 9px; }"
        "QFrame#project-tab[active=\"true\"] QLabel#tab-dot { color: #6b8cff; }"
        "QLabel#tab-name { color: #a8a8b4; font-size: 12px; }"
        "QFrame#project-tab[active=\"true\"] QLabel#tab-name { color: #f0f0f6; }"
        "QToolButton { color: #8a8a96; background: transparent; border: none; border-radius: 4px;"
        " padding: 0 5px; font-size: 13px; }"
        "QToolButton:hover { color: #f0f0f6; background: #34343e; }"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(4, 0, 4, 0);
    m_layout->setSpacing(0);
    m_add = new QToolButton(this);
    m_add->setObjectName(QStringLiteral("tab-add"));
    m_add->setText(QStringLiteral("+"));
    m_add->setToolTip(QStringLiteral("New project tab"));
    m_add->setAccessibleName(QStringLiteral("New project tab"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFocusPolicy(Qt::NoFocus);
    // The "+" button and then a stretch are added first. Tabs are later inserted in front of them,
    // giving the order: tabs, "+", empty space.
    m_layout->addWidget(m_add);
    m_layout->addStretch(1);
    connect(m_add, &QToolButton::clicked, this, [this] { newTab(m_state, &m_options); });
    // Builds the initial tabs from the current project list.
    rebuild();
}

QWidget* TabStrip::tab(int index) const
{
    // Out-of-range indices return nullptr. For example, both -1 and tabCount() give null.
    return index >= 0 && index < tabCount() ? m_tabs[size_t(index)] : nullptr;
}

QToolButton* TabStrip::closeButton(int index) const
{
    // The static_cast is valid because rebuild fills m_tabs only with TabItem objects.
    auto* item = static_cast<TabItem*>(tab(index));
    return item ? item->close : nullptr;
}

void TabStrip::rebuild()
{
    // The click that changed the tabs may still be running in one of them:
    // the old tabs leave the layout now and are deleted after it.
    for (QWidget* t : m_tabs) {
        // Hiding the tab at once keeps it from being drawn during the time before deleteLater
        // takes effect.
        t->hide();
        m_layout->removeWidget(t);
        t->deleteLater();
    }
    m_tabs.clear();
    // Tab i mirrors state.projects[i]. If activeTabIdx matches no index, no tab is marked active.
    for (size_t i = 0; i < m_state.projects.size(); ++i) {
        auto* item = new TabItem(int(i), m_state.projects[i].name, int(i) == m_state.activeTabIdx, this);
        // The callbacks pass the tab's index to the tab operations. Those operations change the
        // state and are expected to trigger the next rebuild.
        item->onActivate = [this](int index) { switchTab(m_state, index, &m_options); };
        item->onRename = [this](int index) { renameTabAt(index); };
        item->onClose = [this](int index) { closeTab(m_state, index); };
        // insertWidget(i) places tab i after tabs 0 to i-1 and before the "+" button.
        m_layout->insertWidget(int(i), item);
        m_tabs.push_back(item);
    }
}

void TabStrip::renameTabAt(int index)
{
    // The index is checked against the project list, not the tab widgets. Without a platform there
    // is no way to prompt, so nothing happens.
    if (index < 0 || index >= int(m_state.projects.size()) || !m_state.platform)
        return;
    const std::optional<QString> answer =
        m_state.platform->prompt(QStringLiteral("Rename tab:"), m_state.projects[size_t(index)].name);
    // A cancelled prompt (nullopt) leaves the name unchanged. Any answer is passed to renameTab.
    if (answer)
        renameTab(m_state, index, *answer);
}

} // namespace vl
