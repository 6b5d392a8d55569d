// The tone tools' shell: dialogs, FX sheet, histogram panel, compare.
#include "editor/ui/tone_ui.h"

#include "editor/core/command_registry.h"
#include "editor/core/compositor.h"
#include "editor/core/editor_state.h"
#include "editor/imaging/before_after.h"
#include "editor/imaging/look_library.h"
#include "editor/ui/checkerboard.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"
#include "editor/ui/fx_sheet.h"
#include "editor/ui/looks_browser.h"
#include "editor/ui/main_window.h"
#include "editor/ui/shell_command.h"
#include "editor/ui/tone_dialogs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vl {

// --- histogram --------------------------------------------------------------------

HistogramView::HistogramView(QWidget* parent)
    : QWidget(parent)
{
    // The object and accessible names are set here; the painting in paintEvent stretches to
    // whatever size the widget has.
    setObjectName(QStringLiteral("histogram-canvas"));
    setAccessibleName(QStringLiteral("Histogram"));
    // The path in paintEvent scales to width() and height(), so changing this size only changes
    // how finely the 256 bins are spread.
    setFixedSize(240, 60);
}

// This stores the histogram and asks for a repaint with update(). Qt merges several update() calls
// made before the next paint into one paint.
void HistogramView::setHistogram(const ViewHistogram& h)
{
    m_histogram = h;
    update();
}

// Each of the four rows is filled as a closed area: it starts at the bottom-left corner, runs
// through one point per bin and ends at the bottom-right corner. Counts are divided by the highest
// bin, so the tallest bin reaches the top edge. For example, bin 128 lands at x = 128/255 × 240 ≈
// 120.5, and a count half the highest lands at y = 60 − 0.5 × 60 = 30.
void HistogramView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0x11, 0x11, 0x11));
    const double scale = m_histogram.highest();
    const double w = width(), h = height();
    // The colours line up with the histogram rows by index: red, green and blue at alpha 77, then
    // grey at alpha 128. The rows are filled in this order, so the grey area is drawn over the
    // colour ones.
    static const QColor colours[4] = {QColor(255, 80, 80, 77), QColor(80, 255, 80, 77), QColor(80, 80, 255, 77),
                                      QColor(200, 200, 200, 128)};
    p.setPen(Qt::NoPen);
    for (int c = 0; c < 4; ++c) {
        QPainterPath path(QPointF(0, h));
        // Dividing by 255.0 puts bin 0 at the left edge and bin 255 exactly at the right edge.
        for (int i = 0; i < 256; ++i)
            path.lineTo(i / 255.0 * w, h - m_histogram.counts[size_t(c)][size_t(i)] / scale * h);
        path.lineTo(w, h);
        path.closeSubpath();
        p.fillPath(path, colours[c]);
    }
}

// --- the shell --------------------------------------------------------------------

ToneUi::ToneUi(EditorController& controller)
    : QObject(&controller)
    , m_controller(controller)
    , m_state(controller.state())
{
    // of() looks for this exact name among the controller's direct children. That lookup works
    // because the controller is this object's QObject parent.
    setObjectName(QStringLiteral("tone-ui"));
    EditorScreen* screen = controller.editorScreen();
    DocumentView* view = screen->documentView();

    // The histogram in its panel's body.
    if (auto* body = screen->findChild<QWidget*>(QStringLiteral("histogram-body"))) {
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 8, 0, 8);
        m_histogram = new HistogramView(body);
        layout->addWidget(m_histogram, 0, Qt::AlignHCenter);
    }
    // Follows every redraw request, computed once per frame after it.
    m_redrawListener = addRedrawListener(m_state, [this] {
        if (m_histogramQueued || !m_histogram)
            return;
        m_histogramQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_histogramQueued = false;
            updateHistogram();
        });
    });

    // The before-image in place of the layers while it shows.
    m_overlay = view->addOverlayPainter(OverlayLevel::Overlay, [this](QPainter& p) {
        if (!m_state.showingBefore)
            return;
        const QImage* before = beforeSnapshot(m_state);
        if (!before)
            return;
        const QRectF doc(0, 0, m_state.docW, m_state.docH);
        paintTransparencyChecker(p, doc, 10);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(doc, *before);
    });
    // Any redraw of the document shows the layers again.
    connect(&controller, &EditorController::redrawScheduled, this, [this] { m_state.showingBefore = false; });

    // Compare (held) and Auto at the top bar's right end.
    m_compare = new QToolButton(screen);
    m_compare->setObjectName(QStringLiteral("menubar-compare"));
    m_compare->setText(QStringLiteral("◐"));
    m_compare->setToolTip(QStringLiteral("Hold to see original (or press \\)"));
    m_compare->setAccessibleName(QStringLiteral("Compare before and after"));
    // With Tab-only focus, clicking the button leaves keyboard focus where it was.
    m_compare->setFocusPolicy(Qt::TabFocus);
    // Pressed and released map onto showBefore and showAfter, so the original shows only while the
    // button is held.
    connect(m_compare, &QToolButton::pressed, this, &ToneUi::showBefore);
    connect(m_compare, &QToolButton::released, this, &ToneUi::showAfter);
    // See eventFilter: it ends the before-view when the pointer leaves the button while it is
    // still down.
    m_compare->installEventFilter(this);
    m_auto = new QToolButton(screen);
    m_auto->setObjectName(QStringLiteral("menubar-auto"));
    m_auto->setText(QStringLiteral("Auto"));
    m_auto->setToolTip(QStringLiteral("Auto-enhance image"));
    m_auto->setAccessibleName(QStringLiteral("Auto-enhance image"));
    m_auto->setFocusPolicy(Qt::TabFocus);
    connect(m_auto, &QToolButton::clicked, this,
            [this] { CommandRegistry::instance().run(m_state, QStringLiteral("autoEnhance")); });
    screen->topBarLayout()->addWidget(m_compare);
    screen->topBarLayout()->addWidget(m_auto);
    screen->setKeyHintShown(KeyHint::Compare, true);

    // The one intensity bar is made here and handed by reference to the FX sheet when openFxSheet
    // first builds it.
    m_bar = new FxIntensityBar(m_state, view);
}

ToneUi::~ToneUi()
{
    // The listener lambda captures this, so it must be removed before the object goes away.
    // Otherwise a later redraw would call into a destroyed object.
    removeRedrawListener(m_state, m_redrawListener);
}

ToneUi* ToneUi::of(const EditorController& controller)
{
    // This returns null when no ToneUi has been built for this controller. Only direct children
    // named "tone-ui" are searched.
    return controller.findChild<ToneUi*>(QStringLiteral("tone-ui"), Qt::FindDirectChildrenOnly);
}

bool ToneUi::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_compare && event->type() == QEvent::Leave && m_compare->isDown())
        showAfter();
    // Every event, including the Leave handled above, still goes on to the base filter, so nothing
    // is swallowed here.
    return QObject::eventFilter(watched, event);
}

void ToneUi::updateHistogram()
{
    // The histogram is computed from the state right away. The redraw listener calls this through
    // its deferred timer.
    if (m_histogram)
        m_histogram->setHistogram(documentHistogram(m_state));
}

CurvesDialog* ToneUi::showCurves()
{
    // Each dialog is built lazily on first use, with the main window as parent. Because the field
    // is a QPointer, it reads null again if the dialog is deleted, and the next call builds a
    // fresh one.
    if (!m_curves)
        m_curves = new CurvesDialog(m_state, &m_controller.window());
    // The caller gets null whenever present() returns false; the same pattern holds for Levels,
    // Gradient Map and Looks.
    return m_curves->present() ? m_curves.data() : nullptr;
}

LevelsDialog* ToneUi::showLevels()
{
    if (!m_levels)
        m_levels = new LevelsDialog(m_state, &m_controller.window());
    return m_levels->present() ? m_levels.data() : nullptr;
}

GradientMapDialog* ToneUi::showGradientMap()
{
    if (!m_gradMap)
        m_gradMap = new GradientMapDialog(m_state, &m_controller.window());
    return m_gradMap->present() ? m_gradMap.data() : nullptr;
}

LooksBrowser* ToneUi::showLooks()
{
    if (!m_looks)
        m_looks = new LooksBrowser(m_state, LookLibrary::instance(), &m_controller.window());
    return m_looks->present() ? m_looks.data() : nullptr;
}

FxSheet* ToneUi::openFxSheet()
{
    if (!m_fx)
        m_fx = new FxSheet(m_state, *m_bar, &m_controller.window());
    // Unlike the dialogs, the sheet is returned whatever present() reports.
    m_fx->present();
    return m_fx;
}

void ToneUi::showBefore()
{
    // The document view is repainted only when vl::showBefore returns true.
    if (vl::showBefore(m_state))
        m_controller.documentView()->update();
}

void ToneUi::showAfter()
{
    vl::showAfter(m_state);
}

bool ToneUi::cancelOpenDialog()
{
    // The dialogs are checked in a fixed order: Curves, Levels, Gradient Map, then Looks. Only the
    // first visible one is rejected. The FX sheet is not in this list.
    for (QDialog* d : std::initializer_list<QDialog*>{m_curves, m_levels, m_gradMap, m_looks})
        if (d && d->isVisible()) {
            d->reject();
            return true;
        }
    return false;
}

void ToneUi::registerCommands()
{
    CommandRegistry& r = CommandRegistry::instance();
    // Every command finds the shell through of(), so a command run on a controller without a
    // ToneUi does nothing.
    const auto tone = [](EditorController& c) { return ToneUi::of(c); };
    r.add(shellCommand("showCurves", "Curves…", "Filter", "∿", [tone](EditorController& c, EditorState&, const CommandArgs&) {
        if (ToneUi* t = tone(c))
            t->showCurves();
    }, true, "Ctrl+M"));
    r.add(shellCommand("showLevels", "Levels…", "Filter", "▤", [tone](EditorController& c, EditorState&, const CommandArgs&) {
        if (ToneUi* t = tone(c))
            t->showLevels();
    }, true, "Ctrl+L"));
    r.add(shellCommand("showGradientMap", "Gradient Map…", "Filter", "▥",
                       [tone](EditorController& c, EditorState&, const CommandArgs&) {
                           if (ToneUi* t = tone(c))
                               t->showGradientMap();
                       }));
    r.add(shellCommand("showLUTBrowser", "LUTs — Cinematic Looks…", "Filter", "🎞",
                       [tone](EditorController& c, EditorState&, const CommandArgs&) {
                           if (ToneUi* t = tone(c))
                               t->showLooks();
                       }));
    r.add(shellCommand("_openFxSheet", "FX — Presets & Effects", "Filter", "✦",
                       [tone](EditorController& c, EditorState&, const CommandArgs&) {
                           if (ToneUi* t = tone(c))
                               t->openFxSheet();
                       }));
    // Compare is also a command, bound to the backslash key, alongside the held top-bar button.
    r.add(shellCommand("showBefore", "Compare Before/After", "View", "◐",
                       [tone](EditorController& c, EditorState&, const CommandArgs&) {
                           if (ToneUi* t = tone(c))
                               t->showBefore();
                       }, true, "\\"));
    r.add(shellCommand("showAfter", "Show After", "View", "◑", [tone](EditorController& c, EditorState&, const CommandArgs&) {
        if (ToneUi* t = tone(c))
            t->showAfter();
    }));
}

} // namespace vl
