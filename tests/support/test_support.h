// Helpers shared by the tests: building small premultiplied images from
// non-premultiplied pixels, reading them back, and saving images of a failed
// comparison next to the test binary.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace vltest {

using Rgba = std::array<int, 4>;

// A w x h premultiplied surface filled with one non-premultiplied colour.
QImage solid(int w, int h, Rgba c);

// Non-premultiplied RGBA of one pixel of a premultiplied image.
Rgba pixel(const QImage& img, int x, int y);

// Premultiplied channels (R, G, B, A) of one pixel, as stored.
Rgba storedPixel(const QImage& img, int x, int y);

// Largest per-channel difference between two images of the same size.
int maxDiff(const QImage& a, const QImage& b);
double meanDiff(const QImage& a, const QImage& b);

// Writes actual and expected to "<test binary folder>/failed-<name>-{actual,expected}.png".
void saveForInspection(const QString& name, const QImage& actual, const QImage& expected);

// VL_DATA_DIR points at a folder of the test's own while it lives, so a test
// starts without settings, recent list or project database.
struct DataDir {
    QTemporaryDir dir;
    QByteArray previous = qgetenv("VL_DATA_DIR");
    DataDir() { qputenv("VL_DATA_DIR", QFile::encodeName(dir.path())); }
    ~DataDir() { qputenv("VL_DATA_DIR", previous); }
};

} // namespace vltest
