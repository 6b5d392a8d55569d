// The Layers panel: tool row, blend and opacity controls, and the rows with
// their clicks, in-place rename, drag reordering and context requests.
#include "editor/ui/layers_panel.h"

#include "editor/core/history.h"
#include "editor/ui/elided_label.h"
#include <QMetaMethod>

#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer_arrange.h"
#include "editor/core/layer_masks.h"
#include "editor/core/layer_ops.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vl {

namespace {

struct BlendMode {
    const char* value;
    const char* label;
};
// `value` is stored as the combo item's data and matched against the layer's blendMode in rebuild.
// `label` is what the combo shows. The first entry is the fallback for an unknown mode.
constexpr BlendMode kBlendModes[] = {
    {"source-over", "Normal"}, {"multiply", "Multiply"}, {"screen", "Screen"}, {"overlay", "Overlay"},
    {"darken", "Darken"}, {"lighten", "Lighten"}, {"color-dodge", "Color Dodge"}, {"color-burn", "Color Burn"},
    {"hard-light", "Hard Light"}, {"soft-light", "Soft Light"}, {"difference", "Difference"},
    {"exclusion", "Exclusion"}, {"hue", "Hue"}, {"saturation", "Saturation"}, {"color", "Color"},
    {"luminosity", "Luminosity"},
};

// Row background colours, applied in paintEvent's order: active, then selected, then group.
const QColor kActiveBackground(0x3a, 0x4a, 0x8a);
const QColor kActiveBorder(0x6a, 0x80, 0xe0);
const QColor kSelectedBackground(0x2a, 0x32, 0x58);
const QColor kGroupBackground(0x22, 0x22, 0x2a);
const QColor kAccentBar(0x6a, 0x80, 0xe0);
// Width of the blank spacer in front of a clipped row.
constexpr int kClipIndent = 14;
// The list shows at least this many rows before it scrolls.
constexpr int kMinVisibleRows = 3;

// The panel's own pictures for the buttons whose glyphs the usual desktop
// fonts lack. A build without the resources gets a null icon and the button
// keeps showing its text.
QIcon panelIcon(const char* name)
{
    // Checks the resource exists first, so a missing file gives a null icon rather than a broken
    // one.
    const QString path = QStringLiteral(":/icons/panel/") + QLatin1String(name) + QStringLiteral(".svg");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// The group row's folder is a style-sheet image over the label's (hidden)
// folder text, so the label still reads as the folder symbol.
QString groupThumbStyle()
{
    // Static, so the resource is checked once. When it is absent the style is empty and the folder
    // text stays visible.
    static const QString style = QFile::exists(QStringLiteral(":/icons/panel/folder.svg"))
        ? QStringLiteral("QLabel { image: url(:/icons/panel/folder.svg); color: transparent; padding: 5px; }")
        : QString();
    return style;
}

// The thumbnail over a small checkerboard, so transparency reads as such.
QPixmap thumbnailPixmap(const QImage& thumb)
{
    // Cells alternate by the parity of their cell coordinates: cell (0,0) is the lighter grey,
    // cell (1,0) the darker one. The thumbnail is then drawn over them, so only its transparent
    // parts show the pattern.
    QImage shown(thumb.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&shown);
    const int cell = 4;
    for (int y = 0; y < shown.height(); y += cell)
        for (int x = 0; x < shown.width(); x += cell)
            p.fillRect(x, y, cell, cell, ((x / cell + y / cell) % 2) ? QColor(0x55, 0x55, 0x5c) : QColor(0x88, 0x88, 0x90));
    p.drawImage(0, 0, thumb);
    p.end();
    return QPixmap::fromImage(shown);
}

} // namespace

// --- rows ----------------------------------------------------------------------

LayerRow::LayerRow(LayersPanel& panel, QWidget* parent)
    : QWidget(parent)
    , m_panel(panel)
{
    setObjectName(QStringLiteral("layer-row"));
    setAcceptDrops(true);
    // The same row height is used for the scroll area's minimum height in the panel.
    setFixedHeight(LayersPanel::kThumbSize + 8);

    m_indent = new QWidget(this);
    m_indent->setFixedWidth(kClipIndent);
    m_clipMark = new QLabel(QStringLiteral("↳"), this);
    m_clipMark->setObjectName(QStringLiteral("layer-clip-mark"));
    m_visibility = new QToolButton(this);
    m_visibility->setObjectName(QStringLiteral("layer-visibility"));
    m_visibility->setAutoRaise(true);
    m_visibility->setToolTip(tr("Toggle visibility"));
    m_visibility->setAccessibleName(m_visibility->toolTip());
    // Clicking the eye does not take focus away from, e.g., a rename field.
    m_visibility->setFocusPolicy(Qt::NoFocus);
    m_visibility->setIconSize(QSize(16, 16));
    m_thumb = new QLabel(this);
    m_thumb->setObjectName(QStringLiteral("layer-thumb"));
    m_thumb->setFixedSize(LayersPanel::kThumbSize, LayersPanel::kThumbSize);
    m_thumb->setAlignment(Qt::AlignCenter);
    m_mask = new QToolButton(this);
    m_mask->setObjectName(QStringLiteral("layer-mask-thumb"));
    m_mask->setAutoRaise(true);
    m_mask->setIconSize(QSize(LayersPanel::kMaskThumbSize, LayersPanel::kMaskThumbSize));
    m_mask->setToolTip(tr("Edit mask"));
    m_mask->setAccessibleName(m_mask->toolTip());
    m_mask->setFocusPolicy(Qt::NoFocus);
    m_name = new ElidedLabel(QString(), this);
    m_name->setObjectName(QStringLiteral("layer-name"));
    // A long name ends in "…" at the row's end instead of widening the column.
    m_name->setMinimumWidth(1);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_editor = new QLineEdit(this);
    m_editor->setObjectName(QStringLiteral("layer-name-edit"));
    m_editor->setAccessibleName(tr("Layer name"));
    m_editor->hide();
    // The row watches its own name field; see eventFilter.
    m_editor->installEventFilter(this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("layer-count-badge"));
    m_fx = new QLabel(QStringLiteral("fx"), this);
    m_fx->setObjectName(QStringLiteral("layer-fx-badge"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 6, 2);
    layout->setSpacing(4);
    layout->addWidget(m_indent);
    layout->addWidget(m_clipMark);
    layout->addWidget(m_visibility);
    layout->addWidget(m_thumb);
    layout->addWidget(m_mask);
    layout->addWidget(m_name, 1);
    layout->addWidget(m_editor, 1);
    layout->addWidget(m_count);
    layout->addWidget(m_fx);

    // Reads m_index at click time, so after fillRow renumbers the row the click goes to its new
    // layer.
    connect(m_visibility, &QToolButton::clicked, this, [this] { toggleLayerVisibility(m_panel.state(), m_index); });
    connect(m_mask, &QToolButton::clicked, this, [this] { m_panel.maskClicked(m_index); });
    // editingFinished fires on Return and again on focus loss. The check lets only the row being
    // renamed commit, and finishRename clears the index first, so a second emission does nothing.
    connect(m_editor, &QLineEdit::editingFinished, this, [this] {
        if (m_panel.renamingRow() == m_index)
            m_panel.finishRename(true);
    });
}

void LayerRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // Only one background is painted: active wins over selected, selected over group.
    if (m_active) {
        p.fillRect(r, kActiveBackground);
        p.setPen(kActiveBorder);
        // Shrunk by one pixel so the right and bottom edges of the border fall inside the row.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (m_selected) {
        p.fillRect(r, kSelectedBackground);
    } else if (m_group) {
        p.fillRect(r, kGroupBackground);
    }
    // The accent bar is drawn over whichever background was chosen.
    if (m_adjustment)
        p.fillRect(QRect(0, 0, 3, r.height()), kAccentBar);
}

void LayerRow::mousePressEvent(QMouseEvent* event)
{
    // A right click goes to the panel without starting a press, so it can never begin a drag.
    if (event->button() == Qt::RightButton) {
        m_panel.rowRightClicked(m_index, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPos = event->position().toPoint();
    // Selects on the press itself; the drag below starts later, from the same press.
    m_panel.rowClicked(m_index, event->modifiers());
}

void LayerRow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // Movement under the platform's drag distance is still treated as a click.
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared so one press starts at most one drag.
    m_pressed = false;
    auto* mime = new QMimeData;
    // The source row's index travels as decimal text; dropEvent parses it back.
    mime->setData(QString::fromLatin1(kLayerRowMime), QByteArray::number(m_index));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    // exec blocks until the drop or cancel. The drop is handled by the target row's dropEvent.
    drag->exec(Qt::MoveAction);
}

void LayerRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // The fx badge opens styles only when something is connected to layerStylesRequested.
    // Otherwise the double click falls through to the name test.
    if (m_fx->isVisible() && m_fx->geometry().contains(pos) && m_panel.layerStylesAvailable()) {
        // The row's layer is made active before the signal, so the listener sees it as the active
        // layer.
        m_panel.state().activeLayerIdx = m_index;
        ensureActiveSelected(m_panel.state());
        Q_EMIT m_panel.layerStylesRequested();
        return;
    }
    // The name's box, grown by 2 pixels sideways and 4 up and down, so a double click near the
    // text still starts a rename.
    if (m_name->geometry().adjusted(-2, -4, 2, 4).contains(pos))
        m_panel.nameDoubleClicked(m_index);
}

void LayerRow::dragEnterEvent(QDragEnterEvent* event)
{
    // Only row drags are accepted; any other drag is refused here and in dragMoveEvent.
    if (event->mimeData()->hasFormat(QString::fromLatin1(kLayerRowMime)))
        event->acceptProposedAction();
}

void LayerRow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(kLayerRowMime)))
        event->acceptProposedAction();
}

void LayerRow::dropEvent(QDropEvent* event)
{
    bool ok = false;
    // Text that is not a number leaves the drop unaccepted and nothing moves.
    const int from = event->mimeData()->data(QString::fromLatin1(kLayerRowMime)).toInt(&ok);
    if (!ok)
        return;
    event->acceptProposedAction();
    // The target is this row's own index, so dropping row 3 onto row 0 moves layer 3 to 0.
    m_panel.rowDropped(from, m_index);
}

bool LayerRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor) {
        // Every key typed into the name belongs to the field, not to the
        // editor's shortcuts.
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting ShortcutOverride makes the key reach the field as an ordinary key press.
            // Returning false lets it continue on its way.
            event->accept();
            return false;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape cancels without renaming and is consumed, so the field never sees it.
            m_panel.finishRename(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- panel ---------------------------------------------------------------------

LayersPanel::LayersPanel(EditorState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("layers-panel"));
    setAttribute(Qt::WA_StyledBackground);
    // The `layers-tools` rules are scoped to the tool row's host, so the row buttons' tool buttons
    // keep the plain rule.
    setStyleSheet(QStringLiteral(
        "QWidget#layers-panel { background: #18181c; }"
        "QLabel { color: #d8d8e0; font-size: 12px; }"
        "QLabel#layer-count-badge { background: #6a80e0; color: white; border-radius: 7px; padding: 0 5px; }"
        "QLabel#layer-fx-badge { color: #9fb0ff; font-style: italic; }"
        "QToolButton { color: #d8d8e0; }"
        "QWidget#layers-tools QToolButton { padding: 0; font-size: 13px; border: 1px solid transparent;"
        " border-radius: 4px; }"
        "QWidget#layers-tools QToolButton:hover { background: #2a2a32; border-color: #34343e; }"
        "QWidget#layers-tools QToolButton:checked { background: #3a4a8a; border-color: #6b8cff; }"
        "QScrollArea#layers-scroll, QWidget#layers-rows { background: #141418; }"));

    // The tool row shares the panel's width out evenly, however narrow.
    auto* toolsHost = new QWidget(this);
    toolsHost->setObjectName(QStringLiteral("layers-tools"));
    auto* tools = new QHBoxLayout(toolsHost);
    tools->setContentsMargins(4, 4, 4, 2);
    tools->setSpacing(1);
    const struct {
        const char* text;
        const char* tip;
        const char* name;
    } buttons[] = {
        {"+", "New Layer", "layers-add"},
        {"📁", "New Group", "layers-group"},
        {"⧉", "Duplicate", "layers-duplicate"},
        {"◐", "Add Mask", "layers-mask"},
        {"⊂", "Toggle Clipping Mask", "layers-clip"},
        {"fx", "Layer Styles", "layers-styles"},
        {"↑", "Move Up", "layers-up"},
        {"↓", "Move Down", "layers-down"},
        {"🗑", "Delete", "layers-delete"},
        {"☑", "Toggle Multi-Select", "layers-multi"},
        {"✎", "Rename Layer", "layers-rename"},
        {"⬇", "Export Layer as PNG", "layers-export"},
    };
    // Each button is created by addToolButton, which records it for toolButton lookups, and is
    // then moved into the tool row. The Ignored horizontal policy lets the layout share out the
    // width evenly, down to the 16-pixel minimum.
    for (const auto& b : buttons) {
        QToolButton* button = addToolButton(QString::fromUtf8(b.text), QString::fromUtf8(b.tip), QString::fromLatin1(b.name));
        button->setParent(toolsHost);
        button->setMinimumSize(16, 24);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setIconSize(QSize(15, 15));
        tools->addWidget(button);
    }
    const struct {
        const char* name;
        const char* icon;
    } icons[] = {{"layers-group", "folder"}, {"layers-duplicate", "duplicate"}, {"layers-delete", "trash"}};
    // These three get pictures for glyphs fonts may lack; with the resource missing, the button
    // keeps its text.
    for (const auto& i : icons)
        toolButton(QString::fromLatin1(i.name))->setIcon(panelIcon(i.icon));
    toolButton(QStringLiteral("layers-multi"))->setCheckable(true);

    EditorState& s = m_state;
    connect(toolButton("layers-add"), &QToolButton::clicked, this, [&s] { addLayer(s); });
    connect(toolButton("layers-group"), &QToolButton::clicked, this, [&s] { addLayerGroup(s); });
    connect(toolButton("layers-duplicate"), &QToolButton::clicked, this, [&s] { duplicateLayer(s); });
    connect(toolButton("layers-mask"), &QToolButton::clicked, this, [&s] { addLayerMask(s); });
    connect(toolButton("layers-clip"), &QToolButton::clicked, this, [&s] { toggleClippingMask(s); });
    // Connected signal to signal. Here the panel's signal is the receiver, which
    // layerStylesAvailable does not count.
    connect(toolButton("layers-styles"), &QToolButton::clicked, this, &LayersPanel::layerStylesRequested);
    connect(toolButton("layers-up"), &QToolButton::clicked, this, [&s] { moveLayerUp(s); });
    connect(toolButton("layers-down"), &QToolButton::clicked, this, [&s] { moveLayerDown(s); });
    connect(toolButton("layers-delete"), &QToolButton::clicked, this, [&s] { deleteLayer(s); });
    connect(toolButton("layers-multi"), &QToolButton::clicked, this, [this] {
        toggleMultiSelect(m_state);
        // Syncs the checked state with the state's flag after toggling, so the button never drifts
        // from the mode.
        showMultiSelectMode();
    });
    connect(toolButton("layers-rename"), &QToolButton::clicked, this, [&s] { renameActiveLayer(s); });
    connect(toolButton("layers-export"), &QToolButton::clicked, this, &LayersPanel::exportLayerRequested);

    auto* blendRow = new QHBoxLayout;
    blendRow->setContentsMargins(6, 2, 6, 4);
    blendRow->setSpacing(6);
    auto* blendLabel = new QLabel(tr("Blend"), this);
    m_blend = new QComboBox(this);
    m_blend->setObjectName(QStringLiteral("layer-blend"));
    // Narrow enough for the column; the popup still shows whole names.
    m_blend->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_blend->setMinimumContentsLength(6);
    for (const BlendMode& mode : kBlendModes)
        m_blend->addItem(QString::fromLatin1(mode.label), QString::fromLatin1(mode.value));
    blendLabel->setBuddy(m_blend);
    auto* opacityLabel = new QLabel(tr("Op"), this);
    m_opacity = new QSpinBox(this);
    m_opacity->setObjectName(QStringLiteral("layer-opacity"));
    m_opacity->setRange(0, 100);
    opacityLabel->setBuddy(m_opacity);
    blendRow->addWidget(blendLabel);
    blendRow->addWidget(m_blend, 1);
    blendRow->addWidget(opacityLabel);
    blendRow->addWidget(m_opacity);
    // activated fires only on a user choice, not on the setCurrentIndex in rebuild.
    connect(m_blend, &QComboBox::activated, this,
            [this](int i) { setLayerBlend(m_state, m_blend->itemData(i).toString()); });
    // Each typed digit or step applies live; editingFinished then ends the gesture, so the whole
    // edit is one step.
    connect(m_opacity, &QSpinBox::valueChanged, this, [this](int v) { setLayerOpacity(m_state, v); });
    // Typing or stepping the value is one step until the field is left.
    connect(m_opacity, &QSpinBox::editingFinished, this, [this] { endGesture(m_state); });

    // Has no parent until the scroll area takes it below.
    m_rowsHost = new QWidget;
    m_rowsHost->setObjectName(QStringLiteral("layers-rows"));
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(1);
    // The trailing stretch keeps the rows at the top; rebuild inserts rows before it.
    m_rowsLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("layers-scroll"));
    // Not a Tab stop of its own: Tab goes to the controls inside.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_rowsHost);
    // Three rows of the row height plus the one-pixel spacing between rows.
    scroll->setMinimumHeight(kMinVisibleRows * (kThumbSize + 8 + m_rowsLayout->spacing()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolsHost);
    layout->addLayout(blendRow);
    layout->addWidget(scroll, 1);

    rebuild();
}

QToolButton* LayersPanel::addToolButton(const QString& text, const QString& tip, const QString& name)
{
    // Parented to the panel at first; the constructor reparents each button to the tool row.
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setObjectName(name);
    button->setAutoRaise(true);
    m_tools.push_back(button);
    return button;
}

QToolButton* LayersPanel::toolButton(const QString& objectName) const
{
    // Linear search by object name; an unknown name gives nullptr.
    for (QToolButton* b : m_tools)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

LayerRow* LayersPanel::row(int idx) const
{
    // Out-of-range indices, including -1, give nullptr.
    return idx >= 0 && idx < rowCount() ? m_rows[size_t(idx)] : nullptr;
}

bool LayersPanel::layerStylesAvailable() const
{
    // True only when some receiver is connected to the signal.
    return isSignalConnected(QMetaMethod::fromSignal(&LayersPanel::layerStylesRequested));
}

void LayersPanel::rebuild()
{
    // The styles button shows once something answers it.
    if (QToolButton* styles = toolButton(QStringLiteral("layers-styles")))
        styles->setVisible(layerStylesAvailable());
    // An open rename is cancelled before rows are renumbered, because its index could point at a
    // different layer afterwards.
    if (m_renameIdx >= 0)
        finishRename(false);
    ensureActiveSelected(m_state);
    const int count = int(m_state.layers.size());
    // Rows are reused: extras are deleted from the end and missing ones added, then every row is
    // refilled.
    while (rowCount() > count) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    while (rowCount() < count) {
        auto* r = new LayerRow(*this, m_rowsHost);
        // Before the trailing stretch.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, r);
        m_rows.push_back(r);
    }
    for (int i = 0; i < count; ++i)
        fillRow(*m_rows[size_t(i)], i);
    // Called once every row has fetched its thumbnails for this pass.
    m_thumbnails.endPass();

    if (const Layer* active = m_state.activeLayer()) {
        // Blocked, so syncing the controls does not apply their values back to the layer.
        const QSignalBlocker blockBlend(m_blend);
        const QSignalBlocker blockOpacity(m_opacity);
        const int i = m_blend->findData(active->blendMode);
        // An unknown blend mode shows "Normal", index 0.
        m_blend->setCurrentIndex(std::max(0, i));
        // Opacity is stored as a fraction; 0.456 shows as 46.
        m_opacity->setValue(int(std::lround(active->opacity * 100)));
    }
    showMultiSelectMode();
}

void LayersPanel::fillRow(LayerRow& row, int idx)
{
    const Layer& layer = m_state.layers[size_t(idx)];
    const bool active = idx == m_state.activeLayerIdx;
    const bool selected = m_state.selectedLayerIdxs.count(idx) > 0;
    // Repaints only when a mark that paintEvent draws, or the index, has changed.
    const bool changedMarks = row.m_index != idx || row.m_active != active || row.m_selected != selected
        || row.m_group != layer.isGroup || row.m_adjustment != layer.isAdjustment || row.m_clipped != layer.clippedTo;
    row.m_index = idx;
    row.m_active = active;
    row.m_selected = selected;
    row.m_group = layer.isGroup;
    row.m_adjustment = layer.isAdjustment;
    row.m_clipped = layer.clippedTo;
    if (changedMarks)
        row.update();

    row.m_indent->setVisible(layer.clippedTo);
    row.m_clipMark->setVisible(layer.clippedTo);
    row.m_visibility->setText(layer.visible ? QStringLiteral("👁") : QStringLiteral("◌"));
    // Static, so the icons are loaded once for all rows. The text stays as a fallback when they
    // are null.
    static const QIcon shownIcon = panelIcon("eye");
    static const QIcon hiddenIcon = panelIcon("eye-off");
    row.m_visibility->setIcon(layer.visible ? shownIcon : hiddenIcon);

    const QString thumbStyle = layer.isGroup ? groupThumbStyle() : QString();
    // Set only when it differs, because setting a style sheet restyles the label.
    if (row.m_thumb->styleSheet() != thumbStyle)
        row.m_thumb->setStyleSheet(thumbStyle);
    if (layer.isGroup) {
        row.m_thumb->setText(QStringLiteral("📁"));
        // A zero key lets a later thumbnail count as new if the layer stops being a group.
        row.m_thumbKey = 0;
    } else {
        const QImage thumb = m_thumbnails.layerThumbnail(layer, kThumbSize);
        // The thumbnail is redrawn only when its image's cache key changes; m_thumbUpdates counts
        // those redraws.
        if (thumb.cacheKey() != row.m_thumbKey) {
            row.m_thumb->setPixmap(thumbnailPixmap(thumb));
            row.m_thumbKey = thumb.cacheKey();
            ++row.m_thumbUpdates;
        }
    }

    row.m_mask->setVisible(layer.mask.has_value());
    if (layer.mask) {
        const QImage maskThumb = m_thumbnails.maskThumbnail(layer, kMaskThumbSize);
        if (maskThumb.cacheKey() != row.m_maskKey) {
            row.m_mask->setIcon(QIcon(QPixmap::fromImage(maskThumb)));
            row.m_maskKey = maskThumb.cacheKey();
        }
        const bool editing = active && m_state.editingMask;
        // A white border marks the mask being edited, only on the active row.
        row.m_mask->setStyleSheet(editing ? QStringLiteral("QToolButton { border: 1px solid #ffffff; }") : QString());
    } else {
        // Reset so a mask added later is drawn even if its key matches an old one.
        row.m_maskKey = 0;
    }

    QString name = layer.name;
    if (active && m_state.editingMask)
        name += QStringLiteral(" [Mask]");
    row.m_name->setText(name);
    const int selectedCount = int(m_state.selectedLayerIdxs.size());
    // The selection count badge shows on the active row only, and only with more than one layer
    // selected.
    row.m_count->setVisible(active && selectedCount > 1);
    if (active && selectedCount > 1)
        row.m_count->setText(QString::number(selectedCount));
    // The fx badge that mouseDoubleClickEvent tests shows only for a layer with styles.
    row.m_fx->setVisible(layer.styles.has_value());
}

void LayersPanel::showMultiSelectMode()
{
    if (QToolButton* b = toolButton(QStringLiteral("layers-multi")))
        b->setChecked(m_state.multiSelectMode);
}

void LayersPanel::rowClicked(int idx, Qt::KeyboardModifiers modifiers)
{
    // Ctrl or Meta wins over Shift, so Ctrl+Shift toggles.
    LayerClick click = LayerClick::Plain;
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        click = LayerClick::Toggle;
    else if (modifiers & Qt::ShiftModifier)
        click = LayerClick::Range;
    clickLayer(m_state, idx, click);
}

void LayersPanel::rowRightClicked(int idx, const QPoint& globalPos)
{
    // Out-of-range rows are ignored.
    if (idx < 0 || idx >= int(m_state.layers.size()))
        return;
    // The row becomes the only selected, active layer and mask editing ends before the signal.
    // This is the state LayerMenu::showRowMenu expects.
    selectOnlyLayer(m_state, idx);
    m_state.editingMask = false;
    m_state.notify().layersChanged();
    m_state.notify().layerEffectsChanged();
    composite(m_state);
    // Emitted last, so the menu opens over an already updated panel and canvas.
    Q_EMIT contextMenuRequested(idx, globalPos);
}

void LayersPanel::rowDropped(int from, int to)
{
    moveLayerTo(m_state, from, to);
}

void LayersPanel::maskClicked(int idx)
{
    if (idx < 0 || idx >= int(m_state.layers.size()))
        return;
    // A mask click on another row selects that row first, so toggleMaskEdit acts on its layer.
    if (idx != m_state.activeLayerIdx)
        selectOnlyLayer(m_state, idx);
    toggleMaskEdit(m_state);
}

void LayersPanel::nameDoubleClicked(int idx)
{
    if (idx < 0 || idx >= int(m_state.layers.size()))
        return;
    // An adjustment layer goes to adjustmentEditRequested only if something listens; otherwise it
    // is renamed like any other layer.
    if (m_state.layers[size_t(idx)].isAdjustment && isSignalConnected(QMetaMethod::fromSignal(&LayersPanel::adjustmentEditRequested))) {
        Q_EMIT adjustmentEditRequested(idx);
        return;
    }
    beginRename(idx);
}

void LayersPanel::beginRename(int idx)
{
    LayerRow* r = row(idx);
    // An index with no row is ignored.
    if (!r)
        return;
    // A rename already open on another row is cancelled, never committed.
    if (m_renameIdx >= 0)
        finishRename(false);
    m_renameIdx = idx;
    r->m_editor->setText(m_state.layers[size_t(idx)].name);
    r->m_name->hide();
    r->m_editor->show();
    r->m_editor->setFocus(Qt::OtherFocusReason);
    // The whole name is selected, so typing replaces it.
    r->m_editor->selectAll();
}

void LayersPanel::finishRename(bool commit)
{
    const int idx = m_renameIdx;
    LayerRow* r = row(idx);
    // Cleared first: hiding the field takes its focus, which would finish
    // the edit a second time.
    m_renameIdx = -1;
    // With no rename open, idx is -1 and row gives nullptr, so a second call returns here.
    if (!r)
        return;
    const QString text = r->m_editor->text();
    r->m_editor->hide();
    r->m_name->show();
    // The text is read before hiding the field, and idx is the row captured before clearing.
    if (commit)
        renameLayer(m_state, idx, text);
}

} // namespace vl
