// The one registry of editor commands. Every operation a user can run is a
// command here, with its id, label, shortcut text, category, icon, a rule
// for when it is enabled and typed parameters. The menu bar, the keys, the
// context menus, the command palette, the option bar's buttons and the
// headless command line all run commands from it; features register their
// commands once, and the menus (menu_layout.h) show only what is registered.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace vl {

struct EditorState;

struct CommandParam {
    enum class Type { Int, Real, Text, Choice };
    QString name;
    Type type = Type::Int;
    double min = 0; // Int and Real
    double max = 0;
    QVariant defaultValue; // none: the parameter must be given
    QStringList choices;   // Choice
    // Choice: when set, the choices as they are now (tools whose feature
    // registers after the command did); `choices` is then what start had.
    std::function<QStringList()> liveChoices = {};
};

// Parameter values by name, typed: int, double or QString.
using CommandArgs = std::map<QString, QVariant>;

struct Command {
    QString id;       // the operation's name: "zoomIn", "addLayer"...
    QString label;    // "Zoom In"
    QString shortcut; // shown text, "Ctrl+=" (the keys themselves are the key handler's)
    QString category; // "File", "Edit", "Image", "Layer", "Filter", "Select", "View", "Tools"...
    QString icon;     // one symbol
    std::vector<CommandParam> params;
    // When the command can run; empty: always.
    std::function<bool(const EditorState&)> enabled;
    std::function<void(EditorState&, const CommandArgs&)> run;
    // Runs without a window (false for commands that open dialogs or
    // panels of the shell).
    bool headless = true;
};

// A command with its texts filled in (UTF-8), no parameters, always enabled.
Command makeCommand(const char* id, const char* label, const char* category, const char* icon,
                    const char* shortcut = "");

// Parameters: a number in [min, max] and a choice, with an optional
// default (none: the parameter must be given).
CommandParam numberParam(const char* name, CommandParam::Type type, double min, double max, QVariant fallback = {});
CommandParam choiceParam(const char* name, QStringList choices, const QString& fallback = {});
// A text parameter; without a fallback (an invalid QVariant) it must be given.
CommandParam textParam(const char* name, QVariant fallback = {});

class CommandRegistry {
public:
    // The registry of the process, with the core's commands registered.
    static CommandRegistry& instance();

    // Adds a command, replacing one of the same id.
    void add(Command command);
    void remove(const QString& id);
    const Command* find(const QString& id) const;
    // In registration order.
    const std::vector<Command>& commands() const { return m_commands; }

    bool isEnabled(const EditorState& state, const QString& id) const;

    // Reads "name=value" assignments for `command`: every value checked
    // against its parameter's type and range, defaults filled in. Nothing,
    // with the reason in `error`, for an unknown name, a bad value or a
    // missing required one.
    static std::optional<CommandArgs> parseArgs(const Command& command, const QStringList& assignments,
                                                QString* error);
    // Fills in defaults and checks typed values (menus and keys pass typed
    // arguments); same refusals as parseArgs.
    static std::optional<CommandArgs> completeArgs(const Command& command, const CommandArgs& given, QString* error);

    // Runs `id` with `args` when it is registered and enabled; false with the
    // reason otherwise, also when the command itself refused its arguments
    // (refuseCommand).
    bool run(EditorState& state, const QString& id, const CommandArgs& args = {}, QString* error = nullptr) const;

private:
    std::vector<Command> m_commands;
};

// Called by a running command that cannot act on the arguments it was given
// (a value outside its own range, say): the user hears `message`, and
// CommandRegistry::run reports the command as failed with it, so scripts see
// a failure rather than a silent no-op.
void refuseCommand(EditorState& state, const QString& message);

// The commands of the headless core (document, layers, history, view,
// files); called once by instance().
void registerCoreCommands(CommandRegistry& registry);

} // namespace vl
