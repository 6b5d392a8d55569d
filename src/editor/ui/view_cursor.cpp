// Cursor names to Qt cursors. Qt has no magnifier shape, so "zoom-in" and
// "zoom-out" are drawn here once.
#include "editor/ui/view_cursor.h"

#include <QPainter>
#include <QPixmap>
#include <map>

namespace vl {

namespace {

// Draws a 24×24 magnifying glass: a lens circle, a handle to the lower right and a horizontal bar,
// plus a vertical bar when `plus` is set, making the "+" of zoom-in.
QCursor magnifier(bool plus)
{
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Each shape is stroked twice, first black 3.5 wide and then white 1.5 wide over it, so a
    // white line with a dark rim shows on light and dark canvases alike.
    for (const auto& [color, width] : {std::pair{QColor(Qt::black), 3.5}, std::pair{QColor(Qt::white), 1.5}}) {
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(2.5, 2.5, 13, 13));
        p.drawLine(QPointF(14, 14), QPointF(21, 21));
        p.drawLine(QPointF(6, 9), QPointF(12, 9));
        if (plus)
            p.drawLine(QPointF(9, 6), QPointF(9, 12));
    }
    p.end();
    // The hot spot is the lens centre: the circle spans 2.5 to 15.5 on both axes, so its centre is
    // (9, 9), where the bars cross.
    return QCursor(pm, 9, 9);
}

} // namespace

QCursor cursorForName(const QString& name)
{
    // Built once on the first call; a name missing from it falls through to the arrow below.
    static const std::map<QString, Qt::CursorShape> shapes{
        {QStringLiteral("default"), Qt::ArrowCursor},      {QStringLiteral("auto"), Qt::ArrowCursor},
        {QStringLiteral("move"), Qt::SizeAllCursor},       {QStringLiteral("crosshair"), Qt::CrossCursor},
        {QStringLiteral("text"), Qt::IBeamCursor},         {QStringLiteral("grab"), Qt::OpenHandCursor},
        {QStringLiteral("grabbing"), Qt::ClosedHandCursor}, {QStringLiteral("pointer"), Qt::PointingHandCursor},
        {QStringLiteral("none"), Qt::BlankCursor},         {QStringLiteral("not-allowed"), Qt::ForbiddenCursor},
        {QStringLiteral("ew-resize"), Qt::SizeHorCursor},  {QStringLiteral("ns-resize"), Qt::SizeVerCursor},
        {QStringLiteral("e-resize"), Qt::SizeHorCursor},   {QStringLiteral("w-resize"), Qt::SizeHorCursor},
        {QStringLiteral("n-resize"), Qt::SizeVerCursor},   {QStringLiteral("s-resize"), Qt::SizeVerCursor},
        {QStringLiteral("nwse-resize"), Qt::SizeFDiagCursor}, {QStringLiteral("nw-resize"), Qt::SizeFDiagCursor},
        {QStringLiteral("se-resize"), Qt::SizeFDiagCursor}, {QStringLiteral("nesw-resize"), Qt::SizeBDiagCursor},
        {QStringLiteral("ne-resize"), Qt::SizeBDiagCursor}, {QStringLiteral("sw-resize"), Qt::SizeBDiagCursor},
        {QStringLiteral("col-resize"), Qt::SplitHCursor},  {QStringLiteral("row-resize"), Qt::SplitVCursor},
    };
    if (name == QStringLiteral("zoom-in") || name == QStringLiteral("zoom-out")) {
        // Both magnifiers are drawn on the first zoom request only and then shared by every later
        // call.
        static const QCursor in = magnifier(true);
        static const QCursor out = magnifier(false);
        return name == QStringLiteral("zoom-in") ? in : out;
    }
    const auto it = shapes.find(name);
    return QCursor(it == shapes.end() ? Qt::ArrowCursor : it->second);
}

} // namespace vl
