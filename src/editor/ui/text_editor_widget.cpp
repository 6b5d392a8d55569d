// The on-canvas text editor and its placement over the document view.
#include "editor/ui/text_editor_widget.h"

#include "editor/core/editor_state.h"
#include "editor/text/text_editing.h"
#include "editor/text/text_options.h"
#include "editor/text/text_tool.h"
#include "editor/tools/tool_options.h"
#include "editor/ui/document_view.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/editor_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Distance, in widget pixels, from the text area's bottom-right corner inward to the centre of the
// resize handle.
constexpr double kHandleInset = 14;

// Builds the options the text will be rendered with: the editor's style record merged with the
// option bar, the vertical checkbox, and, for box text, the box size in document units.
TextOptions previewOptions(const TextEditor& e, const ToolOptions& options)
{
    QJsonObject r = editorStyleRecord(e, options);
    r.insert(QStringLiteral("vertical"), options.checked(QStringLiteral("opt-text-vertical")));
    if (e.box)
        r.insert(QStringLiteral("textBox"), QJsonObject{{QStringLiteral("width"), e.box->width()},
                                                        {QStringLiteral("height"), e.box->height()}});
    return resolveTextOptions(e.text, r);
}

// Whether `w` is part of the text option bar or a colour chooser.
bool keepsEditorOpen(const QWidget* w)
{
    // Walks up the ancestors. Focus landing in the option bar or a colour dialog must not commit
    // the text being edited.
    for (; w; w = w->parentWidget())
        if (w->objectName() == QLatin1String("option-bar") || qobject_cast<const QColorDialog*>(w))
            return true;
    return false;
}

} // namespace

// The widget is a child of the view, so its geometry is in view coordinates; sync sets that
// geometry.
TextEditorWidget::TextEditorWidget(EditorState& state, ToolOptions& options, DocumentView& view)
    : QWidget(&view)
    , m_state(state)
    , m_options(options)
    , m_view(view)
{
    setObjectName(QStringLiteral("text-editor"));
    setAccessibleName(tr("Text"));
    setProperty("textEntry", true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    // The caret toggles every 530 ms, and each toggle repaints the widget.
    m_blink.setInterval(530);
    connect(&m_blink, &QTimer::timeout, this, [this] {
        m_caretOn = !m_caretOn;
        update();
    });
    m_blink.start();
}

// The editor is looked up from the state on every call. It becomes null once the text is committed
// or cancelled, which is why every method checks it first.
TextEditor* TextEditorWidget::editor() const { return activeTextEditor(m_state); }

// Uses the horizontal factor of the document-to-view transform as the zoom, for example 2 at 200
// %.
double TextEditorWidget::scale() const { return m_view.documentToView().m11(); }

TextLayout TextEditorWidget::currentLayout() const
{
    const TextEditor* e = editor();
    return e ? layoutText(previewOptions(*e, m_options)) : TextLayout();
}

// Returns the view position where the first line starts: the widget's position, plus the margin,
// plus the first line's alignment offset and extraTop scaled to the zoom. An empty layout uses an
// offset of 0.
QPointF TextEditorWidget::textOrigin() const
{
    const TextEditor* e = editor();
    if (!e)
        return {};
    const TextLayout l = currentLayout();
    const double s = scale();
    const double offset = l.lines.isEmpty() ? 0 : l.alignOffset(0);
    return pos() + QPointF(kMargin + offset * s, kMargin + l.extraTop * s);
}

void TextEditorWidget::sync()
{
    TextEditor* e = editor();
    if (!e)
        return;
    // The text may have changed outside this widget, so the cursor is pulled back into range.
    m_cursor = std::clamp(m_cursor, 0, int(e->text.size()));
    // selectAll is a one-shot request stored on the editor. It is consumed here: everything
    // becomes selected and the caret moves to the end.
    if (e->selectAll) {
        m_allSelected = true;
        m_cursor = int(e->text.size());
        e->selectAll = false;
    }
    const double s = scale();
    const TextLayout l = currentLayout();
    // The document point (docX, docY) becomes the text area's top-left. The widget extends kMargin
    // beyond it on every side.
    const QPointF at = m_view.documentToView().map(QPointF(e->docX, e->docY));
    double w, h;
    if (e->box) {
        w = e->box->width() * s;
        h = e->box->height() * s;
    } else {
        // Point text grows with what is typed, capped at the document's right edge.
        const double cap = std::max(40.0, (m_state.docW - e->docX) * s);
        w = std::min(cap, std::max(l.maxW + e->size * 0.6, e->size) * s);
        h = l.textH * s;
    }
    // toAlignedRect rounds outward to whole pixels, so the text area is never clipped by rounding.
    setGeometry(QRectF(at.x() - kMargin, at.y() - kMargin, w + 2 * kMargin, h + 2 * kMargin).toAlignedRect());
    update();
}

// Maps each layout line back to the index in the editor text where it starts. The caret and click
// mapping depend on this.
std::vector<int> TextEditorWidget::lineStarts(const TextLayout& layout) const
{
    const TextEditor* e = editor();
    std::vector<int> starts;
    const QString text = e ? e->text : QString();
    int from = 0;
    for (const QString& line : layout.lines) {
        // Lines are the text's pieces in order, less the breaks between them.
        while (from < text.size() && !line.isEmpty() && !text.mid(from).startsWith(line))
            ++from;
        starts.push_back(from);
        from += int(line.size());
        // After a line, one newline is skipped, or one space after an empty line. Example:
        // "ab\ncd" gives starts 0 and 3.
        if (from < text.size() && (text[from] == QLatin1Char('\n') || (line.isEmpty() && text[from] == QLatin1Char(' '))))
            ++from;
    }
    return starts;
}

void TextEditorWidget::paintEvent(QPaintEvent*)
{
    const TextEditor* e = editor();
    if (!e)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const TextOptions opts = previewOptions(*e, m_options);
    const TextLayout l = layoutText(opts);
    // The active background highlight shows behind the text being typed.
    QColor background(255, 255, 255, 13);
    if (const TextTool* tool = activeTextTool(m_state); tool && tool->activeBgFill
        && tool->activeBgFill->value(QStringLiteral("enabled")).toBool())
        background = textColor(tool->activeBgFill->value(QStringLiteral("color")).toString());
    p.fillRect(area, background);
    // The dashed frame is drawn 1 px outside the text area.
    QPen dash(QColor(79, 70, 229, 179), 2, Qt::DashLine);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRect(area.adjusted(-1, -1, 1, 1));

    const double s = scale();
    p.save();
    // Clipping to the area keeps the glyphs out of the margin and off the resize handle.
    p.setClipRect(area);
    // Document units from here: the renderer's surface less its margin.
    p.translate(kMargin, kMargin);
    p.scale(s, s);
    p.translate(-l.effectPad, -l.effectPad);
    TextStyle style = TextMeasurer(l.font).style();
    // Top baseline and left alignment are used because lineX and lineY already give each line's
    // top-left corner.
    style.baseline = TextBaseline::Top;
    style.align = TextAlign::Left;
    QPainterPath glyphs;
    const auto add = [&](const QString& run, double x, double y) { glyphs.addPath(textOutline(run, style, x, y)); };
    const TextMeasurer measure(l.font);
    for (int i = 0; i < int(l.lines.size()); ++i) {
        double x = l.lineX(i);
        const double y = l.lineY(i);
        // With no letter spacing, each line becomes one outline. Otherwise each character is
        // placed separately and advanced by its width plus the spacing.
        if (opts.letterSpacing == 0) {
            add(l.lines[i], x, y);
        } else {
            for (const QString& c : textCharacters(l.lines[i])) {
                add(c, x, y);
                x += measure.width(c) + opts.letterSpacing;
            }
        }
        // Bar thickness is size/16 with a minimum of 1. For example, size 48 gives 3 and size 12
        // gives 1. The underline sits at 0.95 of the size below the line top, the strikethrough at
        // 0.5.
        const double bar = std::max(1.0, l.size / 16);
        if (opts.underline)
            glyphs.addRect(l.lineX(i), y + 0.95 * l.size, l.widths[size_t(i)], bar);
        if (opts.strikethrough)
            glyphs.addRect(l.lineX(i), y + 0.5 * l.size, l.widths[size_t(i)], bar);
    }
    // Winding fill makes overlapping glyphs and bars fill solidly instead of cancelling each other
    // out.
    glyphs.setFillRule(Qt::WindingFill);
    // The preview shows only the first shadow, at a fixed offset of (2, 2), and only the first
    // outline. The outline pen is twice the outline size because the fill covers its inner half.
    if (!opts.shadows.empty())
        p.fillPath(glyphs.translated(2, 2), textColor(opts.shadows.front().color));
    if (!opts.outlines.empty()) {
        QPen pen(textColor(opts.outlines.front().color), 2 * opts.outlines.front().size);
        pen.setJoinStyle(Qt::RoundJoin);
        p.strokePath(glyphs, pen);
    }
    // The select-all highlight is painted over the shadow and outline but under the glyph fill, so
    // the text stays readable.
    if (m_allSelected && !e->text.isEmpty())
        p.fillRect(QRectF(l.effectPad, l.effectPad + l.extraTop, l.maxW, l.lines.size() * l.size * l.lineH),
                   QColor(79, 70, 229, 90));
    p.fillPath(glyphs, textColor(e->color, QStringLiteral("#ffffff")));

    // The caret.
    if (hasFocus() && m_caretOn && !l.lines.isEmpty()) {
        const std::vector<int> starts = lineStarts(l);
        int line = 0;
        for (int i = 0; i < int(starts.size()); ++i)
            if (starts[size_t(i)] <= m_cursor)
                line = i;
        const int col = std::clamp(m_cursor - starts[size_t(line)], 0, int(l.lines[line].size()));
        // x is the width of the spaced text before the caret, plus one letter spacing when the
        // caret is not at the line start.
        const double x = l.lineX(line) + measure.spacedWidth(l.lines[line].left(col), opts.letterSpacing)
            + (col > 0 ? opts.letterSpacing : 0);
        const double y = l.lineY(line);
        // Dividing by the zoom keeps the caret at least 1.5 view pixels wide at any scale.
        p.fillRect(QRectF(x, y, std::max(1.0, 1.5 / s), l.size), textColor(e->color, QStringLiteral("#ffffff")));
    }
    p.restore();

    // The handle is drawn after restore, in widget pixels and outside the clip, and only for box
    // text.
    if (e->box) {
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(79, 70, 229));
        p.drawEllipse(handleRect());
    }
}

QRectF TextEditorWidget::handleRect() const
{
    // The handle is 12×12 px, centred kHandleInset inside the text area's bottom-right corner.
    const QPointF c(width() - kMargin - kHandleInset, height() - kMargin - kHandleInset);
    return QRectF(c - QPointF(6, 6), QSizeF(12, 12));
}

// All text edits go through this function. It clamps the cursor, clears select-all, shows the
// caret at once, and resizes the widget through sync.
void TextEditorWidget::setText(const QString& text, int cursor)
{
    TextEditor* e = editor();
    if (!e)
        return;
    e->text = text;
    m_cursor = std::clamp(cursor, 0, int(text.size()));
    m_allSelected = false;
    m_caretOn = true;
    sync();
}

void TextEditorWidget::insert(const QString& text)
{
    TextEditor* e = editor();
    if (!e)
        return;
    // With everything selected, typing replaces the whole text and leaves the caret at the end of
    // the new text.
    if (m_allSelected) {
        setText(text, int(text.size()));
        return;
    }
    // Example: "hello" with the cursor at 2 and "X" inserted becomes "heXllo" with the cursor at
    // 3.
    setText(e->text.left(m_cursor) + text + e->text.mid(m_cursor), m_cursor + int(text.size()));
}

bool TextEditorWidget::event(QEvent* event)
{
    // Every key belongs to the editor while it has the focus.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TextEditorWidget::keyPressEvent(QKeyEvent* event)
{
    TextEditor* e = editor();
    if (!e)
        return;
    const QString text = e->text;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelActiveText(m_state);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Plain Enter commits point text. Shift+Enter, or any Enter in box text, inserts a line
        // break.
        if (!shift && !e->box) {
            commitActiveText(m_state);
            return;
        }
        insert(QStringLiteral("\n"));
        return;
    case Qt::Key_Backspace:
        // With everything selected, Backspace or Delete clears the text. Otherwise each removes
        // one character, before or after the cursor.
        if (m_allSelected)
            setText(QString(), 0);
        else if (m_cursor > 0)
            setText(text.left(m_cursor - 1) + text.mid(m_cursor), m_cursor - 1);
        return;
    case Qt::Key_Delete:
        if (m_allSelected)
            setText(QString(), 0);
        else if (m_cursor < text.size())
            setText(text.left(m_cursor) + text.mid(m_cursor + 1), m_cursor);
        return;
    case Qt::Key_Left:
        // With everything selected, Left jumps to the start. Otherwise setText clamps the new
        // position, so 0 - 1 stays at 0.
        setText(text, m_allSelected ? 0 : m_cursor - 1);
        return;
    case Qt::Key_Right:
        setText(text, m_cursor + 1);
        return;
    case Qt::Key_Home:
        // Searches back from cursor-1 for the line break. Example: "ab\ncd" with the cursor at 5
        // finds the break at 2 and moves to 3; with no break, -1 + 1 gives 0.
        setText(text, int(text.lastIndexOf(QLatin1Char('\n'), std::max(0, m_cursor - 1))) + 1);
        return;
    case Qt::Key_End: {
        // Moves to the next line break at or after the cursor, or to the end of the text if there
        // is none.
        const int end = int(text.indexOf(QLatin1Char('\n'), m_cursor));
        setText(text, end < 0 ? int(text.size()) : end);
        return;
    }
    default:
        break;
    }
    if (ctrl && event->key() == Qt::Key_A) {
        m_allSelected = true;
        update();
        return;
    }
    // Copy and cut act only when everything is selected, the only selection this editor has.
    if (ctrl && (event->key() == Qt::Key_C || event->key() == Qt::Key_X)) {
        if (m_allSelected) {
            QApplication::clipboard()->setText(text);
            if (event->key() == Qt::Key_X)
                setText(QString(), 0);
        }
        return;
    }
    // Paste inserts the clipboard text at the cursor, or replaces everything when all is selected.
    if (ctrl && event->key() == Qt::Key_V) {
        insert(QApplication::clipboard()->text());
        return;
    }
    const QString typed = event->text();
    // Only printable text typed without Ctrl is inserted.
    if (!typed.isEmpty() && !ctrl && typed.at(0).isPrint())
        insert(typed);
}

void TextEditorWidget::inputMethodEvent(QInputMethodEvent* event)
{
    // Only committed input-method text is inserted; pre-edit text is not shown.
    if (!event->commitString().isEmpty())
        insert(event->commitString());
    event->accept();
}

int TextEditorWidget::indexAt(QPointF widgetPoint) const
{
    const TextEditor* e = editor();
    if (!e)
        return 0;
    const TextLayout l = currentLayout();
    if (l.lines.isEmpty())
        return 0;
    const double s = scale();
    // Reverses the paint transform: remove the margin, divide by the zoom, and add back the effect
    // padding.
    const QPointF doc = (widgetPoint - QPointF(kMargin, kMargin)) / s + QPointF(l.effectPad, l.effectPad);
    const int line = std::clamp(int(std::floor((doc.y() - l.effectPad - l.extraTop) / (l.size * l.lineH))), 0,
                                int(l.lines.size()) - 1);
    const std::vector<int> starts = lineStarts(l);
    const TextMeasurer measure(l.font);
    const QString& text = l.lines[line];
    int best = 0;
    double bestDist = 1e300;
    // Tries every column and keeps the one whose x is nearest the point. On a tie, the earlier
    // column wins.
    for (int col = 0; col <= text.size(); ++col) {
        const double x = l.lineX(line) + measure.width(text.left(col));
        if (std::abs(x - doc.x()) < bestDist) {
            bestDist = std::abs(x - doc.x());
            best = col;
        }
    }
    return starts[size_t(line)] + best;
}

void TextEditorWidget::mousePressEvent(QMouseEvent* event)
{
    TextEditor* e = editor();
    // The handle's hit area extends 4 px beyond the drawn circle on each side.
    if (e && e->box && handleRect().adjusted(-4, -4, 4, 4).contains(event->position())) {
        m_resizing = true;
        m_interacting = true;
        m_resizeStart = event->globalPosition();
        // The starting size is the text area in view pixels, without the margins.
        m_boxStart = QSizeF(width() - 2 * kMargin, height() - 2 * kMargin);
        return;
    }
    // Any other press places the caret at the clicked character and clears select-all.
    setText(e ? e->text : QString(), indexAt(event->position()));
}

void TextEditorWidget::mouseMoveEvent(QMouseEvent* event)
{
    TextEditor* e = editor();
    if (!m_resizing || !e)
        return;
    const double zoom = scale();
    const QPointF d = event->globalPosition() - m_resizeStart;
    // The box cannot shrink below 8 document units. The new size is stored in document units.
    const double w = std::max(8 * zoom, m_boxStart.width() + d.x());
    const double h = std::max(8 * zoom, m_boxStart.height() + d.y());
    e->box = QSizeF(w / zoom, h / zoom);
    sync();
}

void TextEditorWidget::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_resizing)
        return;
    m_resizing = false;
    // Focus returns to the editor after a resize. m_interacting stays set for another 100 ms so
    // the delayed focusLost does not commit.
    setFocus();
    QTimer::singleShot(100, this, [this] { m_interacting = false; });
}

void TextEditorWidget::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // The 300 ms delay lets focus settle on its new widget before focusLost decides whether to
    // commit.
    QTimer::singleShot(300, this, [this] { focusLost(); });
}

void TextEditorWidget::focusLost()
{
    TextEditor* e = editor();
    // Does not commit if the text is already committed, a resize or option-bar interaction is in
    // progress, or focus has come back.
    if (!e || e->committed || m_interacting || hasFocus() || m_resizing)
        return;
    if (keepsEditorOpen(QApplication::focusWidget()))
        return;
    commitActiveText(m_state);
}

// --- placement ---------------------------------------------------------------------

TextUi::TextUi(EditorController& controller)
    : QObject(&controller)
    , m_controller(controller)
    , m_state(controller.state())
{
    setObjectName(QStringLiteral("text-ui"));
    // The observer fires for every state, so only changes to this controller's state are handled.
    m_observer = addTextEditorObserver([this](EditorState& state) {
        if (&state == &m_state)
            editorChanged();
    });
    // Every frame while open: the view may have zoomed, panned or resized.
    m_frame.setInterval(16);
    // The document's rect in the view serves as the change test, so sync runs only on frames where
    // it moved.
    connect(&m_frame, &QTimer::timeout, this, [this] {
        DocumentView* view = m_controller.documentView();
        const QRectF now = view->documentRectInView();
        if (m_widget && now != m_lastViewRect) {
            m_lastViewRect = now;
            m_widget->sync();
        }
    });
    // Presses on the option bar hold the editor open for 500 ms.
    m_interaction.setSingleShot(true);
    m_interaction.setInterval(500);
    connect(&m_interaction, &QTimer::timeout, this, [this] {
        if (m_widget)
            m_widget->setControlInteracting(false);
    });
    // An application-wide filter sees presses on every widget, including the option bar, before
    // they arrive. The destructor removes it.
    qApp->installEventFilter(this);
}

TextUi::~TextUi()
{
    qApp->removeEventFilter(this);
    removeTextEditorObserver(m_observer);
}

bool TextUi::eventFilter(QObject* watched, QEvent* event)
{
    // Each press inside the option bar marks the editor as interacting and restarts the 500 ms
    // timer, so repeated presses extend the hold.
    if (m_widget && event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
            if (w->objectName() == QLatin1String("option-bar")) {
                m_widget->setControlInteracting(true);
                m_interaction.start();
                break;
            }
    }
    return QObject::eventFilter(watched, event);
}

void TextUi::editorChanged()
{
    TextEditor* e = activeTextEditor(m_state);
    if (!e) {
        // The widget may be inside its own event handler, for example Escape or a commit on focus
        // loss, so it is deleted later rather than at once.
        if (m_widget)
            m_widget->deleteLater();
        m_widget = nullptr;
        m_frame.stop();
        return;
    }
    if (!m_widget) {
        // The first editor creates the widget, focuses it and starts the per-frame placement
        // timer.
        m_widget = new TextEditorWidget(m_state, m_controller.toolOptions(), *m_controller.documentView());
        m_widget->show();
        m_widget->setFocus();
        m_frame.start();
    }
    // Records the current view rect, so the frame timer syncs again only after the view later
    // moves.
    m_lastViewRect = m_controller.documentView()->documentRectInView();
    m_widget->sync();
}

} // namespace vl
