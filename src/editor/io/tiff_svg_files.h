// Import TIFF (a new document, as Open Image), Import SVG (a new layer, as
// Place Image), and the TIFF and SVG exports of the flattened document on
// white, as File-menu commands.
#pragma once

#include <QString>

namespace vl {

struct EditorState;
struct ChosenFile;
class CommandRegistry;

// T1: the file becomes the document in a new tab ("Import TIFF", "TIFF
// imported"). A file that does not decode changes nothing: "Not a valid
// TIFF file" unless it starts with "II" or "MM", "Complex TIFF — try
// converting to PNG/JPEG first for full compatibility" otherwise, or the
// reason when it is too large.
bool importTiffFile(EditorState& state, const ChosenFile& file);

// S1: the drawing, at its intrinsic size (400 for a missing side) under the
// fit rule, becomes a centred top layer ("Import SVG", "SVG imported as
// layer"); "Failed to load SVG" when it cannot be read.
bool importSvgFile(EditorState& state, const ChosenFile& file);

// An SVG file as the whole document at the drawing's size (the command
// line's input); refusals as for any opened file.
bool openSvgDocument(EditorState& state, const ChosenFile& file);

// The exported bytes of the open document: flattened onto white at 1x.
// Empty when the document cannot be rendered.
QByteArray exportTiffBytes(EditorState& state);
QByteArray exportSvgBytes(EditorState& state);

// T2 and S2: save "vellumine-export.tiff" / "vellumine-export.svg" and say
// "Exported as TIFF" / "Exported as SVG (rasterized PNG embedded)".
bool exportAsTiff(EditorState& state);
bool exportAsSvg(EditorState& state);

// importTIFF, importSVG (file choosers), exportAsTIFF, exportAsSVG.
void registerTiffSvgCommands(CommandRegistry& registry);

} // namespace vl
