/*
 * Keeps a process-wide record, behind one mutex, of which areas of each surface were written
 * between versions, where a surface is the high 32 bits of a QImage cacheKey and a version is the
 * whole key. noteSurfaceWrite appends to, or extends, a chain of from→to writes; changedSince
 * walks that chain back from the current key to the asked version, uniting the areas, and gives up
 * at any gap. noteSurfaceZero starts a zero record that each chained write widens, and nonZeroArea
 * answers only while that record's version equals the image's key. Records are kept most recently
 * written first, capped in count, and each chain is capped in length.
 */
#include "editor/core/surface_changes.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>

namespace vl {

namespace {

// One noted step from version `from` to version `to` over `area`; a merged run of writes keeps its
// first `from` and its latest `to`.
struct Write {
    qint64 from;
    qint64 to;
    QRect area;
};

struct Surface {
    qint64 serial;
    std::deque<Write> writes; // oldest first
    // While zeroTo is the surface's version: it is zero outside zeroArea.
    qint64 zeroTo = 0;
    // Union of every chained write since the zero note, empty right after it; a zeroTo of 0 means
    // no zero record at all.
    QRect zeroArea;
};

// Writes kept per surface, and surfaces kept: enough for a long stroke
// between two looks, little memory.
constexpr size_t kWritesKept = 4096;
// Past either cap the oldest write or the least recently written surface is dropped, so a query
// reaching further back gets nothing and the caller rebuilds whole.
constexpr size_t kSurfacesKept = 256;

struct Registry {
    std::mutex mutex;
    std::list<Surface> surfaces; // most recently written first
};

Registry& registry()
{
    // Never deleted, so the registry stays usable even for cleanup calls made during static
    // destruction.
    static Registry* instance = new Registry;
    return *instance;
}

qint64 serialOf(qint64 version)
{
    // Every version of one surface shares these upper bits: a key of 0x0000000500000003 gives
    // serial 5.
    return version >> 32;
}

// The record of the surface with `serial`, made the most recent; created
// when `create`, else null when there is none. Called locked.
Surface* recordOf(Registry& r, qint64 serial, bool create)
{
    auto it = std::find_if(r.surfaces.begin(), r.surfaces.end(), [&](const Surface& s) { return s.serial == serial; });
    if (it == r.surfaces.end()) {
        if (!create)
            return nullptr;
        // A fresh record knows no writes and has zeroTo 0; dropping the tail discards the least
        // recently touched surface.
        r.surfaces.push_front(Surface{serial, {}});
        if (r.surfaces.size() > kSurfacesKept)
            r.surfaces.pop_back();
    } else {
        // splice relinks the node without copying it, so the returned pointer is the same record.
        r.surfaces.splice(r.surfaces.begin(), r.surfaces, it);
    }
    return &r.surfaces.front();
}

} // namespace

void noteSurfaceZero(const QImage& image)
{
    if (image.isNull())
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Surface* s = recordOf(r, serialOf(image.cacheKey()), true);
    s->zeroTo = image.cacheKey();
    // Nothing painted yet; the write chain is left as it was.
    s->zeroArea = QRect();
}

void forgetSurface(qint64 serial)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.surfaces.remove_if([&](const Surface& s) { return s.serial == serial; });
}

std::optional<QRect> nonZeroArea(const QImage& image)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const qint64 now = image.cacheKey();
    auto it = std::find_if(r.surfaces.begin(), r.surfaces.end(),
                           [&](const Surface& s) { return s.serial == serialOf(now); });
    // An unnoted write moves the key past zeroTo, so the contents are unknown until a new zero
    // note; this lookup does not reorder the list.
    if (it == r.surfaces.end() || it->zeroTo != now)
        return std::nullopt;
    // Clipped to the image; an empty rect means nothing was written since the zero note.
    return it->zeroArea & image.rect();
}

const uchar* readPaintedRow(const QImage& image, const std::optional<QRect>& painted, int y,
                            std::vector<uchar>& scratch)
{
    // Unknown contents: the image's own row, with no copy.
    if (!painted)
        return image.constScanLine(y);
    const size_t rowBytes = size_t(image.width()) * 4;
    // Assumes 4 bytes a pixel; re-zeroed on every call so the previous row's pixels never show
    // through.
    if (scratch.size() != rowBytes)
        scratch.assign(rowBytes, 0);
    else
        std::fill(scratch.begin(), scratch.end(), uchar(0));
    // Rows outside `painted` are not read from the image at all, so its unbacked pages stay
    // untouched.
    if (y >= painted->top() && y <= painted->bottom() && !painted->isEmpty())
        std::memcpy(scratch.data() + size_t(painted->left()) * 4, image.constScanLine(y) + size_t(painted->left()) * 4,
                    size_t(painted->width()) * 4);
    return scratch.data();
}

void noteSurfaceWrite(const QImage& image, qint64 versionBefore, const QRect& area)
{
    const qint64 now = image.cacheKey();
    // The key did not move, so there is no step to record.
    if (now == versionBefore)
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Surface& surface = *recordOf(r, serialOf(now), true);
    // The zero record follows only an unbroken chain: if versionBefore is not zeroTo, an unnoted
    // write came between and zeroTo is left behind.
    if (surface.zeroTo != 0 && surface.zeroTo == versionBefore) {
        surface.zeroTo = now;
        surface.zeroArea |= area;
    }
    std::deque<Write>& writes = surface.writes;
    // E.g. last write 100→101 over (0,0,50,50), then 101→102 over (10,10,5,5): contained, so the
    // entry becomes 100→102. An uncontained area gets its own entry.
    if (!writes.empty() && writes.back().to == versionBefore && writes.back().area.contains(area)) {
        writes.back().to = now; // within the last write's area: one step
        return;
    }
    writes.push_back(Write{versionBefore, now, area});
    if (writes.size() > kWritesKept)
        writes.pop_front();
}

std::optional<QRect> changedSince(const QImage& image, qint64 version)
{
    const qint64 now = image.cacheKey();
    // Same version: nothing changed, an empty rect rather than nothing.
    if (now == version)
        return QRect();
    if (serialOf(now) != serialOf(version))
        return std::nullopt; // another surface (a copy, a replacement)
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = std::find_if(r.surfaces.begin(), r.surfaces.end(),
                           [&](const Surface& s) { return s.serial == serialOf(now); });
    if (it == r.surfaces.end())
        return std::nullopt;
    const std::deque<Write>& writes = it->writes;
    // The newest write must end at the current version; walk back to `version`.
    if (writes.empty() || writes.back().to != now)
        return std::nullopt;
    QRect area;
    qint64 reached = now;
    // Newest to oldest, each `to` must equal the previous `from`: writes 1→2 over A and 2→5 over
    // B, asked from 1 at 5, give B | A.
    for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
        if (w->to != reached)
            return std::nullopt;
        area |= w->area;
        reached = w->from;
        if (reached == version)
            return area;
    }
    // `version` is older than the kept chain or not on it.
    return std::nullopt;
}

} // namespace vl
