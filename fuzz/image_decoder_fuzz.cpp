// libFuzzer target for the image decoder: every input is treated as a file
// the user opened, and the decoder's promises (an image within budget, or an
// error and no image) are checked on each one.
#include "editor/io/image_decoder.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

namespace {

// Damaged inputs make the codecs warn on nearly every run; printing those
// would cost more than the decoding itself.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Keeps each run's allocations small so the fuzzer spends its time on
// parsing, not on filling huge buffers that a lying header asked for.
vl::DecodeLimits fuzzLimits()
{
    vl::DecodeLimits limits;
    limits.maxPixels = 2048LL * 2048;
    limits.maxBytes = 16LL << 20;
    return limits;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessage);
    static int argc = 1;
    static char name[] = "image_decoder_fuzz";
    static char* argv[] = {name, nullptr};
    // Image plugins are found through the application object; it lives for
    // the whole process.
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const vl::DecodeLimits limits = fuzzLimits();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    (void)vl::peekImageSize(bytes);
    // The name hint only matters when the content has no strong signature;
    // TGA is the format that needs it.
    const vl::DecodedImage d = vl::decodeImage(bytes, QStringLiteral("input.tga"), limits);
    if (d.ok()) {
        if (d.image.format() != QImage::Format_ARGB32_Premultiplied
            || qint64(d.image.width()) * d.image.height() > limits.maxPixels)
            std::abort();
    } else if (!d.image.isNull() || d.error.isEmpty()) {
        std::abort();
    }
    return 0;
}
