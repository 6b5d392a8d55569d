#include "editor/core/surface_changes.h"

#include <algorithm>
#include <deque>
#include <list>
#include <mutex>

namespace vl {

namespace {

struct Write {
    qint64 from;
    qint64 to;
    QRect area;
};

struct Surface {
    qint64 serial;
    std::deque<Write> writes; // oldest first
};

// Writes kept per surface, and surfaces kept: enough for a long stroke
// between two looks, little memory.
constexpr size_t kWritesKept = 4096;
constexpr size_t kSurfacesKept = 64;

struct Registry {
    std::mutex mutex;
    std::list<Surface> surfaces; // most recently written first
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
}

qint64 serialOf(qint64 version)
{
    return version >> 32;
}

} // namespace

void noteSurfaceWrite(const QImage& image, qint64 versionBefore, const QRect& area)
{
    const qint64 now = image.cacheKey();
    if (now == versionBefore)
        return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = std::find_if(r.surfaces.begin(), r.surfaces.end(),
                           [&](const Surface& s) { return s.serial == serialOf(now); });
    if (it == r.surfaces.end()) {
        r.surfaces.push_front(Surface{serialOf(now), {}});
        if (r.surfaces.size() > kSurfacesKept)
            r.surfaces.pop_back();
    } else {
        r.surfaces.splice(r.surfaces.begin(), r.surfaces, it);
    }
    std::deque<Write>& writes = r.surfaces.front().writes;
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
    for (auto w = writes.rbegin(); w != writes.rend(); ++w) {
        if (w->to != reached)
            return std::nullopt;
        area |= w->area;
        reached = w->from;
        if (reached == version)
            return area;
    }
    return std::nullopt;
}

} // namespace vl
