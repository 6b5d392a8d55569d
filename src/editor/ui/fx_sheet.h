// The FX sheet ("✦ FX — Presets & Effects"): three tabs, Presets (ten
// one-tap looks shown on thumbnails of the active layer), Adjust and
// Effects (lists that run the tonal and effect tools). A preset previews on
// the active layer with an intensity bar below the document; the preview
// holds its layer by identity, so an undo or a tab switch meanwhile leaves
// nothing to restore into a layer that is gone.
#pragma once

#include "editor/imaging/fx_presets.h"
#include "editor/imaging/live_preview.h"

#include <QDialog>
#include <QFrame>
#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;

namespace vl {

struct EditorState;

// The running preset preview and its intensity bar.
class FxIntensityBar : public QFrame {
    Q_OBJECT
public:
    FxIntensityBar(EditorState& state, QWidget* parent);
    ~FxIntensityBar() override;

    // _applyPreset: false (nothing starts) for an unknown id, without an
    // active layer ("No active layer") or with an empty region ("Nothing to
    // apply to").
    bool start(const QString& id);
    // _fxPreviewPreset at the slider's value.
    void setIntensity(int percent);
    // _applyPresetCommit / _cancelPreset.
    void commit();
    void cancel(bool silent = false);
    bool previewing() const { return m_preview != nullptr; }
    const FxPreset* preset() const { return m_preset; }
    LivePreview* livePreview() const { return m_preview.get(); }
    QSlider* slider() const { return m_slider; }
    QLabel* valueLabel() const { return m_value; }

private:
    void place();
    bool eventFilter(QObject* watched, QEvent* event) override;

    EditorState& m_state;
    std::unique_ptr<LivePreview> m_preview;
    const FxPreset* m_preset = nullptr;
    QLabel* m_name = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_value = nullptr;
    bool m_committing = false;
};

class FxSheet : public QDialog {
    Q_OBJECT
public:
    enum class Tab { Presets, Adjust, Effects };
    FxSheet(EditorState& state, FxIntensityBar& bar, QWidget* parent);

    // _openFxSheet: cancels a running preview silently, rebuilds the tabs'
    // content from the active layer and shows the sheet.
    void present();
    // _setFxTab.
    void setTab(Tab tab);
    Tab tab() const { return m_tab; }
    // The 160 x 160 thumbnail base (the layer scaled to cover it).
    const QImage& thumbnailBase() const { return m_base; }
    QToolButton* presetTile(const QString& id) const;
    QPushButton* listEntry(const QString& id) const;

private:
    void render();
    void runEntry(const FxListItem& item);

    EditorState& m_state;
    FxIntensityBar& m_bar;
    Tab m_tab = Tab::Presets; // kept while the program runs
    QImage m_base;
    QStackedWidget* m_pages = nullptr;
    std::array<QPushButton*, 3> m_tabButtons{};
    QWidget* m_presetsPage = nullptr;
};

} // namespace vl
