// Document size limits; see size_limits.h.
#include "editor/core/size_limits.h"

#include <algorithm>
#include <unistd.h>

namespace vl {

bool documentSizeAllowed(qint64 w, qint64 h)
{
    return w >= kMinDocSide && h >= kMinDocSide && w <= kMaxDocSide && h <= kMaxDocSide && w * h <= kMaxDocPixels;
}

QString documentSizeRefusal(qint64 w, qint64 h)
{
    // Only a side below 1 gets its own message; every other refusal is reported as too large.
    if (w < kMinDocSide || h < kMinDocSide)
        return QStringLiteral("Image size must be at least 1 × 1 px");
    return QStringLiteral("Image too large: %1 × %2 px (the largest is %3 × %3)").arg(w).arg(h).arg(kMaxDocSide);
}

qint64 maxProjectPixels()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // Without a usable answer from sysconf, 8 GiB is assumed; a quarter of memory allows 4 bytes a
    // pixel, so 16 GiB allows 4 Gi pixels.
    const qint64 memory = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : qint64(8) << 30;
    // Never below two full-size layers, whatever the machine reports.
    return std::max<qint64>(memory / 4, 2 * kMaxDocPixels);
}

} // namespace vl
