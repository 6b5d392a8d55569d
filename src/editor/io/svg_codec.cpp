// SVG reading without outside references, rasterising and the wrapper
// writer; see svg_codec.h.
#include "editor/io/svg_codec.h"

#include "editor/io/raster_export.h"

#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace vl {

namespace {

// Raster types a drawing may carry inside itself as a data address. An
// embedded SVG is not among them: QtSvg would read it without this filter.
bool isEmbeddedRaster(QStringView value)
{
    static const QRegularExpression kData(
        QStringLiteral("^\\s*data:image/(png|jpeg|jpg|gif|webp|bmp)[;,]"), QRegularExpression::CaseInsensitiveOption);
    return kData.match(value).hasMatch();
}

// Only references inside the file ("#id") and embedded rasters stay.
bool isInsideReference(QStringView value)
{
    return value.trimmed().startsWith(u'#') || isEmbeddedRaster(value);
}

bool isReferenceAttribute(QStringView qualifiedName)
{
    return qualifiedName == u"href" || qualifiedName.endsWith(u":href");
}

// True when one of the element's references points outside the file.
bool refersOutside(const QXmlStreamAttributes& attrs)
{
    for (const QXmlStreamAttribute& a : attrs)
        if (isReferenceAttribute(a.qualifiedName()) && !isInsideReference(a.value()))
            return true;
    return false;
}

// Elements that only draw what they refer to: with an outside reference
// they are left out whole (others, such as links, just lose it).
bool drawsItsReference(QStringView localName)
{
    return localName == u"image" || localName == u"use" || localName == u"feImage";
}

QStringView localPart(QStringView qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(u':');
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

// A length attribute in pixels (CSS units at 96 per inch); 0 for a missing,
// relative or unreadable value.
double lengthInPixels(QStringView text)
{
    static const QRegularExpression kLength(
        QStringLiteral("^\\s*([+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)\\s*(px|pt|pc|in|cm|mm|em|ex)?\\s*$"));
    const QRegularExpressionMatch m = kLength.match(text);
    if (!m.hasMatch())
        return 0;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    double perUnit = 1;
    if (unit == u"pt")
        perUnit = 96.0 / 72;
    else if (unit == u"pc")
        perUnit = 16;
    else if (unit == u"in")
        perUnit = 96;
    else if (unit == u"cm")
        perUnit = 96 / 2.54;
    else if (unit == u"mm")
        perUnit = 96 / 25.4;
    else if (unit == u"em")
        perUnit = 16;
    else if (unit == u"ex")
        perUnit = 8;
    const double px = v * perUnit;
    return std::isfinite(px) ? px : 0;
}

int intrinsicSide(QStringView text)
{
    const double px = lengthInPixels(text);
    if (!(px > 0))
        return 0;
    return int(std::min<double>(std::max(1.0, std::round(px)), kMaxSvgSide));
}

// Copies the document element by element, leaving out the document type
// declaration (entities, possibly external), processing instructions (style
// sheet links), comments and every outside reference. Nothing when the
// bytes are not well-formed XML with an <svg> root.
std::optional<SvgDrawing> selfContained(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false); // names and xmlns attributes as written
    SvgDrawing drawing;
    QXmlStreamWriter writer(&drawing.content);
    writer.writeStartDocument();
    bool sawRoot = false;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.name();
            const QXmlStreamAttributes attrs = reader.attributes();
            if (!sawRoot) {
                if (localPart(name) != u"svg")
                    return std::nullopt;
                drawing.intrinsic = QSize(intrinsicSide(attrs.value(QStringLiteral("width"))),
                                          intrinsicSide(attrs.value(QStringLiteral("height"))));
                sawRoot = true;
            }
            if (depth > 0 && drawsItsReference(localPart(name)) && refersOutside(attrs)) {
                reader.skipCurrentElement();
                break;
            }
            ++depth;
            writer.writeStartElement(name.toString());
            for (const QXmlStreamAttribute& a : attrs) {
                if (isReferenceAttribute(a.qualifiedName()) && !isInsideReference(a.value()))
                    continue;
                writer.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (depth > 0) {
                if (reader.isCDATA())
                    writer.writeCDATA(reader.text().toString());
                else
                    writer.writeCharacters(reader.text().toString());
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || !sawRoot)
        return std::nullopt;
    writer.writeEndDocument();
    return drawing;
}

} // namespace

std::optional<SvgDrawing> readSvg(const QByteArray& bytes)
{
    std::optional<SvgDrawing> drawing = selfContained(bytes);
    if (!drawing)
        return std::nullopt;
    QSvgRenderer renderer(drawing->content);
    if (!renderer.isValid())
        return std::nullopt;
    return drawing;
}

QSize svgDrawingSize(const SvgDrawing& drawing)
{
    return QSize(drawing.intrinsic.width() > 0 ? drawing.intrinsic.width() : 400,
                 drawing.intrinsic.height() > 0 ? drawing.intrinsic.height() : 400);
}

QImage rasterizeSvg(const SvgDrawing& drawing, QSize size)
{
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QSvgRenderer renderer(drawing.content);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, size.width(), size.height()));
    painter.end();
    return image;
}

QByteArray encodeSvgWrapper(const QImage& image)
{
    const QByteArray png = encodeRaster(image, ExportFormat::Png, 100);
    if (png.isEmpty())
        return {};
    const QByteArray w = QByteArray::number(image.width());
    const QByteArray h = QByteArray::number(image.height());
    QByteArray svg;
    svg.reserve(png.size() * 4 / 3 + 512);
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" + w
        + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + ' ' + h + "\">\n";
    svg += "  <image width=\"" + w + "\" height=\"" + h + "\" xlink:href=\"data:image/png;base64,";
    svg += png.toBase64();
    svg += "\"/>\n</svg>";
    return svg;
}

} // namespace vl
