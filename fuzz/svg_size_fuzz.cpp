// libFuzzer target for reading SVG drawings: the copy without outside
// references, the intrinsic size, and a small rendering. The size must stay
// within 0..kMaxSvgSide, the copy must carry no outside reference, and a
// drawing that reads must render.
#include "editor/io/svg_codec.h"

#include "fuzz_support.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static char name[] = "svg_size_fuzz";
    vlfuzz::startHeadlessApp(name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<vl::SvgDrawing> drawing = vl::readSvg(bytes);
    if (!drawing)
        return 0;
    const QSize s = drawing->intrinsic;
    vlfuzz::check(s.width() >= 0 && s.height() >= 0 && s.width() <= vl::kMaxSvgSide && s.height() <= vl::kMaxSvgSide);
    const QSize drawn = vl::svgDrawingSize(*drawing);
    vlfuzz::check(drawn.width() >= 1 && drawn.height() >= 1);
    // A second pass finds nothing more to remove: the copy is self-contained.
    const std::optional<vl::SvgDrawing> again = vl::readSvg(drawing->content);
    vlfuzz::check(again && again->content == drawing->content);
    vlfuzz::check(!vl::rasterizeSvg(*drawing, drawn.boundedTo(QSize(48, 48))).isNull());
    return 0;
}
