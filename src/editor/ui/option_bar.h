// The option bar under the top bar: one widget group per option group of the
// tool options model, only the active tool's group shown. The model is the
// single source of truth: widgets write it and follow its change listeners,
// so a slider and its number box always agree.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <map>

class QHBoxLayout;

namespace vl {

class ToolOptions;
struct ControlInfo;

class OptionBar : public QWidget {
    Q_OBJECT
public:
    // Colour of the hints the table marks as warnings.
    static inline const QString kWarningColor = QStringLiteral("#f0b03c");

    explicit OptionBar(ToolOptions& options, QWidget* parent = nullptr);
    ~OptionBar() override;

    // Shows the group `group` ("none" or an unknown id shows nothing).
    void showGroup(const QString& group);
    QString shownGroup() const { return m_shown; }
    QWidget* groupWidget(const QString& group) const;

    // Which controls have their feature built: a refused control is hidden,
    // so the bar never offers a button that does nothing. Without a filter
    // every control shows.
    using ControlFilter = std::function<bool(const ControlInfo& control)>;
    void setControlFilter(ControlFilter filter);

private:
    QWidget* buildGroup(const QString& group);
    void addControl(QHBoxLayout* row, QWidget* groupWidget, const ControlInfo& info);
    // Brings the widgets of control `name` in line with the model.
    void refresh(const QString& name);

    ToolOptions& m_options;
    int m_listenerId = 0;
    std::map<QString, QWidget*> m_groups;
    // Per control: the widget holding everything it shows (caption, slider,
    // box), for visibility.
    std::map<QString, QWidget*> m_rows;
    QString m_shown;
    ControlFilter m_controlFilter;
};

} // namespace vl
