// The filter dialog over the filter session: controls built from the
// filter table, each change previewed off the interface thread, progress
// shown when a preview takes long, and Apply waiting for the latest value.
#include "editor/ui/filter_dialog.h"

#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/main_window.h"
#include "editor/ui/shell_command.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace vl {

namespace {

// Shared object name of every filter dialog; openDialog finds open dialogs by it.
constexpr const char* kObjectName = "filter-dialog";
// A preview running longer than this shows its progress.
constexpr qint64 kShowProgressAfterMs = 200;

// Appends the control's unit to the number; for example, 50 with unit "%" gives "50%".
QString shownValue(const FilterControl& c, int value)
{
    return QString::number(value) + c.unit;
}

// Walks up the parent chain from w and is true when `dialog` is w itself or one of its ancestors.
bool isInside(const QWidget* w, const QWidget* dialog)
{
    for (; w; w = w->parentWidget())
        if (w == dialog)
            return true;
    return false;
}

} // namespace

FilterDialog::FilterDialog(EditorState& state, std::unique_ptr<FilterSession> session, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_session(std::move(session))
{
    const QString title = m_session->info().title;
    setObjectName(QString::fromLatin1(kObjectName));
    setWindowTitle(title);
    setAccessibleName(title);
    // The dialog deletes itself when it closes, and the owned session goes with it.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
    m_progressTimer = new QTimer(this);
    // Polls the preview every 50 ms for the dialog's whole life, so progress is read here rather
    // than pushed from the worker.
    m_progressTimer->setInterval(50);
    connect(m_progressTimer, &QTimer::timeout, this, &FilterDialog::followProgress);
    m_progressTimer->start();
    // Filters the events of every object in the application, not only this dialog's; the
    // destructor removes the filter.
    qApp->installEventFilter(this);
}

FilterDialog::~FilterDialog()
{
    qApp->removeEventFilter(this);
}

void FilterDialog::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(m_session->info().title, this);
    heading->setObjectName(QStringLiteral("filter-title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    // One form row per control in table order, with an optional horizontal line above it.
    for (const FilterControl& c : m_session->info().controls) {
        if (c.dividerBefore) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            form->addRow(line);
        }
        auto* label = new QLabel(c.label, this);
        switch (c.kind) {
        case FilterControl::Kind::Slider: {
            auto* row = new QWidget(this);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* slider = new QSlider(Qt::Horizontal, row);
            slider->setObjectName(c.id);
            slider->setAccessibleName(c.label);
            slider->setRange(c.min, c.max);
            slider->setSingleStep(1);
            slider->setValue(c.defaultValue);
            slider->setMinimumWidth(200);
            auto* value = new QLabel(shownValue(c, c.defaultValue), row);
            value->setObjectName(c.id + QStringLiteral("-value"));
            value->setAccessibleName(c.label + QStringLiteral(" value"));
            value->setMinimumWidth(48);
            // Each slider move updates its value label and passes the number to the session under
            // the control's id.
            connect(slider, &QSlider::valueChanged, this, [this, c, value](int v) {
                value->setText(shownValue(c, v));
                m_session->setNumber(c.id, v);
            });
            h->addWidget(slider, 1);
            h->addWidget(value);
            label->setBuddy(slider);
            form->addRow(label, row);
            break;
        }
        case FilterControl::Kind::Check: {
            auto* box = new QCheckBox(this);
            box->setObjectName(c.id);
            box->setAccessibleName(c.label);
            box->setChecked(c.defaultValue != 0);
            // The check box state goes to the session as the number 1 or 0.
            connect(box, &QCheckBox::toggled, this, [this, id = c.id](bool on) { m_session->setNumber(id, on ? 1 : 0); });
            label->setBuddy(box);
            form->addRow(label, box);
            break;
        }
        case FilterControl::Kind::Choice: {
            auto* combo = new QComboBox(this);
            combo->setObjectName(c.id);
            combo->setAccessibleName(c.label);
            // Item data comes from choiceValues at the same index; value(i) gives a default value
            // when that list is shorter than the labels.
            for (int i = 0; i < c.choiceLabels.size(); ++i)
                combo->addItem(c.choiceLabels[i], c.choiceValues.value(i));
            connect(combo, &QComboBox::currentIndexChanged, this,
                    [this, combo](int) { m_session->setChoice(combo->currentData().toString()); });
            label->setBuddy(combo);
            form->addRow(label, combo);
            break;
        }
        }
    }
    layout->addLayout(form);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("filter-progress"));
    m_progress->setAccessibleName(QStringLiteral("Filter progress"));
    m_progress->setRange(0, 100);
    // Stays hidden until followProgress decides a preview is slow enough to show it.
    m_progress->setVisible(false);
    layout->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("filter-cancel"));
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    m_apply->setObjectName(QStringLiteral("filter-apply"));
    m_apply->setAccessibleName(QStringLiteral("Apply"));
    m_apply->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &FilterDialog::reject);
    // Apply goes through the overridden accept, which may wait for a running preview.
    connect(m_apply, &QPushButton::clicked, this, &FilterDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);
}

QLabel* FilterDialog::valueLabel(const QString& controlId) const
{
    // Looks up the label by the object name set in buildControls; only sliders have one, so any
    // other control id gives null.
    return findChild<QLabel*>(controlId + QStringLiteral("-value"));
}

void FilterDialog::followProgress()
{
    LivePreview& preview = m_session->preview();
    // With nothing pending, the start time clears and the bar hides, so the next preview is timed
    // from scratch.
    if (!preview.pending()) {
        m_pendingSince = 0;
        m_progress->setVisible(false);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_pendingSince == 0)
        m_pendingSince = now;
    // The bar shows after 200 ms of pending, or at once while Apply waits. For example, if pending
    // is first seen at t=1000, the polls at 1050 to 1150 stay hidden and the one at 1200 shows it.
    if (now - m_pendingSince >= kShowProgressAfterMs || m_applying) {
        m_progress->setVisible(true);
        m_progress->setValue(int(preview.progress() * 100));
    }
}

void FilterDialog::accept()
{
    // A second Apply while one waits, or any Apply after the session finished, is ignored.
    if (m_applying || m_session->finished())
        return;
    // With no preview running, the current value is already on the layer, so Apply finishes at
    // once.
    if (!m_session->preview().pending()) {
        finishApply();
        return;
    }
    // A heavy preview is still on its way: Apply once it is on the layer;
    // Cancel stays available meanwhile.
    m_applying = true;
    m_apply->setEnabled(false);
    // Since m_applying is now set, this shows the progress bar at once.
    followProgress();
    // finishApply runs once the preview settles, so the applied pixels match the latest value.
    m_session->preview().whenSettled([this] { finishApply(); });
}

void FilterDialog::finishApply()
{
    // The session applies before QDialog::accept closes the dialog, which also deletes it because
    // of WA_DeleteOnClose.
    m_session->apply();
    QDialog::accept();
}

void FilterDialog::reject()
{
    // The session cancels first, then the dialog closes.
    m_session->cancel();
    QDialog::reject();
}

bool FilterDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Events pass through untouched while the dialog is hidden and for objects that are not
    // widgets.
    if (!isVisible() || !watched->isWidgetType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!isInside(static_cast<QWidget*>(watched), this)) {
            // The backdrop: a click beside the dialog cancels it.
            QTimer::singleShot(0, this, &FilterDialog::reject);
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Nothing behind the overlay takes input while it is open.
        return !isInside(static_cast<QWidget*>(watched), this);
    default:
        return false;
    }
}

FilterDialog* FilterDialog::openDialog(QWidget* window)
{
    if (!window)
        return nullptr;
    // Among the window's children named filter-dialog, returns the first that is shown and whose
    // session has not finished.
    for (FilterDialog* d : window->findChildren<FilterDialog*>(QString::fromLatin1(kObjectName)))
        if (d->isVisible() && !d->m_session->finished())
            return d;
    return nullptr;
}

FilterDialog* FilterDialog::showFilter(EditorState& state, const QString& id, QWidget* window)
{
    // Any open dialog is cancelled first, so a new filter never opens over a running session.
    if (FilterDialog* open = openDialog(window))
        open->reject();
    std::unique_ptr<FilterSession> session = FilterSession::open(state, id);
    // A null session means the filter cannot open, and nothing is shown.
    if (!session)
        return nullptr;
    // Parented to the window, so openDialog can find it later.
    auto* dialog = new FilterDialog(state, std::move(session), window);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void FilterDialog::registerCommands()
{
    // The command opens the dialog for the "id" argument over the controller's window.
    Command show = shellCommand("showFilter", "Filter…", "Filter", "🎨",
                                [](EditorController& c, EditorState& s, const CommandArgs& a) {
                                    showFilter(s, a.at(QStringLiteral("id")).toString(), &c.window());
                                });
    // The id parameter may only take the ids from filterIds(true).
    show.params = {choiceParam("id", filterIds(true))};
    CommandRegistry::instance().add(show);
}

} // namespace vl
