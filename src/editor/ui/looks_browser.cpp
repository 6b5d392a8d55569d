// The looks browser.
#include "editor/ui/looks_browser.h"

#include "editor/core/editor_state.h"
#include "editor/core/platform.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace vl {

namespace {

// Size of each tile's thumbnail in pixels; the cell around it is 8 wider and 30 taller to leave
// room for the elided name under the icon.
constexpr int kThumbW = 80;
constexpr int kThumbH = 50;

} // namespace

LooksBrowser::LooksBrowser(EditorState& state, LookLibrary& library, QWidget* parent)
    : LivePreviewDialog(state, "lut-dialog", QStringLiteral("LUTs — Cinematic Looks"), parent)
    , m_library(library)
{
    resize(440, 560);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QHBoxLayout;
    const char* tabLabels[3] = {"All", "★ Favorites", "My LUTs"};
    const char* tabIds[3] = {"lut-tab-all", "lut-tab-fav", "lut-tab-mine"};
    // Button i opens LookTab(i), so the label order All, Favorites, My LUTs must match the enum's
    // values; renderGrid keeps only the button for m_tab checked.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(tabLabels[i]), this);
        b->setObjectName(QString::fromLatin1(tabIds[i]));
        b->setAccessibleName(QString::fromUtf8(tabLabels[i]));
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, i] { setTab(LookTab(i)); });
        tabs->addWidget(b);
        m_tabs[size_t(i)] = b;
    }
    auto* import = new QPushButton(QStringLiteral("+ Import .cube"), this);
    import->setObjectName(QStringLiteral("lut-import"));
    import->setAccessibleName(QStringLiteral("Import .cube"));
    connect(import, &QPushButton::clicked, this, &LooksBrowser::chooseImport);
    tabs->addWidget(import);
    layout->addLayout(tabs);

    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Search"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("lut-search"));
    m_search->setAccessibleName(QStringLiteral("Search looks"));
    m_search->setPlaceholderText(QStringLiteral("Search looks…"));
    searchLabel->setBuddy(m_search);
    // Every keystroke rebuilds the grid from the library's filtered entries.
    connect(m_search, &QLineEdit::textChanged, this, &LooksBrowser::renderGrid);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    layout->addLayout(searchRow);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("lut-grid-scroll"));
    scroll->setWidgetResizable(true);
    m_gridHost = new QWidget(scroll);
    m_gridHost->setObjectName(QStringLiteral("lut-grid"));
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setSpacing(6);
    scroll->setWidget(m_gridHost);
    layout->addWidget(scroll, 1);

    auto* intensityRow = new QHBoxLayout;
    auto* intensityLabel = new QLabel(QStringLiteral("Intensity"), this);
    m_intensity = new QSlider(Qt::Horizontal, this);
    m_intensity->setObjectName(QStringLiteral("lut-intensity"));
    m_intensity->setAccessibleName(QStringLiteral("Intensity"));
    m_intensity->setRange(0, 100);
    m_intensity->setValue(100);
    intensityLabel->setBuddy(m_intensity);
    m_intensityValue = new QLabel(QStringLiteral("100%"), this);
    m_intensityValue->setObjectName(QStringLiteral("lut-intensity-value"));
    m_intensityValue->setMinimumWidth(40);
    // Each slider move relabels the value (60 shows 60%) and re-runs the preview at that strength.
    connect(m_intensity, &QSlider::valueChanged, this, [this](int v) {
        m_intensityValue->setText(QString::number(v) + QStringLiteral("%"));
        livePreview();
    });
    intensityRow->addWidget(intensityLabel);
    intensityRow->addWidget(m_intensity, 1);
    intensityRow->addWidget(m_intensityValue);
    layout->addLayout(intensityRow);

    m_before = new QCheckBox(QStringLiteral("Hold to view original (before/after)"), this);
    m_before->setObjectName(QStringLiteral("lut-before"));
    m_before->setAccessibleName(m_before->text());
    connect(m_before, &QCheckBox::toggled, this, &LooksBrowser::setBefore);
    layout->addWidget(m_before);

    layout->addWidget(previewButtons(this));
}

bool LooksBrowser::present()
{
    m_state.closeMenus();
    const Layer* layer = m_state.activeLayer();
    if (!layer) {
        m_state.toast(QStringLiteral("Select a layer first"));
        return false;
    }
    // The preview area is the whole layer, from its origin to its width and height; if begin
    // refuses, the dialog stays closed.
    if (!begin(QRect(0, 0, layer->width(), layer->height())))
        return false;
    // The tiles' source is the layer's canvas scaled into 80 by 50 over a transparent fill,
    // stretched to that rectangle whatever its aspect ratio; each tile then recolours a copy of
    // it.
    m_thumbSource = QImage(kThumbW, kThumbH, QImage::Format_ARGB32_Premultiplied);
    m_thumbSource.fill(0);
    {
        QPainter p(&m_thumbSource);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, kThumbW, kThumbH), layer->canvas);
    }
    // Each opening starts on the original at full intensity, but the tab is kept from the last
    // opening.
    m_selected = QStringLiteral("orig");
    {
        // Signals are blocked while the controls reset, so no preview or grid rebuild runs per
        // change; a single renderGrid follows.
        QSignalBlocker a(m_intensity), b(m_before), c(m_search);
        m_intensity->setValue(100);
        m_intensityValue->setText(QStringLiteral("100%"));
        m_before->setChecked(false);
        m_search->clear();
    }
    renderGrid();
    open();
    return true;
}

QList<QToolButton*> LooksBrowser::tiles() const
{
    QList<QToolButton*> out;
    // Walks the grid cells and takes a direct QToolButton child of each; the name prefix keeps
    // only tiles, not star buttons, and the empty-state label has no button at all.
    for (int i = 0; i < m_grid->count(); ++i)
        if (auto* w = m_grid->itemAt(i)->widget())
            if (auto* tile = w->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
                tile && tile->objectName().startsWith(QLatin1String("lut-tile-")))
                out << tile;
    return out;
}

void LooksBrowser::renderGrid()
{
    // Every cell from the previous build is removed and deleted, with its widgets, before the grid
    // is refilled.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < 3; ++i)
        m_tabs[size_t(i)]->setChecked(i == int(m_tab));
    // The library filters by tab and search text; an empty result shows a single label instead of
    // tiles.
    const std::vector<LookEntry> entries = m_library.entries(m_tab, m_search->text());
    if (entries.empty()) {
        auto* empty = new QLabel(QStringLiteral("Nothing here yet."), m_gridHost);
        empty->setObjectName(QStringLiteral("lut-empty"));
        m_grid->addWidget(empty, 0, 0);
        return;
    }
    int n = 0;
    for (const LookEntry& e : entries) {
        auto* cell = new QWidget(m_gridHost);
        cell->setFixedSize(kThumbW + 8, kThumbH + 30);
        auto* tile = new QToolButton(cell);
        tile->setObjectName(QStringLiteral("lut-tile-") + e.id);
        tile->setAccessibleName(e.name);
        tile->setToolTip(e.name);
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Thumbnails apply the look at full strength whatever the intensity slider says; an id
        // with no lattice keeps the plain thumbnail.
        QImage thumb = m_thumbSource;
        if (const Lattice* l = m_library.lattice(e.id))
            applyLattice(thumb, thumb.rect(), *l, 1.0);
        tile->setIcon(QPixmap::fromImage(thumb));
        tile->setIconSize(QSize(kThumbW, kThumbH));
        // "&" would mark a mnemonic: "Teal & Orange" keeps its ampersand.
        tile->setText(QFontMetrics(tile->font()).elidedText(e.name, Qt::ElideRight, kThumbW).replace(u'&', QStringLiteral("&&")));
        tile->setGeometry(0, 0, kThumbW + 8, kThumbH + 30);
        const bool picked = e.id == m_selected;
        tile->setStyleSheet(picked ? QStringLiteral("QToolButton { border: 2px solid #4a6cf7; border-radius: 4px; color: #fff; }")
                                   : QStringLiteral("QToolButton { border: 1px solid #333; border-radius: 4px; color: #ccc; }"));
        const QString id = e.id;
        // The id is copied into the lambda because e goes away with the entries vector when
        // renderGrid returns.
        connect(tile, &QToolButton::clicked, this, [this, id] { pick(id); });
        auto* star = new QToolButton(cell);
        star->setObjectName(QStringLiteral("lut-star-") + e.id);
        const bool fav = m_library.isFavourite(e.id);
        star->setAccessibleName((fav ? QStringLiteral("Remove from favorites: ") : QStringLiteral("Add to favorites: ")) + e.name);
        star->setText(QStringLiteral("★"));
        star->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: %1; }")
                                .arg(fav ? QStringLiteral("#FFD700") : QStringLiteral("#666")));
        // The star sits at the tile's top right: x = 80 - 14 = 66, 2 pixels down, 18 pixels
        // square.
        star->setGeometry(kThumbW - 14, 2, 18, 18);
        connect(star, &QToolButton::clicked, this, [this, id] { toggleFavourite(id); });
        // Four columns per row: the fifth look (n = 4) lands at row 1, column 0.
        m_grid->addWidget(cell, n / 4, n % 4);
        ++n;
    }
}

void LooksBrowser::pick(const QString& id)
{
    m_selected = id;
    livePreview();
    renderGrid();
}

void LooksBrowser::setTab(LookTab tab)
{
    m_tab = tab;
    renderGrid();
}

void LooksBrowser::toggleFavourite(const QString& id)
{
    QString error;
    if (!m_library.toggleFavourite(id, &error))
        m_state.toast(QStringLiteral("Failed: ") + error);
    renderGrid();
}

void LooksBrowser::setBefore(bool before)
{
    // The box is set only when it differs, with its signal blocked so that this call does not come
    // back through toggled.
    if (m_before->isChecked() != before) {
        QSignalBlocker block(m_before);
        m_before->setChecked(before);
    }
    if (before) {
        // The saved pixels back on the layer.
        const QString keep = m_selected;
        // An empty operation previews nothing on the layer; m_selected is saved and put back
        // around the call so the picked look is still selected when the box is cleared.
        preview([](PixelBlock&, WorkControl&) {});
        m_selected = keep;
    } else {
        livePreview();
    }
}

void LooksBrowser::setIntensity(int percent)
{
    m_intensity->setValue(percent);
}

void LooksBrowser::livePreview()
{
    // While before is shown, slider moves and picks change only the controls; clearing the box
    // runs this again.
    if (m_before->isChecked())
        return;
    const Lattice* lattice = m_library.lattice(m_selected);
    // An id the library has no lattice for previews the unchanged layer.
    if (!lattice) {
        preview([](PixelBlock&, WorkControl&) {});
        return;
    }
    // The lattice is copied into the operation by value, so the preview holds no pointer into the
    // library.
    const Lattice copy = *lattice;
    // Intensity is passed as a fraction: a slider at 60 gives k = 0.6.
    const double k = m_intensity->value() / 100.0;
    preview([copy, k](PixelBlock& block, WorkControl&) { applyLattice(block, copy, k); });
}

void LooksBrowser::importText(const QString& fileName, const QString& text)
{
    QString error, storeError;
    // Two errors: error means nothing was imported, storeError means a look came back but saving
    // it failed.
    const auto look = m_library.importCube(fileName, text, QDateTime::currentMSecsSinceEpoch(), &error, &storeError);
    if (!look) {
        m_state.toast(QStringLiteral("Failed: ") + error);
        return;
    }
    m_state.toast(storeError.isEmpty() ? QStringLiteral("Imported: ") + look->name : QStringLiteral("Failed: ") + storeError);
    // m_tab is set directly rather than through setTab, so the grid is rendered once, on My LUTs,
    // even after a store failure.
    m_tab = LookTab::Mine;
    renderGrid();
}

void LooksBrowser::chooseImport()
{
    if (!m_state.platform)
        return;
    const std::vector<ChosenFile> files =
        m_state.platform->chooseFiles({QStringLiteral(".cube"), QStringLiteral(".3dl")}, false);
    if (files.empty())
        return;
    // Only the first chosen file is imported, its bytes read as UTF-8 text.
    importText(files.front().name, QString::fromUtf8(files.front().bytes));
}

void LooksBrowser::accept()
{
    // "Original" selected, or the before box ticked: the layer holds the
    // saved pixels, so Apply is Cancel and records nothing.
    if (m_selected == QLatin1String("orig") || m_before->isChecked() || !m_library.nameOf(m_selected)) {
        // Reached with orig, with the before box ticked, or with a selection the library has no
        // name for; only the last case, with the box clear, still applies, as LUT: Custom. A named
        // look picked with before ticked is rejected.
        if (m_selected != QLatin1String("orig") && !m_before->isChecked()) {
            m_stepLabel = QStringLiteral("LUT: Custom");
            LivePreviewDialog::accept();
            return;
        }
        reject();
        return;
    }
    // A named look with the box clear records its name, e.g. LUT: Teal & Orange.
    m_stepLabel = QStringLiteral("LUT: ") + *m_library.nameOf(m_selected);
    LivePreviewDialog::accept();
}

} // namespace vl
