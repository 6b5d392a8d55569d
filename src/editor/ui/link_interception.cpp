// Link clicks in labels are handed to the platform rather than opened by Qt,
// so the one place that checks addresses (openAddress) sees every click.
#include "editor/ui/link_interception.h"

#include "editor/core/platform.h"

#include <QLabel>

namespace vl {

bool isExternalLink(const QString& address)
{
    for (const char* scheme : {"http://", "https://", "mailto:", "tel:"}) {
        if (address.startsWith(QLatin1String(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void interceptLinks(QLabel* label, Platform& platform)
{
    label->setOpenExternalLinks(false);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(label, &QLabel::linkActivated, label, [&platform](const QString& address) {
        if (isExternalLink(address))
            platform.openAddress(address);
    });
}

} // namespace vl
