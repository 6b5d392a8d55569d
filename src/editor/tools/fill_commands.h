// The Edit menu's fills: "Fill…" (the foreground colour through the
// selection) and "Pattern Fill…" (a repeating tile), the pattern tiles, and
// the commands of the fill, gradient and selection tools for the registry.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

namespace vl {

struct EditorState;
class CommandRegistry;

// The pattern names in menu order: checkerboard, stripes, dots, diagonal, grid.
const QStringList& patternNames();
// The tile of pattern `name` at tile size `size` pixels (checkerboard tiles
// are twice that); a null image for an unknown name.
QImage makePatternTile(const QString& name, int size);

// Fills the active layer with the opaque foreground colour, through the
// selection's coverage (feather and inversion included) when there is one,
// else over the layer's top-left document-sized rectangle. Records "Fill".
void fillSelection(EditorState& state);

// What a "pattern,size" answer asks for: the name trimmed and lower-cased,
// the size as the integer after the first comma (20 when missing, 0 or
// negative; at most kMaxPatternSize). Nothing for an empty answer.
struct PatternRequest {
    QString name;
    int size = 20;
};
inline constexpr int kMaxPatternSize = 1000;
std::optional<PatternRequest> parsePatternAnswer(const QString& answer);

// Asks for "pattern,size" and fills with it.
void patternFill(EditorState& state);
// Fills the selection's bounding box (taken as layer pixels) or the whole
// layer with the pattern's tiles, anchored at the layer's origin; records
// "Pattern Fill: <name>". An unknown name says so and changes nothing.
void patternFillWith(EditorState& state, const PatternRequest& request);

// fillSelection, patternFill, bucketFill, drawGradient, drawShape,
// magicWandSelect and quickSelectAt, with the parameters scripts need.
void registerFillCommands(CommandRegistry& registry);

} // namespace vl
