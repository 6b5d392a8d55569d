// The tool factories, the placeholder tool and the tool-switch hooks.
#include "editor/tools/tool_registry.h"

#include "editor/selection/selection_tools.h"
#include "editor/tools/brush_tools.h"
#include "editor/tools/crop_tool.h"
#include "editor/tools/fill_tools.h"
#include "editor/tools/free_crop.h"
#include "editor/tools/straighten.h"
#include "editor/tools/free_transform.h"
#include "editor/tools/move_tool.h"
#include "editor/tools/tool_table.h"
#include "editor/tools/view_tools.h"

#include <map>

namespace vl {

namespace {

// Stands in for a tool whose feature is not built in: it still becomes
// active, and its press ends at once exactly where the real tool's would.
class PlaceholderTool : public Tool {
public:
    // Keeps the requested id so id() reports that tool (for example "text", which has no built-in
    // factory below) and the option bar, cursor and status name follow its table entry.
    explicit PlaceholderTool(QString id) : m_id(std::move(id)) {}
    QString id() const override { return m_id; }
    // Looks the id up in the tool table on each press: tools marked pressEnds return Done, every
    // other id, including one missing from the table, returns Drag.
    PressResult press(ToolContext&, const ToolEvent&) override
    {
        const ToolInfo* info = toolInfo(m_id);
        return info && info->pressEnds ? PressResult::Done : PressResult::Drag;
    }

private:
    QString m_id;
};

// Built on first use. Table ids absent here, such as "text", "pen" or "clone-stamp", get the
// placeholder from createTool until registerTool adds them.
std::map<QString, ToolFactory>& factories()
{
    static std::map<QString, ToolFactory> map = {
        {QStringLiteral("hand"), makeHandTool},
        {QStringLiteral("zoom"), makeZoomTool},
        {QStringLiteral("brush"), makeBrushTool},
        {QStringLiteral("eraser"), makeEraserTool},
        {QStringLiteral("pencil"), makePencilTool},
        {QStringLiteral("select-rect"), makeRectSelectTool},
        {QStringLiteral("select-ellipse"), makeEllipseSelectTool},
        {QStringLiteral("lasso"), makeLassoTool},
        {QStringLiteral("lasso-poly"), makePolygonLassoTool},
        {QStringLiteral("magic-wand"), makeMagicWandTool},
        {QStringLiteral("quick-select"), makeQuickSelectTool},
        {QStringLiteral("fill-bucket"), makeFillBucketTool},
        {QStringLiteral("gradient"), makeGradientTool},
        {QStringLiteral("shape"), makeShapeTool},
        {QStringLiteral("eyedropper"), makeEyedropperTool},
        {QStringLiteral("straighten"), makeStraightenTool},
        {QStringLiteral("pen-crop"), makeFreeCropTool},
        {QStringLiteral("move"), makeMoveTool},
        {QStringLiteral("transform"), makeTransformTool},
        {QStringLiteral("crop"), makeCropTool},
    };
    return map;
}

std::map<int, ToolSwitchHook>& hooks()
{
    // Keyed by id; std::map iterates in ascending id order, and ids only grow, so hooks run in the
    // order they were added.
    static std::map<int, ToolSwitchHook> map;
    return map;
}

// Starts at 1 and only increases, so a removed hook's id is not handed out again.
int g_nextHookId = 1;

} // namespace

void registerTool(const QString& id, ToolFactory factory) { factories()[id] = std::move(factory); }

void unregisterTool(const QString& id) { factories().erase(id); }

// True even when the stored factory is an empty function; createTool then still returns the
// placeholder.
bool isToolRegistered(const QString& id) { return factories().count(id) != 0; }

std::unique_ptr<Tool> createTool(const QString& id)
{
    // Three cases fall back to the placeholder: the id is unknown, its factory is empty, or the
    // factory returns null.
    auto it = factories().find(id);
    if (it != factories().end() && it->second)
        if (auto tool = it->second())
            return tool;
    return std::make_unique<PlaceholderTool>(id);
}

int addToolSwitchHook(ToolSwitchHook hook)
{
    const int id = g_nextHookId++;
    hooks().emplace(id, std::move(hook));
    return id;
}

void removeToolSwitchHook(int id) { hooks().erase(id); }

void runToolSwitchHooks(ToolContext& ctx, const QString& from, const QString& to)
{
    // Iterating a copy lets a hook add or remove hooks mid-run. A hook removed during this pass
    // still runs in it, and one added during it waits for the next switch.
    const auto copy = hooks(); // a hook may remove itself
    for (const auto& [id, hook] : copy)
        hook(ctx, from, to);
}

} // namespace vl
