// The Channels panel's rows, thumbnails and saved selections.
#include "editor/ui/channels_panel.h"

#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/selection/channels.h"
#include "editor/selection/selection_ops.h"
#include "editor/ui/document_view.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace vl {

namespace {

struct ChannelRow {
    const char* id;
    const char* label;
};
// Order matters. m_rows is built in this order, channelRow and showActiveChannel match a button to
// kRows by position, and updateChannelThumbs puts red, green and blue thumbnails on positions 1 to
// 3.
constexpr ChannelRow kRows[] = {
    {"rgb", "RGB"}, {"red", "Red"}, {"green", "Green"}, {"blue", "Blue"}, {"alpha", "Alpha"},
};

const char* kStyle =
    "QPushButton { text-align: left; background: transparent; color: #c8c8d0; border: 1px solid transparent;"
    " border-radius: 4px; padding: 3px 6px; }"
    "QPushButton:hover { background: #26262e; }"
    "QPushButton:focus { border-color: #6b8cff; }"
    "QPushButton:checked { background: #2d3560; color: #ffffff; }"
    "QPushButton#channels-save, QPushButton#channels-load { text-align: center; background: #26262e;"
    " border: 1px solid #34343e; }"
    "QLabel#channels-section { color: #9a9aa6; font-size: 11px; padding-top: 6px; }";

} // namespace

ChannelsPanel::ChannelsPanel(EditorState& state, DocumentView& view, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_view(view)
{
    setObjectName(QStringLiteral("channels-body"));
    setStyleSheet(QString::fromLatin1(kStyle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(2);
    for (const ChannelRow& r : kRows) {
        auto* row = new QPushButton(QString::fromLatin1(r.label), this);
        row->setObjectName(QStringLiteral("channel-") + QLatin1String(r.id));
        row->setAccessibleName(QString::fromLatin1(r.label));
        row->setCheckable(true);
        row->setIconSize(QSize(kChannelThumbW, kChannelThumbH));
        // The id is captured by value, so each row shows its own channel. The highlight is then
        // re-read from state.activeChannel rather than left to the checkable button's own toggle,
        // which a click on an already active row would otherwise turn off.
        connect(row, &QPushButton::clicked, this, [this, id = QString::fromLatin1(r.id)] {
            m_view.showChannel(id);
            showActiveChannel();
        });
        layout->addWidget(row);
        m_rows.push_back(row);
    }
    auto* section = new QLabel(QStringLiteral("Saved Selections"), this);
    section->setObjectName(QStringLiteral("channels-section"));
    layout->addWidget(section);
    auto* buttons = new QHBoxLayout;
    m_save = new QPushButton(QStringLiteral("Save Selection"), this);
    m_save->setObjectName(QStringLiteral("channels-save"));
    m_save->setAccessibleName(QStringLiteral("Save Selection"));
    m_load = new QPushButton(QStringLiteral("Load Selection"), this);
    m_load->setObjectName(QStringLiteral("channels-load"));
    m_load->setAccessibleName(QStringLiteral("Load Selection"));
    // Both buttons only run the named registry commands. The saved list is not rebuilt here; it
    // changes only when rebuildSavedSelections is called.
    connect(m_save, &QPushButton::clicked, this,
            [this] { CommandRegistry::instance().run(m_state, QStringLiteral("saveSelectionAsChannel")); });
    connect(m_load, &QPushButton::clicked, this,
            [this] { CommandRegistry::instance().run(m_state, QStringLiteral("loadSelectionFromChannel")); });
    buttons->addWidget(m_save);
    buttons->addWidget(m_load);
    layout->addLayout(buttons);
    m_savedList = new QVBoxLayout;
    m_savedList->setSpacing(1);
    layout->addLayout(m_savedList);
    // Sets the first highlight and the saved rows. Thumbnails stay stale (m_stale starts true)
    // until the panel is shown or updateChannelThumbs runs while it is visible.
    showActiveChannel();
    rebuildSavedSelections();
}

QPushButton* ChannelsPanel::channelRow(const QString& channel) const
{
    // Linear search over the five rows; a name not in kRows gives nullptr.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (channel == QLatin1String(kRows[i].id))
            return m_rows[i];
    return nullptr;
}

void ChannelsPanel::showActiveChannel()
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setChecked(m_state.activeChannel == QLatin1String(kRows[i].id));
}

void ChannelsPanel::updateChannelThumbs()
{
    // When the panel is hidden or there are no layers, the reading is skipped and the thumbnails
    // are marked stale, so showEvent draws them the next time the panel appears.
    if (!isVisible() || m_state.layers.empty()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    // The three images go on rows 1 to 3, skipping RGB at row 0 and Alpha at row 4. A null image
    // clears the row's icon instead of leaving an old thumbnail.
    const std::array<QImage, 3> thumbs = channelThumbnails(channelThumbArea(m_state));
    for (size_t c = 0; c < thumbs.size(); ++c)
        m_rows[c + 1]->setIcon(thumbs[c].isNull() ? QIcon() : QIcon(QPixmap::fromImage(thumbs[c])));
}

void ChannelsPanel::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Catches up on an update that was skipped while the panel was hidden.
    if (m_stale)
        updateChannelThumbs();
}

void ChannelsPanel::rebuildSavedSelections()
{
    // Old rows are deleted outright, which also takes them out of the layout, before one row per
    // saved selection is added. The list thus follows state.savedSelections in order.
    for (QPushButton* b : m_savedRows)
        delete b;
    m_savedRows.clear();
    for (size_t i = 0; i < m_state.savedSelections.size(); ++i) {
        const QString name = m_state.savedSelections[i].name;
        auto* row = new QPushButton(QStringLiteral("◻ ") + name, this);
        row->setObjectName(QStringLiteral("saved-selection-%1").arg(i));
        row->setAccessibleName(name);
        row->setToolTip(QStringLiteral("Load ") + name);
        // The lambda captures the index, not the name: a row loads whatever sits at that position
        // when clicked. The list must be rebuilt whenever savedSelections changes.
        connect(row, &QPushButton::clicked, this, [this, i] {
            CommandRegistry::instance().run(m_state, QStringLiteral("loadSelectionFromChannel"),
                                            {{QStringLiteral("index"), int(i)}});
        });
        m_savedList->addWidget(row);
        m_savedRows.push_back(row);
    }
}

} // namespace vl
