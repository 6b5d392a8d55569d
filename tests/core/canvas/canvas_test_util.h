// Small helpers shared by the 2D context tests: measuring painted area and
// comparing against a float reference with a saved picture on failure.
#pragma once

#include "support/test_support.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

namespace vltest {

// Sum of alpha over a rectangle, in pixels (255 = one full pixel).
inline double coveredArea(const QImage& img, QRect r = QRect())
{
    if (r.isNull())
        r = img.rect();
    double sum = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += qAlpha(img.pixel(x, y));
    return sum / 255.0;
}

inline int alphaAt(const QImage& img, int x, int y)
{
    return storedPixel(img, x, y)[3];
}

// Bounding box of the pixels with alpha above a threshold.
inline QRect inkBounds(const QImage& img, int threshold = 0)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (alphaAt(img, x, y) > threshold)
                r |= QRect(x, y, 1, 1);
    return r;
}

inline QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Expects two images within `tolerance` per stored channel; saves both when not.
inline void expectClose(const QImage& actual, const QImage& expected, int tolerance, const char* name)
{
    const int diff = maxDiff(actual, expected);
    EXPECT_LE(diff, tolerance) << name;
    if (diff > tolerance)
        saveForInspection(QString::fromLatin1(name), actual, expected);
}

} // namespace vltest
