// The live dialogs of the tone tools: Curves (with its curve editor),
// Levels (with the layer's luminance histogram) and Gradient Map. Each keeps
// the layer's pixels when it opens; every control change previews the
// adjustment on a fresh copy of them off the interface thread (only the
// latest value is ever computed); Apply keeps the preview and records one
// step; Cancel, Escape or a click beside the dialog puts the pixels back.
#pragma once

#include "editor/imaging/live_preview.h"
#include "editor/imaging/tone_adjust.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QSlider;

namespace vl {

struct EditorState;

// Cancel and Apply (named "cancel" and "apply"), wired to reject and accept.
QDialogButtonBox* previewButtons(QDialog* dialog);

// The common cycle: begin() saves the region, preview() asks for the
// latest operation, accept() records `stepLabel` once the preview settled,
// reject() restores.
class LivePreviewDialog : public QDialog {
    Q_OBJECT
public:
    LivePreviewDialog(EditorState& state, const char* objectName, const QString& title, QWidget* parent);
    ~LivePreviewDialog() override;
    LivePreview* livePreview() const { return m_preview.get(); }
    void accept() override;
    void reject() override;

protected:
    // False (and the dialog stays closed) without an active layer.
    bool begin(const QRect& region);
    void preview(PixelOperation op);
    // After the step is recorded (a toast, say).
    virtual void applied() {}

    EditorState& m_state;
    QString m_stepLabel;

private:
    std::unique_ptr<LivePreview> m_preview;
    bool m_applying = false;
};

// The 256 x 256 curve editor of one channel's points.
class CurveEditor : public QWidget {
    Q_OBJECT
public:
    explicit CurveEditor(QWidget* parent = nullptr);
    void setCurve(CurvePoints* points, CurveChannel channel);
    // Curve units of a position in the widget.
    QPoint toCurve(const QPointF& pos) const;

Q_SIGNALS:
    void curveChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    CurvePoints* m_points = nullptr;
    CurveChannel m_channel = CurveChannel::Rgb;
    int m_dragging = -1; // _curvesDragging
};

class CurvesDialog : public LivePreviewDialog {
    Q_OBJECT
public:
    CurvesDialog(EditorState& state, QWidget* parent);
    // showCurves: the four curves back to identity, channel "rgb".
    bool present();
    void setChannel(CurveChannel channel);
    CurveChannel channel() const { return m_channel; }
    CurvesSettings& curves() { return m_curves; }
    CurveEditor* editor() const { return m_editor; }
    QPushButton* channelButton(CurveChannel c) const { return m_channelButtons[size_t(c)]; }
    // _applyCurvesLive.
    void applyLive();

private:
    CurvesSettings m_curves;
    CurveChannel m_channel = CurveChannel::Rgb;
    CurveEditor* m_editor = nullptr;
    std::array<QPushButton*, kCurveChannels> m_channelButtons{};
};

class LevelsDialog : public LivePreviewDialog {
    Q_OBJECT
public:
    LevelsDialog(EditorState& state, QWidget* parent);
    // showLevels: sliders to their defaults, the histogram from the layer.
    bool present();
    QSlider* slider(const char* objectName) const;
    QLabel* valueLabel(const char* objectName) const;
    LevelsSettings settings() const;
    QLabel* histogram() const { return m_histogram; }

private:
    void applyLive();
    QLabel* m_histogram = nullptr;
};

class GradientMapDialog : public LivePreviewDialog {
    Q_OBJECT
public:
    GradientMapDialog(EditorState& state, QWidget* parent);
    bool present();
    // setGradMapPreset.
    void setColors(Rgb dark, Rgb mid, Rgb light);
    void setOpacity(int opacity);
    const GradientMapSettings& settings() const { return s_settings; }
    QPushButton* colorButton(int i) const { return m_colors[size_t(i)]; }

protected:
    void applied() override;

private:
    void refresh();
    void applyLive();
    // Kept from one opening to the next.
    static GradientMapSettings s_settings;
    std::array<QPushButton*, 3> m_colors{};
    QSlider* m_opacity = nullptr;
    QLabel* m_bar = nullptr;
};

} // namespace vl
