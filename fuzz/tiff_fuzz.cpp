// libFuzzer target for the TIFF reader: every input is a file the user
// opened as TIFF. The reader must give an image within the pixel budget or
// an error, and the size it peeks must be the size it decodes.
#include "editor/io/tiff_codec.h"

#include "fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char name[] = "tiff_fuzz";
    vlfuzz::startHeadlessApp(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vl::DecodeLimits limits;
    limits.maxPixels = 2048LL * 2048; // lying headers stay cheap
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QSize peeked = vl::peekTiffSize(bytes);
    const vl::DecodedImage d = vl::decodeTiff(bytes, limits);
    if (d.ok())
        vlfuzz::check(d.image.format() == QImage::Format_ARGB32_Premultiplied && d.image.size() == peeked
                      && qint64(d.image.width()) * d.image.height() <= limits.maxPixels);
    else
        vlfuzz::check(d.image.isNull() && !d.error.isEmpty());
    return 0;
}
