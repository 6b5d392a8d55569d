// The filter library's per-pixel arithmetic on pixel blocks (row-major,
// non-premultiplied R, G, B, A). Every kernel leaves alpha alone unless its
// comment says otherwise, splits its rows over parallelRows and, given a
// WorkControl, reports rows done and returns early when asked to stop (the
// block is then partly filtered and must be thrown away).
//
// Unless noted, "clamp" is the rounding of pixel_ops.h (ties toward +inf,
// then 0..255) and a plain store is the 8-bit store (ties to even).
#pragma once

#include "editor/imaging/kernels/pixel_ops.h"

#include <QString>
#include <cstdint>

namespace vl {

class WorkControl;

// Rounds to the nearest integer with ties toward positive infinity, exactly
// (no error from adding 0.5 first).
double roundHalfUp(double v);

// --- colour ----------------------------------------------------------------------

// v -> clamp((v + brightness / 100 * 255) * (1 + contrast / 100)).
void filterBrightnessContrast(PixelBlock& b, int brightness, int contrast, WorkControl* c = nullptr);
// Through HSL: hue turned by hue / 360, saturation and lightness shifted by
// value / 100 and kept in 0..1.
void filterHueSaturation(PixelBlock& b, int hue, int saturation, int lightness, WorkControl* c = nullptr);
// One offset per channel: clamp(v + value * 2.55).
void filterColorBalance(PixelBlock& b, int cyanRed, int magentaGreen, int yellowBlue, WorkControl* c = nullptr);
// Percentages: R = clamp(R rr + G gr + B br), G = clamp(R rg + G gg + B bg).
void filterChannelMixer(PixelBlock& b, int rr, int gr, int br, int rg, int gg, int bg, WorkControl* c = nullptr);
// `target` one of reds, yellows, greens, cyans, blues, magentas; pixels of
// that hue with saturation above 0.1 lose c, m, y (percent) x saturation x
// 255 of R, G, B.
void filterSelectiveColor(PixelBlock& b, const QString& target, int cyan, int magenta, int yellow,
                          WorkControl* c = nullptr);
// Darkens beyond `size` percent of the half-diagonal, up to `amount`
// percent at the corners; size 100 changes nothing.
void filterVignette(PixelBlock& b, int amount, int size, WorkControl* c = nullptr);
// Adds (u - 0.5) 2 amount to each channel (one u per pixel when
// monochrome), u uniform in [0, 1) drawn from `seed` and the pixel's index,
// so a seed gives the same picture whatever the thread count.
void filterNoise(PixelBlock& b, int amount, bool monochrome, uint64_t seed, WorkControl* c = nullptr);

void filterInvert(PixelBlock& b, WorkControl* c = nullptr);
void filterGrayscale(PixelBlock& b, WorkControl* c = nullptr);
void filterSepia(PixelBlock& b, WorkControl* c = nullptr);
// Four levels: 0, 85, 170, 255.
void filterPosterize(PixelBlock& b, WorkControl* c = nullptr);
// White where 0.299 R + 0.587 G + 0.114 B > 128, else black.
void filterThreshold(PixelBlock& b, WorkControl* c = nullptr);
void filterPhotoWarm(PixelBlock& b, WorkControl* c = nullptr);
void filterPhotoCool(PixelBlock& b, WorkControl* c = nullptr);
void filterHdrTone(PixelBlock& b, WorkControl* c = nullptr);

// --- neighbourhoods (samples past the block's edge take the edge pixel) -----------

// stackBlur with `radius`.
void filterBlur(PixelBlock& b, int radius, WorkControl* c = nullptr);
// 3 x 3 sharpen kernel mixed in by amount / 100.
void filterSharpen(PixelBlock& b, int amount, WorkControl* c = nullptr);
void filterEmboss(PixelBlock& b, WorkControl* c = nullptr);
void filterFindEdges(PixelBlock& b, WorkControl* c = nullptr);
// Average of `distance` samples back along the angle (degrees, 0 = right,
// 90 = down), all four channels.
void filterMotionBlur(PixelBlock& b, int distance, int angle, WorkControl* c = nullptr);
// Up to `amount` samples toward the block's centre over the nearest 10 % of
// each pixel's distance; R, G, B only.
void filterRadialBlur(PixelBlock& b, int amount, WorkControl* c = nullptr);
// 8 x 8 cells from the block's top-left, each the colour of its top-left pixel.
void filterPixelate(PixelBlock& b, WorkControl* c = nullptr);
// Red from `shift` pixels to the left, blue from `shift` to the right, the
// shift 0, 1 or 2 growing with the distance from the centre.
void filterChromaticAberration(PixelBlock& b, WorkControl* c = nullptr);

} // namespace vl
