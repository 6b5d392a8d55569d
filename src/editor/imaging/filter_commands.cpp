// applyFilter in the registry. Its parameters are those of every dialog
// filter's controls, each with the control's range and default; where
// filters share a name with different ranges ("amount") the parameter is
// read as text, empty meaning the filter's own default, and each filter
// checks its own range.
#include "editor/imaging/filter_commands.h"

#include "editor/core/command_registry.h"
#include "editor/core/editor_state.h"
#include "editor/imaging/filters.h"

#include <algorithm>
#include <limits>

namespace vl {

namespace {

constexpr int kSeedMax = std::numeric_limits<int>::max();

std::vector<CommandParam> filterParams()
{
    std::vector<CommandParam> params;
    params.push_back(choiceParam("id", filterIds()));
    for (const FilterInfo& f : filterTable()) {
        for (const FilterControl& c : f.controls) {
            auto same = std::find_if(params.begin(), params.end(), [&](const CommandParam& p) { return p.name == c.param; });
            if (c.kind == FilterControl::Kind::Choice) {
                if (same == params.end())
                    params.push_back(choiceParam(c.param.toUtf8().constData(), c.choiceValues, c.choiceValues.value(0)));
                continue;
            }
            if (same == params.end()) {
                params.push_back(numberParam(c.param.toUtf8().constData(), CommandParam::Type::Int, c.min, c.max,
                                             c.defaultValue));
                continue;
            }
            // Shared by filters with different ranges and defaults: a whole
            // number read as text, its default and range each filter's own.
            if (same->type != CommandParam::Type::Text
                && (same->min != c.min || same->max != c.max || same->defaultValue.toInt() != c.defaultValue)) {
                same->type = CommandParam::Type::Text;
                same->defaultValue = QString();
            }
        }
    }
    params.push_back(numberParam("seed", CommandParam::Type::Int, 0, kSeedMax, 0));
    return params;
}

// The control values from the arguments; nothing (with a toast naming the
// control and its range) when a value lies outside the filter's own range.
std::optional<FilterValues> valuesFrom(EditorState& state, const FilterInfo& info, const CommandArgs& args)
{
    FilterValues v = defaultValues(info);
    for (const FilterControl& c : info.controls) {
        const auto it = args.find(c.param);
        if (it == args.end())
            continue;
        if (c.kind == FilterControl::Kind::Choice) {
            v.choice = it->second.toString();
            continue;
        }
        bool ok = true;
        int value = 0;
        if (it->second.typeId() == QMetaType::QString) {
            const QString text = it->second.toString().trimmed();
            if (text.isEmpty())
                continue; // the filter's default
            value = text.toInt(&ok);
        } else {
            value = it->second.toInt();
        }
        if (!ok || value < c.min || value > c.max) {
            refuseCommand(state, QStringLiteral("%1 must be %2 to %3").arg(c.label).arg(c.min).arg(c.max));
            return std::nullopt;
        }
        v.numbers[c.id] = value;
    }
    const int seed = args.count(QStringLiteral("seed")) ? args.at(QStringLiteral("seed")).toInt() : 0;
    v.seed = seed > 0 ? uint64_t(seed) : randomNoiseSeed();
    return v;
}

} // namespace

void registerFilterCommands(CommandRegistry& r)
{
    Command apply = makeCommand("applyFilter", "Apply Filter", "Filter", "🎨");
    apply.enabled = [](const EditorState& s) { return !s.layers.empty(); };
    apply.params = filterParams();
    apply.run = [](EditorState& s, const CommandArgs& a) {
        const FilterInfo* info = findFilter(a.at(QStringLiteral("id")).toString());
        if (!info)
            return;
        if (const std::optional<FilterValues> values = valuesFrom(s, *info, a))
            applyFilter(s, info->id, *values);
    };
    r.add(apply);
}

} // namespace vl
