// The tool table, the tool bar layout and the option groups.
#include "editor/tools/tool_table.h"

namespace vl {

namespace {

// The parameters put pressEnds before button, but ToolInfo declares hasButton before pressEnds, so
// the brace list swaps them. By default a press starts a drag and the tool has a button.
ToolInfo tool(const char* id, const QString& tooltip, const char* key, const char* group, const char* cursor,
              bool outline, bool pressEnds = false, bool button = true)
{
    return {QString::fromUtf8(id), tooltip, QString::fromUtf8(key), QString::fromUtf8(group),
            QString::fromUtf8(cursor), outline, button, pressEnds};
}

} // namespace

const std::vector<ToolInfo>& toolTable()
{
    // Entry order is the tool bar order. Keys are distinct, and an empty key never matches because
    // toolForKey returns early on an empty string. The last three entries pass button=false and an
    // empty tooltip.
    static const std::vector<ToolInfo> table = {
        tool("move", QStringLiteral("Move (V)"), "v", "move", "move", false),
        tool("select-rect", QStringLiteral("Rectangular Select (M)"), "m", "selection", "crosshair", false),
        tool("select-ellipse", QStringLiteral("Elliptical Select"), "", "selection", "crosshair", false),
        tool("lasso", QStringLiteral("Lasso (L)"), "l", "selection", "crosshair", false),
        tool("lasso-poly", QStringLiteral("Polygonal Lasso"), "", "selection", "crosshair", false, true),
        tool("magic-wand", QStringLiteral("Magic Wand (W)"), "w", "selection", "crosshair", false, true),
        tool("quick-select", QStringLiteral("Quick Selection (Q)"), "q", "quick-select", "crosshair", false),
        tool("magic-object",
             QStringLiteral("Magic Object Selector (A) — click a subject; Shift adds, Alt subtracts"), "a",
             "magic-object", "crosshair", false, true),
        tool("crop", QStringLiteral("Crop (C)"), "c", "crop", "crosshair", false),
        tool("pen-crop", QStringLiteral("Free Crop — click to place points, close to crop"), "", "free-crop",
             "crosshair", false, true),
        tool("brush", QStringLiteral("Brush (B)"), "b", "brush", "crosshair", true),
        tool("eraser", QStringLiteral("Eraser (E)"), "e", "brush", "crosshair", true),
        tool("pencil", QStringLiteral("Pencil (P)"), "p", "brush", "crosshair", false),
        tool("clone-stamp", QStringLiteral("Clone Stamp (S)"), "s", "clone", "crosshair", true),
        tool("heal", QStringLiteral("Healing Brush (J)"), "j", "clone", "crosshair", true),
        tool("patch", QStringLiteral("Patch Tool — drag selection to clone area"), "", "patch", "crosshair", false),
        tool("dodge", QStringLiteral("Dodge (O)"), "o", "dodge", "crosshair", true),
        tool("burn", QStringLiteral("Burn"), "", "dodge", "crosshair", true),
        tool("smudge", QStringLiteral("Smudge"), "", "dodge", "crosshair", true),
        tool("blur-brush", QStringLiteral("Blur Brush (R)"), "r", "dodge", "crosshair", true),
        tool("liquify", QStringLiteral("Liquify"), "", "liquify", "crosshair", false),
        tool("gradient", QStringLiteral("Gradient (G)"), "g", "gradient", "crosshair", false),
        tool("shape", QStringLiteral("Shape (U)"), "u", "shape", "crosshair", false),
        tool("pen", QStringLiteral("Pen Tool — Bezier paths (N)"), "n", "pen", "crosshair", false),
        tool("text", QStringLiteral("Text (T)"), "t", "text", "text", false),
        tool("fill-bucket", QStringLiteral("Fill Bucket"), "", "none", "crosshair", false, true),
        tool("eyedropper", QStringLiteral("Eyedropper (I)"), "i", "none", "crosshair", false, true),
        tool("zoom", QStringLiteral("Zoom (Z)"), "z", "none", "zoom-in", false, true),
        tool("hand", QStringLiteral("Hand (H)"), "h", "none", "grab", false),
        tool("transform", QString(), "", "transform", "crosshair", false, false, false),
        tool("straighten", QString(), "", "straighten", "crosshair", false, false, false),
        tool("remove-bg", QString(), "", "remove-bg", "default", false, false, false),
    };
    return table;
}

// Linear search returning the first match. The pointer refers into the static table, so it stays
// valid for the rest of the program.
const ToolInfo* toolInfo(const QString& id)
{
    for (const ToolInfo& t : toolTable())
        if (t.id == id)
            return &t;
    return nullptr;
}

const std::vector<ToolBarItem>& toolBarLayout()
{
    // Built once by an immediately invoked lambda. The first call fixes the layout for the rest of
    // the run.
    static const std::vector<ToolBarItem> layout = [] {
        std::vector<ToolBarItem> items;
        auto sep = [&] { items.push_back({ToolBarItem::Separator, QString()}); };
        for (const ToolInfo& t : toolTable()) {
            // Skips transform, straighten and remove-bg, so the bar holds the 29 button tools.
            if (!t.hasButton)
                continue;
            // Separators open each family after the first.
            if (t.id == QLatin1String("crop") || t.id == QLatin1String("dodge")
                || t.id == QLatin1String("gradient") || t.id == QLatin1String("fill-bucket")
                || t.id == QLatin1String("zoom"))
                sep();
            // The Remove Background button sits between pen-crop and brush, fenced by separators
            // on both sides. With the five family separators this gives 29 tools, 7 separators and
            // 1 button, 37 items in all.
            if (t.id == QLatin1String("brush")) {
                sep();
                items.push_back({ToolBarItem::RemoveBgButton, QString()});
                sep();
            }
            items.push_back({ToolBarItem::Tool, t.id});
        }
        return items;
    }();
    return layout;
}

const std::vector<OptionGroup>& optionGroups()
{
    // Written apart from the table's group fields, so each tool must be listed here under the same
    // group its table entry names. For example, "magic-wand" is in "selection" in both places.
    // Moving a tool to another group means editing both.
    static const std::vector<OptionGroup> groups = {
        {QStringLiteral("brush"), {QStringLiteral("brush"), QStringLiteral("eraser"), QStringLiteral("pencil")}},
        {QStringLiteral("clone"), {QStringLiteral("clone-stamp"), QStringLiteral("heal")}},
        {QStringLiteral("gradient"), {QStringLiteral("gradient")}},
        {QStringLiteral("crop"), {QStringLiteral("crop")}},
        {QStringLiteral("free-crop"), {QStringLiteral("pen-crop")}},
        {QStringLiteral("shape"), {QStringLiteral("shape")}},
        {QStringLiteral("text"), {QStringLiteral("text")}},
        {QStringLiteral("selection"),
         {QStringLiteral("select-rect"), QStringLiteral("select-ellipse"), QStringLiteral("magic-wand"),
          QStringLiteral("lasso"), QStringLiteral("lasso-poly")}},
        {QStringLiteral("pen"), {QStringLiteral("pen")}},
        {QStringLiteral("quick-select"), {QStringLiteral("quick-select")}},
        {QStringLiteral("magic-object"), {QStringLiteral("magic-object")}},
        {QStringLiteral("patch"), {QStringLiteral("patch")}},
        {QStringLiteral("dodge"),
         {QStringLiteral("dodge"), QStringLiteral("burn"), QStringLiteral("smudge"), QStringLiteral("blur-brush")}},
        {QStringLiteral("move"), {QStringLiteral("move")}},
        {QStringLiteral("remove-bg"), {QStringLiteral("remove-bg")}},
        {QStringLiteral("transform"), {QStringLiteral("transform")}},
        {QStringLiteral("straighten"), {QStringLiteral("straighten")}},
        {QStringLiteral("liquify"), {QStringLiteral("liquify")}},
        {QStringLiteral("none"),
         {QStringLiteral("hand"), QStringLiteral("zoom"), QStringLiteral("eyedropper"),
          QStringLiteral("fill-bucket")}},
    };
    return groups;
}

QString optionGroupFor(const QString& toolId)
{
    const ToolInfo* info = toolInfo(toolId);
    // Falls back to "none" for an unknown id, the group whose tools have no options.
    return info ? info->group : QStringLiteral("none");
}

// Works on the id text alone, not the table's tooltip, so "pen-crop" shows as "Pen Crop", not
// "Free Crop". Empty words from a doubled dash stay empty, which leaves two spaces.
QString statusToolName(const QString& toolId)
{
    QStringList words = toolId.split(QLatin1Char('-'));
    for (QString& w : words)
        if (!w.isEmpty())
            w[0] = w[0].toUpper();
    return words.join(QLatin1Char(' '));
}

QString toolForKey(const QString& key)
{
    // Lower-casing lets "V" and "v" both select move. Only exact single-letter matches count, and
    // the first match in the table wins.
    const QString k = key.toLower();
    if (k.isEmpty())
        return {};
    for (const ToolInfo& t : toolTable())
        if (t.key == k)
            return t.id;
    return {};
}

} // namespace vl
