// libFuzzer target for the PSD reader: every input is a file the user
// imports. Checked on each: a result is either an error (and nothing else)
// or a document whose surfaces match their bounds and the budget; what was
// read converts to editor layers, and writing it and reading it back gives
// the same number of layers.
#include "editor/core/layer.h"
#include "editor/io/psd_file.h"
#include "editor/io/psd_import.h"

#include "fuzz_support.h"

#include <cstdint>

namespace {

// Small budgets keep each run on parsing rather than on filling buffers a
// lying header asked for.
vl::PsdReadOptions fuzzOptions()
{
    vl::PsdReadOptions options;
    options.limits.maxPixels = 2048LL * 2048;
    options.limits.maxBytes = 16LL << 20;
    options.maxLayerPixels = 4LL << 20;
    return options;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char name[] = "psd_fuzz";
    vlfuzz::startHeadlessApp(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const vl::PsdReadOptions options = fuzzOptions();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    (void)vl::readPsdHeader(bytes);
    const vl::PsdReadResult read = vl::readPsd(bytes, options);
    if (!read.ok()) {
        vlfuzz::check(read.doc.layers.empty() && read.doc.merged.isNull());
        return 0;
    }
    const vl::PsdDocument& doc = read.doc;
    vlfuzz::check(!doc.layers.empty() || !doc.merged.isNull());
    if (!doc.merged.isNull())
        vlfuzz::check(doc.merged.size() == QSize(doc.header.width, doc.header.height)
              && doc.merged.format() == QImage::Format_ARGB32_Premultiplied);
    qint64 pixels = 0;
    for (const vl::PsdLayer& l : doc.layers) {
        vlfuzz::check(l.rect.isEmpty() ? l.pixels.isNull() : l.pixels.size() == l.rect.size());
        vlfuzz::check(l.blendKey.size() == 4);
        if (l.mask)
            vlfuzz::check(l.mask->rect.isEmpty() || l.mask->pixels.size() == l.mask->rect.size());
        pixels += qint64(l.rect.width()) * l.rect.height();
    }
    vlfuzz::check(pixels <= options.maxLayerPixels);

    (void)vl::layersFromPsd(doc);
    if (!doc.layers.empty() && doc.header.width <= 512 && doc.header.height <= 512) {
        const QByteArray written = vl::writePsd(doc);
        vlfuzz::check(!written.isEmpty());
        const vl::PsdReadResult again = vl::readPsd(written, options);
        vlfuzz::check(again.ok() && again.layerError.isEmpty() && again.doc.layers.size() == doc.layers.size());
    }
    return 0;
}
