/*
 * Implements the image helpers for the tests. solid fills an image through the editor's own
 * premultiply routine. pixel reads a pixel back unpremultiplied through QColor, and storedPixel
 * reads the premultiplied bytes as they sit in memory. maxDiff and meanDiff convert both images to
 * premultiplied ARGB32 and compare them byte by byte, so the format each image was built in does
 * not matter. saveForInspection writes a failed pair as PNGs beside the test binary.
 */
#include "support/test_support.h"

#include "editor/imaging/kernels/pixel_ops.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vltest {

QImage solid(int w, int h, Rgba c)
{
    // Premultiplied with the exact rounding; Qt's own conversion is off by
    // one for some translucent values.
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(vl::premultiplyPixel(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])));
    return img;
}

Rgba pixel(const QImage& img, int x, int y)
{
    const QColor c = img.pixelColor(x, y);
    return {c.red(), c.green(), c.blue(), c.alpha()};
}

Rgba storedPixel(const QImage& img, int x, int y)
{
    const QImage p = img.format() == QImage::Format_ARGB32_Premultiplied
        ? img : img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The scan line is read as 32-bit words, which holds because p is premultiplied ARGB32 after
    // the conversion above; the channels come out premultiplied.
    const QRgb v = reinterpret_cast<const QRgb*>(p.constScanLine(y))[x];
    return {qRed(v), qGreen(v), qBlue(v), qAlpha(v)};
}

int maxDiff(const QImage& a, const QImage& b)
{
    // Images of different sizes give 256, one more than any byte difference can be, so every
    // tolerance check fails.
    if (a.size() != b.size())
        return 256;
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < pa.height(); ++y) {
        const uchar* ra = pa.constScanLine(y);
        const uchar* rb = pb.constScanLine(y);
        // All four bytes of each pixel are walked in memory order, so the result is the worst
        // channel anywhere and not a per-pixel distance.
        for (int i = 0; i < pa.width() * 4; ++i)
            worst = std::max(worst, std::abs(int(ra[i]) - int(rb[i])));
    }
    return worst;
}

double meanDiff(const QImage& a, const QImage& b)
{
    // A null image or a size mismatch gives 256, which also avoids dividing by a zero pixel count
    // below.
    if (a.size() != b.size() || a.isNull())
        return 256;
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < pa.height(); ++y) {
        const uchar* ra = pa.constScanLine(y);
        const uchar* rb = pb.constScanLine(y);
        for (int i = 0; i < pa.width() * 4; ++i)
            sum += std::abs(int(ra[i]) - int(rb[i]));
    }
    // The average runs over every channel byte, width × height × 4 values; for example, one
    // channel off by 8 in a 2 x 1 image gives 8 / 8 = 1.
    return sum / (double(pa.width()) * pa.height() * 4);
}

void saveForInspection(const QString& name, const QImage& actual, const QImage& expected)
{
    const QString dir = QCoreApplication::applicationDirPath();
    actual.save(QDir(dir).filePath(QStringLiteral("failed-%1-actual.png").arg(name)));
    expected.save(QDir(dir).filePath(QStringLiteral("failed-%1-expected.png").arg(name)));
}

} // namespace vltest
