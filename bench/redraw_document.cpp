// The ten-layer document of the redraw rows. Painted layers use QPainter
// (gradients, shapes, partly transparent), which is quick to set up and
// independent of the code under test; the tiled layers reuse bench_images so
// the process does not hold a second copy of them.
#include "redraw_document.h"

#include "bench_images.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vl::bench {

namespace {

QImage blankDocument()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A large soft-edged ellipse and a rounded panel, transparent elsewhere: the
// base the clipped layer shows through.
QImage photoBase()
{
    QImage image = blankDocument();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient blob(QPointF(1900, 1450), 1500);
    blob.setColorAt(0, QColor(250, 220, 170, 255));
    blob.setColorAt(0.6, QColor(200, 120, 90, 230));
    blob.setColorAt(1, QColor(90, 40, 60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(blob);
    p.drawEllipse(QPointF(1900, 1450), 1600, 1200);
    QLinearGradient panel(0, 1800, 0, 2900);
    panel.setColorAt(0, QColor(40, 90, 160, 255));
    panel.setColorAt(1, QColor(20, 30, 70, 200));
    p.setBrush(panel);
    p.drawRoundedRect(QRectF(2400, 1800, 1400, 1100), 120, 120);
    return image;
}

// Opaque diagonal colour stripes; clipped, only the base's shape shows.
QImage tintStripes()
{
    QImage image = blankDocument();
    QPainter p(&image);
    QLinearGradient stripes(0, 0, 600, 450);
    stripes.setSpread(QGradient::ReflectSpread);
    stripes.setColorAt(0, QColor(255, 60, 120));
    stripes.setColorAt(0.5, QColor(60, 200, 255));
    stripes.setColorAt(1, QColor(255, 230, 60));
    p.fillRect(image.rect(), stripes);
    return image;
}

// An opaque grey mask: white in the middle fading to black at the edges.
QImage vignetteMask()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QRadialGradient g(QPointF(kWidth / 2.0, kHeight / 2.0), kWidth * 0.6);
    g.setColorAt(0, Qt::white);
    g.setColorAt(0.5, QColor(180, 180, 180));
    g.setColorAt(1, Qt::black);
    p.fillRect(image.rect(), g);
    return image;
}

// A horizontal wash fading from a colour to transparent.
QImage wash()
{
    QImage image = blankDocument();
    QPainter p(&image);
    QLinearGradient g(0, 0, kWidth, kHeight / 3.0);
    g.setColorAt(0, QColor(30, 80, 200, 220));
    g.setColorAt(0.5, QColor(240, 200, 80, 120));
    g.setColorAt(1, QColor(200, 40, 40, 0));
    p.fillRect(image.rect(), g);
    return image;
}

// Scattered antialiased circles, squares and stars in gradient fills.
QImage shapes()
{
    QImage image = blankDocument();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(range));
    };
    for (int i = 0; i < 60; ++i) {
        const QPointF c(next(kWidth), next(kHeight));
        const double r = 40 + next(220);
        QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.4);
        g.setColorAt(0, QColor(255, 255, 255, 240));
        g.setColorAt(1, QColor(next(256), next(256), next(256), 160 + next(96)));
        p.setBrush(g);
        switch (i % 3) {
        case 0: p.drawEllipse(c, r, r); break;
        case 1: p.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)); break;
        default: {
            QPainterPath star;
            for (int k = 0; k < 10; ++k) {
                const double a = k * 3.14159265358979 / 5;
                const double rr = k % 2 ? r * 0.45 : r;
                const QPointF pt(c.x() + rr * std::sin(a), c.y() - rr * std::cos(a));
                k ? star.lineTo(pt) : star.moveTo(pt);
            }
            star.closeSubpath();
            p.drawPath(star);
        }
        }
    }
    return image;
}

// A 1400 x 360 title block: translucent bars with a white heading strip.
QImage titleBlock()
{
    QImage image(1400, 360, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(20, 20, 1360, 150), 40, 40);
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(40 + 30 * i, 60, 200 - 25 * i, 200));
        p.drawRoundedRect(QRectF(20 + i * 230, 200, 200, 140), 24, 24);
    }
    return image;
}

Layer layerOf(const char* name, QImage pixels, const char* mode, double opacity)
{
    Layer layer(QString::fromLatin1(name), 1, 1); // the 1 x 1 surface is replaced at once
    layer.canvas = std::move(pixels);
    layer.blendMode = QString::fromLatin1(mode);
    layer.opacity = opacity;
    return layer;
}

} // namespace

std::unique_ptr<EditorState> makeRedrawDocument()
{
    auto state = std::make_unique<EditorState>();
    state->docW = kWidth;
    state->docH = kHeight;
    state->screen = Screen::Editor;

    // Listed top first, as the stack is stored.
    std::vector<Layer>& layers = state->layers;
    layers.push_back(layerOf("title (outline 3px)", titleBlock(), "source-over", 1.0));
    layers.back().x = 1300;
    layers.back().y = 1100;
    layers.back().fx.outlineSize = 3;
    layers.back().fx.outlineColor = QStringLiteral("#202020");

    layers.push_back(layerOf("tiles 7", sharedPremultiplied(7, false), "darken", 0.5));

    layers.push_back(layerOf("shapes (drop shadow)", shapes(), "source-over", 1.0));
    LayerFx& shadow = layers.back().fx;
    shadow.shadowBlur = 12;
    shadow.shadowOpacity = 50;
    shadow.shadowX = 8;
    shadow.shadowY = 8;

    layers.push_back(layerOf("wash", wash(), "soft-light", 0.6));

    layers.push_back(layerOf("tiles 5 (scale 60 %, rotate 30)", sharedPremultiplied(5, false), "source-over", 0.9));
    layers.back().fx.scale = 60;
    layers.back().fx.rotate = 30;

    layers.push_back(layerOf("tiles 4 (masked)", sharedPremultiplied(4, false), "screen", 0.75));
    layers.back().mask = vignetteMask();

    layers.push_back(layerOf("stripes (clipped to photo)", tintStripes(), "overlay", 0.9));
    layers.back().clippedTo = true;

    layers.push_back(layerOf("photo", photoBase(), "source-over", 1.0));
    layers.push_back(layerOf("tiles 3", sharedPremultiplied(3, false), "multiply", 0.8));
    layers.push_back(layerOf("paper (opaque ramp)", sharedPremultiplied(0, true), "source-over", 1.0));

    state->activeLayerIdx = 0;
    return state;
}

std::string describeRedrawDocument(const EditorState& state)
{
    std::string text;
    for (const Layer& layer : state.layers) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s%s %s %.2f", text.empty() ? "" : "; ", layer.name.toStdString().c_str(),
                      layer.blendMode.toStdString().c_str(), layer.opacity);
        text += buf;
    }
    return text;
}

} // namespace vl::bench
