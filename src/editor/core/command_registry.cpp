// The command registry; see command_registry.h.
#include "editor/core/command_registry.h"

#include "editor/core/editor_state.h"

#include <optional>
#include <utility>

#include <cmath>

namespace vl {

namespace {
// The refusal of the command running on this thread, if it refused.
thread_local std::optional<QString> g_refusal;
} // namespace

// The command has no run function yet, and isEnabled and run treat such a command as unknown until
// one is set.
Command makeCommand(const char* id, const char* label, const char* category, const char* icon, const char* shortcut)
{
    Command c;
    c.id = QString::fromUtf8(id);
    c.label = QString::fromUtf8(label);
    c.category = QString::fromUtf8(category);
    c.icon = QString::fromUtf8(icon);
    c.shortcut = QString::fromUtf8(shortcut);
    return c;
}

// readValue checks min and max inclusively. An invalid fallback leaves the parameter required, and
// completeArgs then refuses any call that leaves it out.
CommandParam numberParam(const char* name, CommandParam::Type type, double min, double max, QVariant fallback)
{
    CommandParam p;
    p.name = QString::fromLatin1(name);
    p.type = type;
    p.min = min;
    p.max = max;
    p.defaultValue = std::move(fallback);
    return p;
}

// An empty fallback leaves defaultValue invalid, so an empty text can never be a choice's default;
// such a choice must be given.
CommandParam choiceParam(const char* name, QStringList choices, const QString& fallback)
{
    CommandParam p;
    p.name = QString::fromLatin1(name);
    p.type = CommandParam::Type::Choice;
    p.choices = std::move(choices);
    if (!fallback.isEmpty())
        p.defaultValue = fallback;
    return p;
}

CommandParam textParam(const char* name, QVariant fallback)
{
    CommandParam p;
    p.name = QString::fromLatin1(name);
    p.type = CommandParam::Type::Text;
    p.defaultValue = std::move(fallback);
    return p;
}

// The registry is built once, on the first call, with the core commands registered inside the
// initialiser (function-local statics initialise once even across threads). It is held by a
// pointer that is never deleted.
CommandRegistry& CommandRegistry::instance()
{
    static CommandRegistry* registry = [] {
        auto* r = new CommandRegistry;
        registerCoreCommands(*r);
        return r;
    }();
    return *registry;
}

// Looks the id up linearly; a replacement keeps the old command's position, so commands() keeps
// first-registration order.
void CommandRegistry::add(Command command)
{
    for (Command& c : m_commands)
        if (c.id == command.id) {
            c = std::move(command);
            return;
        }
    m_commands.push_back(std::move(command));
}

void CommandRegistry::remove(const QString& id)
{
    std::erase_if(m_commands, [&](const Command& c) { return c.id == id; });
}

const Command* CommandRegistry::find(const QString& id) const
{
    for (const Command& c : m_commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Needs a registered command with a run function; an empty enabled rule counts as enabled.
bool CommandRegistry::isEnabled(const EditorState& state, const QString& id) const
{
    const Command* c = find(id);
    return c && c->run && (!c->enabled || c->enabled(state));
}

namespace {

const CommandParam* paramNamed(const Command& command, const QString& name)
{
    for (const CommandParam& p : command.params)
        if (p.name == name)
            return &p;
    return nullptr;
}

// The typed value of `text` for `p`, or nothing with the reason.
std::optional<QVariant> readValue(const CommandParam& p, const QVariant& given, QString* error)
{
    // Writes "name: reason" into `error` when one is given and returns an empty optional.
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(p.name, why);
        return std::nullopt;
    };
    const QString text = given.toString().trimmed();
    switch (p.type) {
    case CommandParam::Type::Int:
    case CommandParam::Type::Real: {
        bool ok = false;
        // Strings are parsed from the trimmed text, and other variants are converted directly.
        // Example for an Int in 1..100: "12.5" fails as not whole, "100" passes and "101" is
        // outside.
        const double v = given.typeId() == QMetaType::QString ? text.toDouble(&ok) : given.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return fail(QStringLiteral("\"%1\" is not a number").arg(text));
        if (p.type == CommandParam::Type::Int && v != std::floor(v))
            return fail(QStringLiteral("\"%1\" is not a whole number").arg(text));
        if (v < p.min || v > p.max)
            return fail(QStringLiteral("%1 is outside %2..%3").arg(text).arg(p.min).arg(p.max));
        return p.type == CommandParam::Type::Int ? QVariant(int(v)) : QVariant(v);
    }
    case CommandParam::Type::Choice: {
        // The live list wins over the one stored at registration; matching is exact and
        // case-sensitive, on the trimmed text.
        const QStringList choices = p.liveChoices ? p.liveChoices() : p.choices;
        if (!choices.contains(text))
            return fail(QStringLiteral("\"%1\" is not one of %2").arg(text, choices.join(u'|')));
        return QVariant(text);
    }
    case CommandParam::Type::Text:
        // Text values are passed on untrimmed, unlike the other types.
        return QVariant(given.toString());
    }
    return fail(QStringLiteral("unknown type"));
}

} // namespace

std::optional<CommandArgs> CommandRegistry::completeArgs(const Command& command, const CommandArgs& given,
                                                         QString* error)
{
    // Given values are checked first and the first bad one stops everything; only then are missing
    // parameters filled from their defaults, which are not checked again.
    CommandArgs out;
    for (const auto& [name, value] : given) {
        const CommandParam* p = paramNamed(command, name);
        if (!p) {
            if (error)
                *error = QStringLiteral("%1 has no parameter \"%2\"").arg(command.id, name);
            return std::nullopt;
        }
        const std::optional<QVariant> v = readValue(*p, value, error);
        if (!v)
            return std::nullopt;
        out[name] = *v;
    }
    for (const CommandParam& p : command.params) {
        if (out.count(p.name))
            continue;
        if (!p.defaultValue.isValid()) {
            if (error)
                *error = QStringLiteral("%1 needs %2=…").arg(command.id, p.name);
            return std::nullopt;
        }
        out[p.name] = p.defaultValue;
    }
    return out;
}

std::optional<CommandArgs> CommandRegistry::parseArgs(const Command& command, const QStringList& assignments,
                                                      QString* error)
{
    CommandArgs given;
    for (const QString& a : assignments) {
        const qsizetype eq = a.indexOf(u'=');
        // indexOf gives -1 when there is no "=", and 0 for "=5" (an empty name), so both are
        // refused. The value is everything after the first "=", untrimmed: "name=a=b" gives "a=b".
        // A repeated name keeps the last value.
        if (eq <= 0) {
            if (error)
                *error = QStringLiteral("\"%1\" is not name=value").arg(a);
            return std::nullopt;
        }
        given[a.left(eq).trimmed()] = a.mid(eq + 1);
    }
    return completeArgs(command, given, error);
}

bool CommandRegistry::run(EditorState& state, const QString& id, const CommandArgs& args, QString* error) const
{
    const Command* c = find(id);
    if (!c || !c->run) {
        if (error)
            *error = QStringLiteral("unknown command \"%1\"").arg(id);
        return false;
    }
    if (c->enabled && !c->enabled(state)) {
        if (error)
            *error = QStringLiteral("%1 cannot run now").arg(id);
        return false;
    }
    const std::optional<CommandArgs> complete = completeArgs(*c, args, error);
    if (!complete)
        return false;
    // Commands may run commands: each run keeps its own refusal.
    const std::optional<QString> outer = std::exchange(g_refusal, std::nullopt);
    // Any refusal recorded during this call belongs to this run only. The enclosing run's pending
    // refusal, cleared just above, is put back afterwards, so a nested command's refusal neither
    // leaks into nor erases its caller's.
    c->run(state, *complete);
    const std::optional<QString> refused = std::exchange(g_refusal, outer);
    if (refused) {
        if (error)
            *error = *refused;
        return false;
    }
    return true;
}

// The message is recorded per thread, so only a run on the same thread reports it.
void refuseCommand(EditorState& state, const QString& message)
{
    state.toast(message);
    g_refusal = message;
}

} // namespace vl
