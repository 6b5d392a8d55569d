// Writing the document or one layer out as PNG, JPEG or WebP: the Export
// Image dialog's work, Quick Export, Export Layer as PNG, and the banded
// renderer that keeps large exports off one giant surface.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>

namespace vl {

struct EditorState;
class Layer;

enum class ExportFormat { Png, Jpg, Webp };

// "png", "jpg", "webp"; and the media types "image/png", "image/jpeg",
// "image/webp".
QString formatId(ExportFormat format);
QString formatMediaType(ExportFormat format);

// The export dialog's settings (the shell keeps them between openings).
struct ExportSettings {
    ExportFormat format = ExportFormat::Png;
    int quality = 92; // percent, 1..100; PNG ignores it
    double scale = 1; // 0.5, 1, 2, 3 or 4
    QString fileName; // base name without extension; empty gives "vellumine-export"
};

// The file name the dialog proposes: the active tab's name unless it is
// missing, "Untitled" or starts with "Untitled ", else "vellumine-export";
// only A-Z, a-z, 0-9, "_", "-", "." and blanks are kept.
QString exportBaseName(const EditorState& state);

// The output size round(docW x scale) x round(docH x scale), halves up, and
// the dialog's Output text "<w> × <h> px".
QSize exportOutputSize(int docW, int docH, double scale);
QString exportOutputText(int docW, int docH, double scale);

// The full-quality composite (no view overlays) at output scale `outScale`,
// rendered at `renderScale` (>= outScale) and shrunk with high-quality
// smoothing when they differ. Opaque white under the layers when `white`.
// The rendering at renderScale is done in horizontal bands of at most
// `maxBandPixels` pixels, so the only full-size surface is the output. Null
// when the output cannot be allocated.
QImage renderExportImage(EditorState& state, double renderScale, double outScale, bool white,
                         qint64 maxBandPixels = qint64(16) << 20);

// Encoded bytes of `image`; quality 1..100 for JPEG and WebP. Empty on
// failure.
QByteArray encodeRaster(QImage image, ExportFormat format, int quality);

// VL.doExport: renders at max(scale, render scale or 2), encodes, saves as
// "<name>.<id>" and shows "Exported <w>×<h> <ID>". Failures to render or
// encode show a toast. Returns whether the bytes were handed over and saved.
bool doExport(EditorState& state, const ExportSettings& settings);

// VL.quickExport: a PNG of docW x docH named "<base>_MMDD-HHMM.png" (local
// time `now`), toast "Exported: <file>".
bool quickExport(EditorState& state, const QDateTime& now = QDateTime::currentDateTime());

// The pixels Export Layer writes before trimming: the layer's surface times
// its mask, scaled and rotated by its fx about the centre, through its tonal
// filter.
QImage layerExportImage(const Layer& layer);

// VL._trimTransparent: the smallest rectangle holding every pixel with alpha
// above 0, copied; a null image when every pixel is transparent.
QImage trimTransparent(const QImage& image);

// The layer's file name: characters outside ASCII letters, digits, "_", "-",
// "." and blank become "_"; "layer" for an empty name; plus ".png".
QString layerExportFileName(const QString& layerName);

// VL.exportLayer: exports layer `index` (the active one when negative) as a
// trimmed PNG; "Select a non-group layer to export" / "Layer is empty"
// refusals; toast "Exported layer: <name>".
bool exportLayer(EditorState& state, int index = -1);

} // namespace vl
