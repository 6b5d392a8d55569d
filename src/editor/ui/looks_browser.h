// The "LUTs — Cinematic Looks" dialog: a grid of looks with thumbnails of
// the active layer, tabs (all, favourites, imported), search, favourite
// stars, an intensity slider, a before/after box and "+ Import .cube". The
// picked look previews live on the whole layer; Apply records
// "LUT: <name>".
#pragma once

#include "editor/imaging/look_library.h"
#include "editor/ui/tone_dialogs.h"

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QToolButton;

namespace vl {

class LooksBrowser : public LivePreviewDialog {
    Q_OBJECT
public:
    LooksBrowser(EditorState& state, LookLibrary& library, QWidget* parent);
    // showLUTBrowser: "Select a layer first" without an active layer.
    bool present();

    // _lutPick, _lutSetTab, _lutToggleFav, _lutToggleBefore.
    void pick(const QString& id);
    void setTab(LookTab tab);
    void toggleFavourite(const QString& id);
    void setBefore(bool before);
    void setIntensity(int percent);
    // Imports ".cube" text read from `fileName` (the chooser's file).
    void importText(const QString& fileName, const QString& text);

    QString selected() const { return m_selected; }
    LookTab tab() const { return m_tab; }
    QLineEdit* searchField() const { return m_search; }
    QSlider* intensitySlider() const { return m_intensity; }
    QCheckBox* beforeBox() const { return m_before; }
    // The tiles shown now, in order (their object names are "lut-tile-<id>").
    QList<QToolButton*> tiles() const;

    void accept() override;

private:
    void renderGrid();
    void livePreview();
    void chooseImport();

    LookLibrary& m_library;
    LookTab m_tab = LookTab::All; // remembered between openings
    QString m_selected = QStringLiteral("orig");
    QImage m_thumbSource;         // _lutThumbSrc, 80 x 50
    QLineEdit* m_search = nullptr;
    QSlider* m_intensity = nullptr;
    QLabel* m_intensityValue = nullptr;
    QCheckBox* m_before = nullptr;
    QWidget* m_gridHost = nullptr;
    QGridLayout* m_grid = nullptr;
    std::array<QPushButton*, 3> m_tabs{};
};

} // namespace vl
