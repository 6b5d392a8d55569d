// PSD files and editor documents: Import PSD opens a file's layers (or its
// merged image) as a new document in a new tab; Export as PSD writes every
// layer rendered at document size, with its name, visibility, opacity and
// blend mode, and the merged image over white.
#pragma once

#include "editor/io/psd_file.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace vl {

struct EditorState;
struct ChosenFile;
class CommandRegistry;
class Layer;

// The four-character PSD key of an editor blend mode ("multiply" -> "mul ");
// "norm" for modes without one.
QByteArray psdBlendKey(const QString& blendMode);
// The editor blend mode of a PSD key; "source-over" for keys without one.
QString blendModeForPsdKey(const QByteArray& key);

// The editor layers of a read file, top first: every layer record but the
// group records, whose visibility and opacity pass on to their members;
// names, offsets, opacity, visibility, blend modes, masks and clipping
// kept; text, fill and adjustment layers as their stored pixels. Empty when
// the file has no such layer.
std::vector<Layer> layersFromPsd(const PsdDocument& doc);

// The document name of a file: without the first ".psd" (case-sensitive);
// a PSB file without its ".psb".
QString psdDocumentName(const QString& fileName);

// Import of one chosen file: the document in a new tab with the history
// "Import PSD" and the toast "PSD imported: W×H". Refusals and damage are
// told by a toast and change nothing. Returns whether it opened.
bool openPsdFile(EditorState& state, const ChosenFile& file);

// VL.importPSD: closes menus and asks for one ".psd" file, then imports it.
void importPSD(EditorState& state);

// The bytes of the document as a layered PSD (the export's document
// record); `layerCount` receives the number of layers written. Empty when
// the writer refuses the document. The document is left as it was.
QByteArray psdExportBytes(EditorState& state, int* layerCount = nullptr);

// VL.exportAsPSD: saves "vellumine-export.psd" and toasts "PSD exported — N
// layers". Returns whether the bytes were saved.
bool exportAsPSD(EditorState& state);

// Registers importPSD and exportAsPSD.
void registerPsdCommands(CommandRegistry& registry);

} // namespace vl
