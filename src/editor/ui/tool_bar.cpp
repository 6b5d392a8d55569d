// Tool bar buttons and the shortcuts bound to them.
#include "editor/ui/tool_bar.h"

#include "editor/tools/tool_registry.h"
#include "editor/tools/tool_table.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vl {

namespace {

// The bar is kButtonSize + 10 = 40 pixels wide with 5-pixel side margins, so each button fills
// exactly the 30 pixels left between them.
constexpr int kButtonSize = 30;

// The tooltip doubles as the accessible name unless a caller overrides it, and every button is a
// fixed 30 × 30 square.
QToolButton* makeButton(const QString& text, const QString& objectName, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(objectName);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFixedSize(kButtonSize, kButtonSize);
    // Reached by Tab, but a click leaves the focus where it was (on the view,
    // so Space still pans).
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// A thin line with its spacing inside, so a hidden separator leaves no gap.
QWidget* separator(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("tool-separator"));
    // The 24 × 7 box puts the 1-pixel line at y = 3, leaving 3 pixels above and 3 below.
    box->setFixedSize(kButtonSize - 6, 7);
    auto* line = new QFrame(box);
    line->setGeometry(0, 3, kButtonSize - 6, 1);
    line->setStyleSheet(QStringLiteral("background: #34343e;"));
    return box;
}

} // namespace

// A null widget counts as no text entry. A combo box counts only when it is editable, because only
// then does it take typed text.
bool isTextEntry(const QWidget* w)
{
    if (!w)
        return false;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
        return true;
    // Editors drawn by the program say so with this property.
    if (w->property("textEntry").toBool())
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(w);
    return combo && combo->isEditable();
}

// The map is built once. An id missing from it falls back to its first letter upper-cased, so
// "sponge" would show "S", and an empty id shows nothing.
QString ToolBar::toolGlyph(const QString& id)
{
    static const std::map<QString, QString> glyphs{
        {"move", "\u2725"},          {"select-rect", "\u25ad"}, {"select-ellipse", "\u25ef"},
        {"lasso", "\u223f"},         {"lasso-poly", "\u25b3"},  {"magic-wand", "\u2727"},
        {"quick-select", "\u25ce"},  {"magic-object", "\u2756"}, {"crop", "\u22a1"},
        {"pen-crop", "\u25c7"},      {"brush", "\u2710"},       {"eraser", "\u232b"},
        {"pencil", "\u270e"},        {"clone-stamp", "\u2295"}, {"heal", "\u271a"},
        {"patch", "\u25a8"},         {"dodge", "\u25d0"},       {"burn", "\u25d1"},
        {"smudge", "\u261d"},        {"blur-brush", "\u25cc"},  {"liquify", "\u224b"},
        {"gradient", "\u25a4"},      {"shape", "\u25a0"},       {"pen", "\u2712"},
        {"text", "T"},               {"fill-bucket", "\u25bc"}, {"eyedropper", "\u2301"},
        {"zoom", "\u2315"},          {"hand", "\u261a"},
    };
    const auto it = glyphs.find(id);
    return it == glyphs.end() ? id.left(1).toUpper() : it->second;
}

ToolBar::ToolBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tool-bar"));
    setAccessibleName(tr("Tools"));
    // A plain QWidget paints its style-sheet background only with this attribute set. The
    // #tool-bar selectors below depend on the object name set above.
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(kButtonSize + 10);
    setStyleSheet(QStringLiteral(
        "QWidget#tool-bar { background: #1b1b20; border-right: 1px solid #2a2a32; }"
        "QWidget#tool-bar QToolButton { color: #d0d0da; background: transparent; border: 1px solid transparent;"
        " border-radius: 5px; padding: 0; font-size: 15px; }"
        "QWidget#tool-bar QToolButton:hover { background: #2a2a32; border-color: #34343e; }"
        "QWidget#tool-bar QToolButton:checked { background: #3a4a8a; border-color: #6b8cff; color: #ffffff; }"
        "QWidget#tool-bar QToolButton:disabled { color: #5a5a64; }"
        "QWidget#tool-bar QToolButton:focus { border: 2px solid #6b8cff; }"
        "QWidget#tool-bar QToolButton#tool-remove-bg { color: #c9a0ff; }"));

    auto* layout = new QVBoxLayout(this);
    // Buttons sit edge to edge: with every tool built the bar still shows
    // whole in a 900-pixel-high window.
    layout->setContentsMargins(5, 4, 5, 4);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // Exclusivity keeps at most one tool button checked. showActiveTool lifts it briefly when it
    // needs none checked.
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // m_items keeps every widget of the tool section in table order. Both showAvailableTools and
    // the Tab order below are built from it.
    for (const ToolBarItem& item : toolBarLayout()) {
        switch (item.kind) {
        case ToolBarItem::Separator: {
            QWidget* line = separator(this);
            layout->addWidget(line, 0, Qt::AlignHCenter);
            m_items.push_back({line, QString()});
            break;
        }
        case ToolBarItem::RemoveBgButton:
            // Not a tool: it runs the background removal on the active layer.
            m_removeBg = makeButton(QStringLiteral("\u2726"), QStringLiteral("tool-remove-bg"), kRemoveBgButtonTooltip, this);
            m_removeBg->setAccessibleName(kRemoveBgButtonText);
            connect(m_removeBg, &QToolButton::clicked, this, &ToolBar::removeBackgroundRequested);
            // Shown by the background removal when it lands.
            m_removeBg->hide();
            layout->addWidget(m_removeBg, 0, Qt::AlignHCenter);
            m_items.push_back({m_removeBg, QString()});
            break;
        case ToolBarItem::Tool: {
            // A table entry with no ToolInfo gets no button and no item, and toolButton returns
            // null for it.
            const ToolInfo* info = toolInfo(item.toolId);
            if (!info)
                break;
            QToolButton* b = makeButton(toolGlyph(info->id), QStringLiteral("tool-") + info->id, info->tooltip, this);
            b->setCheckable(true);
            m_group->addButton(b);
            m_buttons[info->id] = b;
            const QString id = info->id;
            // The id is copied into the lambda, so each button emits its own tool id. The button
            // is checked by the group's own click handling, not by this signal.
            connect(b, &QToolButton::clicked, this, [this, id] { Q_EMIT toolRequested(id); });
            layout->addWidget(b, 0, Qt::AlignHCenter);
            m_items.push_back({b, id});
            break;
        }
        }
    }

    layout->addSpacing(3);
    // This separator and the buttons after it are not in m_items, so showAvailableTools never
    // hides them.
    layout->addWidget(separator(this), 0, Qt::AlignHCenter);
    layout->addSpacing(3);
    m_undo = makeButton(QStringLiteral("\u21b6"), QStringLiteral("tool-undo"), tr("Undo (Ctrl+Z)"), this);
    m_redo = makeButton(QStringLiteral("\u21b7"), QStringLiteral("tool-redo"), tr("Redo (Ctrl+Shift+Z)"), this);
    connect(m_undo, &QToolButton::clicked, this, &ToolBar::undoRequested);
    connect(m_redo, &QToolButton::clicked, this, &ToolBar::redoRequested);
    layout->addWidget(m_undo, 0, Qt::AlignHCenter);
    layout->addWidget(m_redo, 0, Qt::AlignHCenter);

    // Foreground over background, offset so both stay clickable.
    layout->addSpacing(8);
    // The two 20 × 20 swatches overlap by 10 × 10 pixels inside a 30-pixel box. The foreground is
    // raised so its whole square takes clicks, and the background stays clickable in its uncovered
    // L-shaped part.
    auto* swatches = new QWidget(this);
    swatches->setObjectName(QStringLiteral("tool-swatches"));
    swatches->setFixedSize(kButtonSize, kButtonSize);
    m_bg = makeButton(QString(), QStringLiteral("tool-bg-color"), tr("Background color"), swatches);
    m_fg = makeButton(QString(), QStringLiteral("tool-fg-color"), tr("Foreground color"), swatches);
    m_bg->setFixedSize(20, 20);
    m_fg->setFixedSize(20, 20);
    m_bg->move(10, 10);
    m_fg->move(0, 0);
    m_fg->raise();
    layout->addWidget(swatches, 0, Qt::AlignHCenter);
    m_swap = makeButton(QStringLiteral("\u21c4"), QStringLiteral("tool-swap-colors"), tr("Swap colors (X)"), this);
    m_palette = makeButton(QStringLiteral("\u25a6"), QStringLiteral("tool-palette"), tr("Extract color palette from image"), this);
    layout->addWidget(m_swap, 0, Qt::AlignHCenter);
    layout->addWidget(m_palette, 0, Qt::AlignHCenter);
    // Shown by the palette extraction when it lands.
    m_palette->hide();
    connect(m_fg, &QToolButton::clicked, this, [this] { Q_EMIT pickColorRequested(QStringLiteral("fg")); });
    connect(m_bg, &QToolButton::clicked, this, [this] { Q_EMIT pickColorRequested(QStringLiteral("bg")); });
    connect(m_swap, &QToolButton::clicked, this, &ToolBar::swapColorsRequested);
    connect(m_palette, &QToolButton::clicked, this, &ToolBar::paletteRequested);
    // Both swatches start as white over black until a caller paints the real colours.
    showColors(QStringLiteral("#ffffff"), QStringLiteral("#000000"));
    layout->addStretch(1);
    showAvailableTools();
    // Tab walks the bar top to bottom: tools, undo and redo, then colours.
    std::vector<QWidget*> order;
    // Separators are left out of the Tab chain, since they are the items with no id other than the
    // Remove Background button.
    for (const Item& item : m_items)
        if (!item.toolId.isEmpty() || item.widget == m_removeBg)
            order.push_back(item.widget);
    order.insert(order.end(), {m_undo, m_redo, m_fg, m_bg, m_swap, m_palette});
    // Each widget is chained to the next. Hidden widgets in the chain don't take focus, so hidden
    // tools are skipped.
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void ToolBar::showAvailableTools()
{
    // A tool whose feature is not built yet has no button; a separator
    // shows only between two visible families.
    QWidget* pendingSeparator = nullptr;
    // Trace for [A shown, sep1, B hidden, sep2, C shown]: sep1 becomes pending after A, B changes
    // nothing, sep2 replaces sep1, and C shows only sep2. A separator at the start, or one after
    // the last visible item, stays hidden.
    bool anyBefore = false;
    for (const Item& item : m_items) {
        const bool isSeparator = item.toolId.isEmpty() && item.widget != m_removeBg;
        if (isSeparator) {
            item.widget->hide();
            if (anyBefore)
                pendingSeparator = item.widget;
            continue;
        }
        if (!item.toolId.isEmpty())
            item.widget->setVisible(isToolRegistered(item.toolId));
        // isVisibleTo(this) works even before the bar itself is shown, as in the constructor. The
        // Remove Background button counts only once it has been shown and this method runs again.
        if (item.widget->isVisibleTo(this)) {
            if (pendingSeparator)
                pendingSeparator->show();
            pendingSeparator = nullptr;
            anyBefore = true;
        }
    }
}

void ToolBar::showEvent(QShowEvent* event)
{
    // Running this on every show lets a tool registered after the constructor get its button.
    showAvailableTools();
    QWidget::showEvent(event);
}

void ToolBar::showColors(const QString& fg, const QString& bg)
{
    const QString look = QStringLiteral("QToolButton { background: %1; border: 1px solid #8a8a96; border-radius: 3px; }"
                                        "QToolButton:focus { border: 2px solid #6b8cff; }");
    // Each colour string is put into the same per-button style sheet template at %1.
    m_fg->setStyleSheet(look.arg(fg));
    m_bg->setStyleSheet(look.arg(bg));
}

void ToolBar::showActiveTool(const QString& toolId)
{
    QToolButton* b = toolButton(toolId);
    if (b) {
        // setChecked does not emit clicked, so toolRequested is not sent back.
        b->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; lift that to clear all.
    m_group->setExclusive(false);
    if (QAbstractButton* checked = m_group->checkedButton())
        checked->setChecked(false);
    m_group->setExclusive(true);
}

QToolButton* ToolBar::toolButton(const QString& toolId) const
{
    const auto it = m_buttons.find(toolId);
    // The result is null for an id that has no button.
    return it == m_buttons.end() ? nullptr : it->second;
}

} // namespace vl
