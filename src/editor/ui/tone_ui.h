// The tone tools' part of the shell: the Curves, Levels, Gradient Map and
// looks dialogs, the FX sheet with its intensity bar, the live Histogram
// panel, the Compare and Auto buttons of the top bar and the before-image
// over the document view, with the commands that open them.
#pragma once

#include "editor/imaging/tone_adjust.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QToolButton;

namespace vl {

class EditorController;
struct EditorState;
class CurvesDialog;
class LevelsDialog;
class GradientMapDialog;
class LooksBrowser;
class FxSheet;
class FxIntensityBar;

// The 240 x 60 live histogram: R, G, B and luminance of the document.
class HistogramView : public QWidget {
    Q_OBJECT
public:
    explicit HistogramView(QWidget* parent = nullptr);
    void setHistogram(const ViewHistogram& h);
    const ViewHistogram& histogram() const { return m_histogram; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ViewHistogram m_histogram;
};

class ToneUi : public QObject {
    Q_OBJECT
public:
    explicit ToneUi(EditorController& controller);
    ~ToneUi() override;

    // The shell's tone commands (idempotent).
    static void registerCommands();
    // The controller's tone shell, or null before its editor is built.
    static ToneUi* of(const EditorController& controller);

    CurvesDialog* showCurves();
    LevelsDialog* showLevels();
    GradientMapDialog* showGradientMap();
    LooksBrowser* showLooks();
    FxSheet* openFxSheet();
    // showBefore / showAfter with the view repainted.
    void showBefore();
    void showAfter();
    // updateHistogram: the panel from the document now.
    void updateHistogram();

    HistogramView* histogramView() const { return m_histogram; }
    FxIntensityBar* intensityBar() const { return m_bar; }
    QToolButton* compareButton() const { return m_compare; }
    QToolButton* autoButton() const { return m_auto; }
    // Closes an open tone dialog as its Cancel does; true if one was open.
    bool cancelOpenDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorController& m_controller;
    EditorState& m_state;
    HistogramView* m_histogram = nullptr;
    FxIntensityBar* m_bar = nullptr;
    QToolButton* m_compare = nullptr;
    QToolButton* m_auto = nullptr;
    QPointer<CurvesDialog> m_curves;
    QPointer<LevelsDialog> m_levels;
    QPointer<GradientMapDialog> m_gradMap;
    QPointer<LooksBrowser> m_looks;
    QPointer<FxSheet> m_fx;
    int m_redrawListener = 0;
    int m_overlay = 0;
    bool m_histogramQueued = false;
};

} // namespace vl
