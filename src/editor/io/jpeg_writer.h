// Baseline JPEG encoding straight from 32-bit pixels.
#pragma once

#include <QByteArray>
#include <QImage>

namespace vl {

// Encodes an opaque picture as a baseline JFIF (4:2:0, standard tables) at
// `quality` 1-100. 32-bit formats are read as they lie in memory, without a
// conversion pass; their alpha byte is ignored. Other formats are converted
// to RGB32 first. Pictures of 1024 rows and more are encoded in bands of
// 256 rows in parallel, joined with restart markers: the decoded pixels are
// those of a single-pass encoding. Empty on failure.
QByteArray encodeJpeg(const QImage& image, int quality);

} // namespace vl
