// Colour looks as 3D lookup lattices: the built-in looks and their
// compilation, ".cube" parsing, and trilinear application to a layer.
#pragma once

#include "editor/imaging/kernels/pixel_ops.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace vl {

// size^3 entries of output R, G, B on the 0..255 scale (not clamped), red
// varying fastest, then green, then blue: entry (r, g, b) starts at
// ((b * size + g) * size + r) * 3, the order of a ".cube" file's data lines.
// The input domain is 0..1 per channel unless the file said otherwise: a
// pixel value v/255 is placed at (v/255 - domainMin) / (domainMax -
// domainMin) of the lattice, clamped to its ends.
struct Lattice {
    int size = 0;
    std::vector<float> data;
    std::array<double, 3> domainMin{0, 0, 0};
    std::array<double, 3> domainMax{1, 1, 1};

    bool isValid() const;
    bool hasUnitDomain() const;
    const float* entry(int r, int g, int b) const { return data.data() + ((size_t(b) * size + g) * size + r) * 3; }
};

inline constexpr int kBuiltInLookSize = 17;
inline constexpr int kMinCubeSize = 2;
inline constexpr int kMaxCubeSize = 65;

// Output R, G, B for inputs on the 0..255 scale.
using LookTransform = std::function<std::array<double, 3>(double r, double g, double b)>;

struct BuiltInLook {
    QString id;
    QString name;
    LookTransform transform; // empty for "orig"
};
// The sixteen built-in looks in display order, "orig" first.
const std::vector<BuiltInLook>& builtInLooks();
const BuiltInLook* findBuiltInLook(const QString& id);

// Each lattice point (r, g, b) evaluated at (r, g, b) / (size - 1) * 255,
// not rounded.
Lattice compileLook(const LookTransform& transform, int size = kBuiltInLookSize);

// Reads ".cube" text. On failure nothing, with "Invalid .cube file" in
// `error`: no size, a size outside 2..65, a data count other than size^3 * 3,
// or a domain whose maximum is not above its minimum.
std::optional<Lattice> parseCube(const QString& text, QString* error = nullptr);
// The lattice as ".cube" text (for storage and export).
QString cubeText(const Lattice& lattice, const QString& title = {});

// Blends each pixel of `region` toward its trilinear lookup in the lattice:
// v + (n - v) * intensity, 8-bit store; intensity 0..1. Alpha is kept;
// transparent pixels are left alone.
void applyLattice(QImage& surface, const QRect& region, const Lattice& lattice, double intensity);
void applyLattice(PixelBlock& block, const Lattice& lattice, double intensity);
// One colour through the lattice at full strength, unrounded (what
// applyLattice blends toward).
std::array<double, 3> lookUp(const Lattice& lattice, int r, int g, int b);

// The file name without a final ".cube" or ".3dl" (either case), cut to 24
// characters.
QString lookNameFromFile(const QString& fileName);

} // namespace vl
