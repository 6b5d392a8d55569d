// What a QImage carries besides its pixels.
#pragma once

#include <QColorSpace>
#include <QImage>

namespace vl {

// Copies colour space, resolution, offset, device pixel ratio and texts of
// `from` onto `to`.
inline void copyImageMetadata(const QImage& from, QImage& to)
{
    to.setColorSpace(from.colorSpace());
    to.setDotsPerMeterX(from.dotsPerMeterX());
    to.setDotsPerMeterY(from.dotsPerMeterY());
    to.setOffset(from.offset());
    to.setDevicePixelRatio(from.devicePixelRatio());
    const QStringList keys = from.textKeys();
    for (const QString& key : keys)
        to.setText(key, from.text(key));
}

} // namespace vl
