// Families and warp names of the text option bar.
#include "editor/text/text_fonts.h"

namespace vl {

namespace {

// The display labels, index for index with textWarpIds; both lists must keep the same length and
// order, since each lookup crosses from one to the other by position.
const QStringList& warpLabels()
{
    static const QStringList labels = {
        QStringLiteral("None"),    QStringLiteral("Arc"),     QStringLiteral("Arch"),    QStringLiteral("Wave"),
        QStringLiteral("Flag"),    QStringLiteral("Bulge"),   QStringLiteral("Twist"),   QStringLiteral("Inflate"),
        QStringLiteral("Squeeze"), QStringLiteral("Fisheye"), QStringLiteral("Circle Path")};
    return labels;
}

} // namespace

QString defaultTextFamily()
{
    return QStringLiteral("Outfit");
}

QStringList textFontFamilies()
{
    // The packages tools/deps.sh installs; fixed so the bar's choices do not
    // depend on what else a machine has.
    return {defaultTextFamily(),          QStringLiteral("DejaVu Sans"),     QStringLiteral("DejaVu Serif"),
            QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Sans"), QStringLiteral("Liberation Serif"),
            QStringLiteral("Liberation Mono")};
}

const QStringList& textWarpIds()
{
    static const QStringList ids = {
        QStringLiteral("none"),    QStringLiteral("arc"),     QStringLiteral("arch"),  QStringLiteral("wave"),
        QStringLiteral("flag"),    QStringLiteral("bulge"),   QStringLiteral("twist"), QStringLiteral("inflate"),
        QStringLiteral("squeeze"), QStringLiteral("fisheye"), QStringLiteral("circle")};
    return ids;
}

// An unknown id gives the first label, "None".
QString textWarpLabel(const QString& id)
{
    const qsizetype i = textWarpIds().indexOf(id);
    return i >= 0 ? warpLabels()[i] : warpLabels().front();
}

// An unknown label gives "none", so it turns the warp off rather than failing.
QString textWarpId(const QString& label)
{
    const qsizetype i = warpLabels().indexOf(label);
    return i >= 0 ? textWarpIds()[i] : QStringLiteral("none");
}

} // namespace vl
