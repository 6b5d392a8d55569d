// Preparing a path for Qt's stroker the way a canvas strokes it: which
// subpaths are closed, dashes cut with the canvas rules, and open subpaths
// kept open where Qt would close them by their geometry.
#pragma once

#include <QPainterPath>
#include <vector>

namespace vl {

// One flag a subpath (a MoveToElement of `path`, in order): whether its last
// point meets its first. For paths that carry no record of closePath, such as
// glyph outlines.
std::vector<bool> subpathsClosedWhereEndsMeet(const QPainterPath& path);

struct DashedPath {
    QPainterPath path;        // one subpath a dash
    std::vector<bool> closed; // a flag a subpath of `path`
    bool solid = false;       // too many dashes to cut: stroke the path undashed
};

// Cuts every subpath of `path` into the dashes of `pattern` (an even list of
// on and off lengths with a positive sum), the pattern starting `offset`
// into itself at each subpath. Curves are flattened to within `tolerance`. A
// dash of length zero is a point that keeps the path's direction, for caps.
// A closed subpath (`closed`, one flag a subpath) whose pattern is on across
// its first point has its last dash run on into its first, so they meet with
// a join; a closed subpath that no gap cuts stays closed.
DashedPath dashPath(const QPainterPath& path, const std::vector<bool>& closed, const std::vector<double>& pattern,
                    double offset, double tolerance);

// `path` with the last point of every open subpath (per `closed`) that ends
// where it began moved back a hair along its final segment. Qt's stroker
// joins any subpath whose ends meet; a canvas caps both ends of an open one.
QPainterPath keepOpenSubpathsOpen(const QPainterPath& path, const std::vector<bool>& closed);

} // namespace vl
