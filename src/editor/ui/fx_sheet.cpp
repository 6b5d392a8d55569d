// The FX sheet and the preset intensity bar.
#include "editor/ui/fx_sheet.h"

#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/core/history.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vl {

// --- intensity bar ----------------------------------------------------------------

FxIntensityBar::FxIntensityBar(EditorState& state, QWidget* parent)
    : QFrame(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("fx-intensity-bar"));
    setAccessibleName(QStringLiteral("Preset intensity"));
    // A QFrame subclass needs this attribute for the stylesheet's background and border to paint.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#fx-intensity-bar { background: #23232b; border: 1px solid #3a3a44; border-radius: 8px; }"
                                 "QLabel { color: #ddd; } QPushButton { padding: 3px 10px; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("fx-intensity-name"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("fx-intensity"));
    m_slider->setAccessibleName(QStringLiteral("Intensity"));
    m_slider->setRange(0, 100);
    // Starts at 100, full strength.
    m_slider->setValue(100);
    m_slider->setMinimumWidth(180);
    m_name->setBuddy(m_slider);
    m_value = new QLabel(QStringLiteral("100"), this);
    m_value->setObjectName(QStringLiteral("fx-intensity-value"));
    m_value->setMinimumWidth(28);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("fx-intensity-cancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel preset"));
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("fx-intensity-apply"));
    apply->setAccessibleName(QStringLiteral("Apply preset"));
    row->addWidget(m_name);
    row->addWidget(m_slider, 1);
    row->addWidget(m_value);
    row->addWidget(cancel);
    row->addWidget(apply);
    connect(m_slider, &QSlider::valueChanged, this, &FxIntensityBar::setIntensity);
    // The Cancel button is not silent, so it shows the "Preset cancelled" toast.
    connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(false); });
    connect(apply, &QPushButton::clicked, this, &FxIntensityBar::commit);
    // Watches parent resizes so the bar can move itself; without a parent, place() does nothing.
    if (parent)
        parent->installEventFilter(this);
    hide();
}

FxIntensityBar::~FxIntensityBar() = default;

bool FxIntensityBar::eventFilter(QObject* watched, QEvent* event)
{
    // Reacts only to the parent's resize, and the event is never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QFrame::eventFilter(watched, event);
}

void FxIntensityBar::place()
{
    if (!parentWidget())
        return;
    adjustSize();
    // The width is at least 460 or the size hint, but never wider than the parent minus 20. With a
    // 1000×700 parent and a 380×40 hint, w is 460 and the bar goes to (270, 644). With a 400-wide
    // parent, w is 380.
    const int w = std::min(parentWidget()->width() - 20, std::max(460, sizeHint().width()));
    resize(w, sizeHint().height());
    move((parentWidget()->width() - w) / 2, parentWidget()->height() - height() - 16);
}

bool FxIntensityBar::start(const QString& id)
{
    // An unknown id returns false and changes nothing.
    const FxPreset* preset = findFxPreset(id);
    if (!preset)
        return false;
    if (!m_state.activeLayer()) {
        m_state.toast(QStringLiteral("No active layer"));
        return false;
    }
    // Any preset already previewing is restored silently before this one starts, so at most one
    // LivePreview is held.
    cancel(true);
    const std::optional<QRect> region = fxPresetRegion(m_state);
    // An empty region means there are no pixels to preview, and the bar stays hidden.
    if (!region) {
        m_state.toast(QStringLiteral("Nothing to apply to"));
        return false;
    }
    m_preview = std::make_unique<LivePreview>(m_state, *region);
    m_preset = preset;
    m_name->setText(preset->name);
    {
        // Blocked so resetting the slider does not request a preview; the setIntensity(100) call
        // below makes the single request.
        QSignalBlocker block(m_slider);
        m_slider->setValue(100);
    }
    m_value->setText(QStringLiteral("100"));
    setIntensity(100);
    place();
    show();
    raise();
    return true;
}

void FxIntensityBar::setIntensity(int percent)
{
    m_value->setText(QString::number(percent));
    // While a commit waits, slider moves only update the number shown.
    if (!m_preview || m_committing)
        return;
    // The preset is copied into the job, so the worker never reads through m_preset, which cancel
    // and commit clear.
    const FxPreset preset = *m_preset;
    m_preview->request([preset, percent](PixelBlock& block, WorkControl&) { applyFxPreset(block, preset, percent); });
}

void FxIntensityBar::commit()
{
    if (!m_preview || m_committing)
        return;
    // Further Apply clicks and slider moves are ignored until the preview settles.
    m_committing = true;
    m_preview->whenSettled([this] {
        // The layer may be gone (an undo, another tab): nothing to keep.
        const bool kept = m_preview && m_preview->layer();
        const QString name = m_preset ? m_preset->name : QString();
        m_preview.reset();
        m_preset = nullptr;
        m_committing = false;
        hide();
        if (!kept)
            return;
        // Compositing, the history entry ("Preset: " plus the name) and the toast happen only when
        // the layer survived.
        composite(m_state);
        pushHistory(m_state, QStringLiteral("Preset: ") + name);
        m_state.toast(QStringLiteral("Applied: ") + name);
    });
}

void FxIntensityBar::cancel(bool silent)
{
    // Hides even when no preview is running.
    hide();
    if (!m_preview)
        return;
    // Puts back the pixels from before the preview.
    m_preview->restore();
    m_preview.reset();
    m_preset = nullptr;
    m_committing = false;
    // start() and the sheet's present() pass true when they replace a preview; only the Cancel
    // button passes false.
    if (!silent)
        m_state.toast(QStringLiteral("Preset cancelled"));
}

// --- the sheet --------------------------------------------------------------------

FxSheet::FxSheet(EditorState& state, FxIntensityBar& bar, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_bar(bar)
{
    setObjectName(QStringLiteral("fx-sheet"));
    setWindowTitle(QStringLiteral("FX — Presets & Effects"));
    setAccessibleName(windowTitle());
    // Modal; the pages stay empty until present() builds them through render().
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#fx-sheet { background: #1e1e24; } QLabel { color: #ddd; }"
                                 "QPushButton { background: #2c2c34; color: #eee; border: 1px solid #3a3a44;"
                                 " border-radius: 4px; padding: 6px 10px; text-align: left; }"
                                 "QPushButton:checked { background: #4a6cf7; }"
                                 "QToolButton { color: #ddd; border: 1px solid #333; border-radius: 6px; }"));
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("✦ FX"), this);
    head->addWidget(title);
    const char* tabLabels[3] = {"Presets", "Adjust", "Effects"};
    const char* tabIds[3] = {"fx-tab-presets", "fx-tab-adjust", "fx-tab-effects"};
    // Button i selects Tab(i) and page i, which matches the order render adds pages: presets,
    // adjust, effects.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(tabLabels[i]), this);
        b->setObjectName(QString::fromLatin1(tabIds[i]));
        b->setAccessibleName(QString::fromLatin1(tabLabels[i]));
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, i] { setTab(Tab(i)); });
        head->addWidget(b);
        m_tabButtons[size_t(i)] = b;
    }
    head->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setObjectName(QStringLiteral("fx-close"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    layout->addLayout(head);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages, 1);
    resize(560, 520);
}

QToolButton* FxSheet::presetTile(const QString& id) const
{
    // Finds a tile by the object name render gave it; null when no preset has that id.
    return findChild<QToolButton*>(QStringLiteral("fx-preset-") + id);
}

QPushButton* FxSheet::listEntry(const QString& id) const
{
    return findChild<QPushButton*>(QStringLiteral("fx-item-") + id);
}

void FxSheet::present()
{
    // Any running preset preview is dropped silently before the sheet opens.
    m_bar.cancel(true);
    // The pages are rebuilt on each opening, so thumbnails show the current active layer and
    // command availability is checked again.
    render();
    // Reopens on the last tab chosen.
    setTab(m_tab);
    m_state.closeMenus();
    // open() shows the sheet window-modal and returns without blocking.
    open();
}

void FxSheet::setTab(Tab tab)
{
    m_tab = tab;
    m_pages->setCurrentIndex(int(tab));
    for (int i = 0; i < 3; ++i)
        m_tabButtons[size_t(i)]->setChecked(i == int(tab));
}

void FxSheet::render()
{
    // Old pages are removed and deleted first, so the new ones get indices 0, 1 and 2 again.
    while (m_pages->count()) {
        QWidget* w = m_pages->widget(0);
        m_pages->removeWidget(w);
        delete w;
    }
    // The base: "#2a2a32" with the active layer scaled to cover and centred.
    m_base = QImage(160, 160, QImage::Format_ARGB32_Premultiplied);
    m_base.fill(QColor(0x2a, 0x2a, 0x32));
    if (const Layer* layer = m_state.activeLayer()) {
        QPainter p(&m_base);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales to cover, using the larger ratio to fill 160×160 and crop the other side. A
        // 320×160 layer gives s=1 and is drawn 320×160 at x=-80.
        const double s = std::max(160.0 / layer->width(), 160.0 / layer->height());
        const double w = layer->width() * s, h = layer->height() * s;
        p.drawImage(QRectF((160 - w) / 2, (160 - h) / 2, w, h), layer->canvas);
    }
    auto* presets = new QWidget;
    auto* grid = new QGridLayout(presets);
    int n = 0;
    for (const FxPreset& preset : fxPresets()) {
        // Each preset gets a fresh copy of the base pixels and is applied at full strength.
        PixelBlock block = readPixels(m_base, 0, 0, 160, 160);
        applyFxPreset(block, preset, 100);
        QImage thumb(160, 160, QImage::Format_ARGB32_Premultiplied);
        writePixels(thumb, block, 0, 0);
        auto* tile = new QToolButton(presets);
        tile->setObjectName(QStringLiteral("fx-preset-") + preset.id);
        tile->setAccessibleName(preset.name);
        tile->setText(QString(preset.name).replace(u'&', QStringLiteral("&&"))); // "B&W", not a mnemonic
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setIcon(QPixmap::fromImage(thumb));
        tile->setIconSize(QSize(88, 88));
        const QString id = preset.id;
        connect(tile, &QToolButton::clicked, this, [this, id] {
            // start() can fail (no active layer, nothing to apply to); the sheet then stays open.
            if (m_bar.start(id))
                accept(); // the sheet goes so the preview shows
        });
        // Five tiles per row; the tile with n=7 goes to row 1, column 2.
        grid->addWidget(tile, n / 5, n % 5);
        ++n;
    }
    m_pages->addWidget(presets);
    // Adjust and Effects follow as pages 1 and 2.
    for (const auto* items : {&fxAdjustItems(), &fxEffectsItems()}) {
        auto* page = new QWidget;
        auto* list = new QGridLayout(page);
        int i = 0;
        for (const FxListItem& item : *items) {
            auto* b = new QPushButton(item.icon + QStringLiteral("  ") + item.name, page);
            b->setObjectName(QStringLiteral("fx-item-") + item.id);
            b->setAccessibleName(item.name);
            // An entry is enabled only when the registry knows its command.
            const bool available = CommandRegistry::instance().find(item.command) != nullptr;
            b->setEnabled(available);
            if (!available)
                b->setToolTip(QStringLiteral("Not available in this build"));
            connect(b, &QPushButton::clicked, this, [this, item] { runEntry(item); });
            // Two columns; entry i=3 goes to row 1, column 1.
            list->addWidget(b, i / 2, i % 2);
            ++i;
        }
        // A stretching row below the last one keeps the buttons packed at the top.
        list->setRowStretch(list->rowCount(), 1);
        m_pages->addWidget(page);
    }
}

void FxSheet::runEntry(const FxListItem& item)
{
    // The sheet closes before the command runs.
    accept();
    QString error;
    // A failing action is the developer's to read, not the user's.
    if (!CommandRegistry::instance().run(m_state, item.command, item.args, &error))
        qWarning() << "FX entry" << item.id << "failed:" << error;
}

} // namespace vl
