/*
 * Renders a fixed reference image of what the 2D context draws, onto one sheet. renderDrawingSheet
 * paints five sections top to bottom with a single Context2D, each section function taking the y
 * where it starts and returning the y where the next may start, then crops the 2200-pixel-tall
 * canvas to the final y plus padding. The small helpers wrap their style changes in save and
 * restore, so a section's own state survives them. Operator and filter cells sit on a checkerboard
 * so transparent results stay visible, and writeDrawingSheet renders the sheet and encodes it as
 * PNG.
 */
#include "editor/core/canvas/drawing_sheet.h"

#include "editor/core/canvas/context2d.h"

#include <QImageWriter>
#include <cmath>

namespace vl {

namespace {

// Sheet width; kCell is the cell pitch that spaces the grids and bounds label width, kPad the left
// and top margin.
constexpr int kSheetW = 1480;
constexpr int kCell = 160;
constexpr int kPad = 20;
constexpr double kPi = 3.14159265358979323846;

// Each name is passed unchanged to setGlobalCompositeOperation; 26 names at 9 per row make 3 rows.
const char* const kOperators[] = {
    "source-over", "multiply", "screen", "overlay", "darken", "lighten", "color-dodge", "color-burn",
    "hard-light", "soft-light", "difference", "exclusion", "hue", "saturation", "color", "luminosity",
    "source-in", "source-out", "source-atop", "destination-over", "destination-in", "destination-out",
    "destination-atop", "lighter", "copy", "xor",
};

// Each string is passed to setFilter; 16 entries at 8 per row make 2 rows, the last one chaining
// three functions.
const char* const kFilters[] = {
    "none", "brightness(1.500)", "brightness(0.500)", "contrast(1.800)", "contrast(0.400)",
    "saturate(2.000)", "saturate(0.200)", "grayscale(1)", "sepia(1)", "invert(1)",
    "hue-rotate(90deg)", "hue-rotate(180deg)", "opacity(0.4)", "blur(4px)",
    "drop-shadow(6px 6px 4px #000000)",
    "brightness(1.200) contrast(1.400) saturate(0.500)",
};

void heading(Context2D& c, const QString& text, double y)
{
    // Bold 22px text hung from y by a top baseline; callers then move 40 px down.
    c.save();
    c.setFont(QStringLiteral("bold 22px sans-serif"));
    c.setFillStyle(QStringLiteral("#e8e8f0"));
    c.setTextBaseline(QStringLiteral("top"));
    c.fillText(text, kPad, y);
    c.restore();
}

void label(Context2D& c, const QString& text, double x, double y)
{
    c.save();
    c.setFont(QStringLiteral("13px sans-serif"));
    c.setFillStyle(QStringLiteral("#b8b8c4"));
    c.setTextAlign(QStringLiteral("center"));
    c.setTextBaseline(QStringLiteral("top"));
    // Centred below a cell, with kCell - 8 = 152 passed as the maximum text width.
    c.fillText(text, x, y, kCell - 8);
    c.restore();
}

// A checkerboard so that transparency shows.
void checker(Context2D& c, double x, double y, double w, double h)
{
    c.save();
    c.setFillStyle(QStringLiteral("#2a2a30"));
    c.fillRect(x, y, w, h);
    c.setFillStyle(QStringLiteral("#3a3a42"));
    // Integer cell counts: a 140-pixel side gets 14 squares of 10 px, and a remainder under 10 px
    // keeps the base colour.
    for (int j = 0; j < h / 10; ++j)
        for (int i = 0; i < w / 10; ++i)
            if ((i + j) % 2 == 0)
                c.fillRect(x + i * 10, y + j * 10, 10, 10);
    c.restore();
}

// The backdrop of the operator cells: a horizontal hue ramp fading to
// transparent at the bottom.
QImage backdropTile(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    Context2D c(img);
    // Horizontal ramp across the whole tile, five stops evenly placed at 0, 0.25, 0.5, 0.75 and 1.
    CanvasGradient g = Context2D::createLinearGradient(0, 0, size, 0);
    const char* stops[] = {"#ff3040", "#ffd030", "#30d060", "#30a0ff", "#a040ff"};
    for (int i = 0; i < 5; ++i)
        g.addColorStop(i / 4.0, QString::fromLatin1(stops[i]));
    c.setFillStyle(g);
    // For a 140 tile the ramp covers the top 105 rows and a half-transparent white band the last
    // 35.
    c.fillRect(0, 0, size, size * 0.75);
    c.setFillStyle(QStringLiteral("rgba(255,255,255,0.5)"));
    c.fillRect(0, size * 0.75, size, size * 0.25);
    return img;
}

// The source of the operator cells: two overlapping discs, one translucent.
QImage sourceTile(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    Context2D c(img);
    c.setFillStyle(QStringLiteral("#2060ff"));
    c.beginPath();
    // For a 140 tile the discs sit at (56, 63) with radius 42 and at (86.8, 84) with radius 39.2,
    // overlapping near the centre.
    c.arc(size * 0.4, size * 0.45, size * 0.3, 0, 2 * kPi);
    c.fill();
    c.setFillStyle(QStringLiteral("rgba(255, 80, 160, 0.6)"));
    c.beginPath();
    c.arc(size * 0.62, size * 0.6, size * 0.28, 0, 2 * kPi);
    c.fill();
    return img;
}

// A small picture with colour, tone and an edge, for the filter cells.
QImage sampleTile(int size)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    Context2D c(img);
    // A vertical gradient from the top to the bottom edge, then a sun disc and a hill polygon
    // closed along the bottom edge.
    CanvasGradient sky = Context2D::createLinearGradient(0, 0, 0, size);
    sky.addColorStop(0, QStringLiteral("#3a78d8"));
    sky.addColorStop(1, QStringLiteral("#f0b070"));
    c.setFillStyle(sky);
    c.fillRect(0, 0, size, size);
    c.setFillStyle(QStringLiteral("#ffe060"));
    c.beginPath();
    c.arc(size * 0.7, size * 0.3, size * 0.14, 0, 2 * kPi);
    c.fill();
    c.setFillStyle(QStringLiteral("#205030"));
    c.beginPath();
    c.moveTo(0, size);
    c.lineTo(size * 0.35, size * 0.5);
    c.lineTo(size * 0.6, size * 0.75);
    c.lineTo(size * 0.8, size * 0.55);
    c.lineTo(size, size * 0.8);
    c.lineTo(size, size);
    c.closePath();
    c.fill();
    return img;
}

double drawOperators(Context2D& c, double top)
{
    heading(c, QStringLiteral("Blend modes and composite operators"), top);
    top += 40;
    const int tile = 140;
    const QImage back = backdropTile(tile);
    const QImage src = sourceTile(tile);
    const int perRow = 9;
    int i = 0;
    for (const char* op : kOperators) {
        // Columns are kCell apart while tiles are 140 wide, leaving 20 px between cells; rows step
        // kCell + 10 = 170 to fit the label.
        const double x = kPad + (i % perRow) * kCell;
        const double y = top + (i / perRow) * (kCell + 10);
        // Each cell is drawn on its own surface so operators that clear
        // outside the source stay inside the cell.
        QImage cell(tile, tile, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::transparent);
        Context2D cc(cell);
        // The backdrop goes down with the default operator, so only the source draw uses op.
        cc.drawImage(back, 0, 0);
        cc.setGlobalCompositeOperation(QString::fromLatin1(op));
        cc.drawImage(src, 0, 0);
        // The checkerboard goes on the sheet under the cell, so pixels an operator leaves
        // transparent show it.
        checker(c, x, y, tile, tile);
        c.drawImage(cell, x, y);
        label(c, QString::fromLatin1(op), x + tile / 2.0, y + tile + 2);
        ++i;
    }
    // Rounds the row count up: 26 operators give (26 + 8) / 9 = 3 rows, so the next section starts
    // at top + 520.
    return top + ((i + perRow - 1) / perRow) * (kCell + 10) + 10;
}

double drawFilters(Context2D& c, double top)
{
    heading(c, QStringLiteral("Filter functions"), top);
    top += 40;
    const int tile = 120;
    const QImage sample = sampleTile(tile);
    const int perRow = 8;
    int i = 0;
    for (const char* f : kFilters) {
        // Columns step kCell + 20 = 180 and start 20 px past kPad, leaving room for the 10-pixel
        // checker border around each 120 tile.
        const double x = kPad + (i % perRow) * (kCell + 20) + 20;
        const double y = top + (i / perRow) * (kCell + 16);
        // The border lets blur and drop-shadow output spilling past the tile land on the board.
        checker(c, x - 10, y - 10, tile + 20, tile + 20);
        // save and restore keep the filter off the labels and the following cells.
        c.save();
        c.setFilter(QString::fromLatin1(f));
        c.drawImage(sample, x, y);
        c.restore();
        label(c, QString::fromLatin1(f), x + tile / 2.0, y + tile + 14);
        ++i;
    }
    // 16 filters give 2 rows of 176 px, so the section ends at top + 362.
    return top + ((i + perRow - 1) / perRow) * (kCell + 16) + 10;
}

double drawShadows(Context2D& c, double top)
{
    heading(c, QStringLiteral("Shadows"), top);
    top += 40;
    // Shadow colour, blur, x and y offsets, and the caption of one cell.
    struct S { const char* color; double blur, dx, dy; const char* name; };
    const S shadows[] = {
        {"rgba(0,0,0,0.8)", 0, 8, 8, "blur 0, offset 8"},
        {"rgba(0,0,0,0.8)", 8, 8, 8, "blur 8"},
        {"rgba(0,0,0,0.8)", 20, 0, 0, "blur 20, no offset"},
        {"#ff4060", 12, 6, 10, "coloured"},
        {"rgba(0,0,0,0)", 12, 8, 8, "transparent colour"},
    };
    int i = 0;
    for (const S& s : shadows) {
        // Cells step kCell + 60 = 220; each gets a light 170 by 150 backdrop so dark shadows are
        // visible.
        const double x = kPad + i * (kCell + 60) + 30;
        c.setFillStyle(QStringLiteral("#d8d8e0"));
        c.fillRect(x - 20, top, 170, 150);
        // Shadow settings live only between save and restore, so the caption is drawn without one.
        c.save();
        c.setShadowColor(QString::fromLatin1(s.color));
        c.setShadowBlur(s.blur);
        c.setShadowOffsetX(s.dx);
        c.setShadowOffsetY(s.dy);
        c.setFillStyle(QStringLiteral("#3070e0"));
        // Entries 0, 2 and 4 draw a rectangle, 1 and 3 a circle.
        if (i % 2 == 0) {
            c.fillRect(x + 15, top + 25, 90, 80);
        } else {
            c.beginPath();
            c.arc(x + 60, top + 65, 45, 0, 2 * kPi);
            c.fill();
        }
        c.restore();
        label(c, QString::fromLatin1(s.name), x + 65, top + 154);
        ++i;
    }
    // Text with a shadow.
    c.save();
    c.setShadowColor(QStringLiteral("rgba(0,0,0,0.9)"));
    c.setShadowBlur(6);
    c.setShadowOffsetX(3);
    c.setShadowOffsetY(3);
    c.setFont(QStringLiteral("bold 44px serif"));
    c.setFillStyle(QStringLiteral("#ffd040"));
    c.setTextBaseline(QStringLiteral("middle"));
    // Placed in the sixth column, x = 20 + 5 * 220 + 20 = 1140, after the five shape cells.
    c.fillText(QStringLiteral("Shadowed"), kPad + 5 * (kCell + 60) + 20, top + 75);
    c.restore();
    // Fixed height: the backdrops are 150 tall and captions sit at top + 154.
    return top + 190;
}

double drawText(Context2D& c, double top)
{
    heading(c, QStringLiteral("Text"), top);
    top += 40;
    const char* fonts[] = {"40px serif", "bold 40px sans-serif", "italic 40px serif", "bold italic 40px Arial",
                           "300 32px monospace"};
    // Each font string is drawn as its own sample, 52 px apart, so y ends at top + 300.
    double y = top + 40;
    for (const char* f : fonts) {
        c.setFont(QString::fromLatin1(f));
        c.setFillStyle(QStringLiteral("#f0f0f4"));
        c.fillText(QString::fromLatin1(f), kPad, y);
        y += 52;
    }
    // Alignment and baselines around a marked point.
    const double ax = 800, ay = top + 60;
    c.setStrokeStyle(QStringLiteral("#ff4060"));
    c.setLineWidth(1);
    c.beginPath();
    c.moveTo(ax, top + 10);
    c.lineTo(ax, top + 250);
    c.moveTo(620, ay);
    c.lineTo(1460, ay);
    c.stroke();
    c.setFont(QStringLiteral("22px sans-serif"));
    c.setFillStyle(QStringLiteral("#a0e0ff"));
    const char* aligns[] = {"left", "center", "right"};
    for (int i = 0; i < 3; ++i) {
        c.setTextAlign(QString::fromLatin1(aligns[i]));
        c.fillText(QStringLiteral("align ") + QString::fromLatin1(aligns[i]), ax, ay + 40 + i * 32);
    }
    c.setTextAlign(QStringLiteral("left"));
    const char* baselines[] = {"top", "hanging", "middle", "alphabetic", "ideographic", "bottom"};
    double bx = 880;
    for (const char* b : baselines) {
        c.setTextBaseline(QString::fromLatin1(b));
        c.fillText(QString::fromLatin1(b), bx, ay);
        // Advances by each word's width in the current 22px font plus an 18 px gap, so the
        // baseline samples don't overlap.
        bx += c.measureText(QString::fromLatin1(b)).width + 18;
    }
    // Reset so later fillText calls use the alphabetic baseline.
    c.setTextBaseline(QStringLiteral("alphabetic"));
    // Stroke text, letter spacing, gradient fill.
    c.setFont(QStringLiteral("bold 54px sans-serif"));
    c.setLineWidth(2);
    c.setStrokeStyle(QStringLiteral("#ffd040"));
    c.strokeText(QStringLiteral("Outline"), 620, top + 220);
    c.setLetterSpacing(QStringLiteral("8px"));
    // Gradient coordinates are canvas coordinates, spanning the x range where "Spacing" is drawn
    // from 960.
    CanvasGradient g = Context2D::createLinearGradient(960, 0, 1400, 0);
    g.addColorStop(0, QStringLiteral("#ff5080"));
    g.addColorStop(1, QStringLiteral("#50c0ff"));
    c.setFillStyle(g);
    c.fillText(QStringLiteral("Spacing"), 960, top + 220);
    // Spacing is reset before measuring, so the width printed below excludes the 8 px letter
    // spacing.
    c.setLetterSpacing(QStringLiteral("0px"));
    const TextMetrics m = c.measureText(QStringLiteral("Spacing"));
    c.setFont(QStringLiteral("13px sans-serif"));
    c.setFillStyle(QStringLiteral("#b8b8c4"));
    c.fillText(QStringLiteral("measureText width without spacing: %1 px").arg(m.width, 0, 'f', 1), 960, top + 250);
    // With five fonts y is top + 300, the larger of the two here.
    return std::max(y, top + 270);
}

double drawPathsAndImages(Context2D& c, double top)
{
    heading(c, QStringLiteral("Paths, gradients, patterns and smoothing"), top);
    top += 40;
    double x = kPad + 10;
    // Fill rules.
    for (const char* rule : {"nonzero", "evenodd"}) {
        c.setFillStyle(QStringLiteral("#60d090"));
        c.beginPath();
        // Two rectangles in one path; the inner square shows where nonzero and evenodd differ.
        c.rect(x, top, 120, 120);
        c.rect(x + 30, top + 30, 60, 60);
        c.fill(QString::fromLatin1(rule));
        label(c, QString::fromLatin1(rule), x + 60, top + 128);
        x += 150;
    }
    // Caps and joins.
    const char* caps[] = {"butt", "round", "square"};
    const char* joins[] = {"miter", "round", "bevel"};
    // Caps and joins are paired by index; the inverted V with 14 px lines shows both ends and the
    // apex join.
    for (int i = 0; i < 3; ++i) {
        c.save();
        c.setLineWidth(14);
        c.setStrokeStyle(QStringLiteral("#f0a040"));
        c.setLineCap(QString::fromLatin1(caps[i]));
        c.setLineJoin(QString::fromLatin1(joins[i]));
        c.beginPath();
        c.moveTo(x + 10, top + 100);
        c.lineTo(x + 50, top + 20);
        c.lineTo(x + 90, top + 100);
        c.stroke();
        c.restore();
        label(c, QStringLiteral("%1 / %2").arg(QString::fromLatin1(caps[i]), QString::fromLatin1(joins[i])), x + 50, top + 128);
        x += 130;
    }
    // Dashes and a bezier.
    c.save();
    c.setLineWidth(4);
    c.setStrokeStyle(QStringLiteral("#e0e0ff"));
    // A 12 px dash, 6 gap, 2 px dot and 6 gap; the enclosing save and restore keep the pattern off
    // later strokes.
    c.setLineDash({12, 6, 2, 6});
    c.beginPath();
    c.moveTo(x, top + 110);
    c.bezierCurveTo(x + 40, top - 20, x + 90, top + 160, x + 130, top + 10);
    c.stroke();
    c.restore();
    label(c, QStringLiteral("dash + bezier"), x + 65, top + 128);
    x += 160;
    // Radial and conic gradients, rounded rectangle.
    CanvasGradient r = Context2D::createRadialGradient(x + 50, top + 50, 5, x + 60, top + 60, 60);
    r.addColorStop(0, QStringLiteral("#ffffff"));
    r.addColorStop(1, QStringLiteral("#3040a0"));
    c.setFillStyle(r);
    c.beginPath();
    c.roundRect(x, top, 120, 120, {24});
    c.fill();
    label(c, QStringLiteral("radial"), x + 60, top + 128);
    x += 150;
    // Start angle 0 around the disc's centre; red at both 0 and 1 so the colours meet at the seam.
    CanvasGradient cg = Context2D::createConicGradient(0, x + 60, top + 60);
    const char* hues[] = {"#ff0000", "#ffff00", "#00ff00", "#00ffff", "#0000ff", "#ff00ff", "#ff0000"};
    for (int i = 0; i < 7; ++i)
        cg.addColorStop(i / 6.0, QString::fromLatin1(hues[i]));
    c.setFillStyle(cg);
    c.beginPath();
    c.arc(x + 60, top + 60, 60, 0, 2 * kPi);
    c.fill();
    label(c, QStringLiteral("conic"), x + 60, top + 128);
    x += 150;
    // Pattern.
    QImage tile(16, 16, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        Context2D t(tile);
        t.setFillStyle(QStringLiteral("#c060ff"));
        t.fillRect(0, 0, 8, 8);
        t.fillRect(8, 8, 8, 8);
    }
    c.setFillStyle(Context2D::createPattern(tile, QStringLiteral("repeat")));
    c.fillRect(x, top, 120, 120);
    label(c, QStringLiteral("pattern"), x + 60, top + 128);
    top += 170;

    // Smoothing: fine stripes shrunk 8 times.
    QImage stripes(480, 480, QImage::Format_ARGB32_Premultiplied);
    stripes.fill(Qt::black);
    {
        Context2D s(stripes);
        s.setFillStyle(QStringLiteral("#ffffff"));
        for (int i = 0; i < 480; i += 2)
            s.fillRect(i, 0, 1, 480);
    }
    x = kPad + 10;
    const char* qualities[] = {"off", "low", "medium", "high"};
    for (const char* q : qualities) {
        c.save();
        // "off" disables smoothing instead of naming a quality; the other three set only the
        // quality.
        if (QString::fromLatin1(q) == QStringLiteral("off"))
            c.setImageSmoothingEnabled(false);
        else
            c.setImageSmoothingQuality(QString::fromLatin1(q));
        c.drawImage(stripes, x, top, 60, 60);
        c.restore();
        label(c, QStringLiteral("1/8 %1").arg(QString::fromLatin1(q)), x + 30, top + 66);
        x += 110;
    }
    // Rotation about a point.
    c.save();
    c.translate(x + 80, top + 30);
    // Rotations accumulate: twelve turns of pi/6 make 360 degrees, the first bar at 30 degrees,
    // each in hue i * 30.
    for (int i = 0; i < 12; ++i) {
        c.rotate(kPi / 6);
        c.setFillStyle(QStringLiteral("hsl(%1, 80%, 60%)").arg(i * 30));
        c.fillRect(10, -3, 30, 6);
    }
    c.restore();
    label(c, QStringLiteral("rotate"), x + 80, top + 66);
    return top + 100;
}

} // namespace

QImage renderDrawingSheet()
{
    // Drawn once to learn the height, since the sections size themselves.
    QImage sheet(kSheetW, 2200, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(0x1b, 0x1b, 0x20));
    Context2D c(sheet);
    double y = kPad;
    y = drawOperators(c, y);
    y = drawFilters(c, y);
    y = drawShadows(c, y);
    y = drawText(c, y);
    y = drawPathsAndImages(c, y);
    // Crops to the last y plus kPad, never beyond the 2200 rows drawn.
    return sheet.copy(0, 0, kSheetW, std::min(sheet.height(), int(std::ceil(y)) + kPad));
}

bool writeDrawingSheet(const QString& path, QString* error)
{
    const QImage sheet = renderDrawingSheet();
    // The format is PNG whatever the path's extension; error is filled only when it is non-null.
    QImageWriter writer(path, "png");
    if (!writer.write(sheet)) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    return true;
}

} // namespace vl
