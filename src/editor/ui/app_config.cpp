/*
 * Builds the application's fixed settings, with the version taken from the build's VL_VERSION
 * macro. isValid requires a name, a version, valid sizes, and an initial size no smaller than the
 * minimum on either axis.
 */
#include "editor/ui/app_config.h"

namespace vl {

bool AppConfig::isValid() const
{
    return !productName.isEmpty() && !version.isEmpty() && initialSize.isValid() && minimumSize.isValid()
        && initialSize.width() >= minimumSize.width() && initialSize.height() >= minimumSize.height();
}

AppConfig buildAppConfig()
{
    AppConfig c;
    c.productName = QStringLiteral("Vellumine");
    c.version = QStringLiteral(VL_VERSION);
    c.identifier = QStringLiteral("app.vellumine.editor");
    c.windowLabel = QStringLiteral("main");
    c.windowTitle = QStringLiteral("Vellumine \u2014 Image Editor");
    // 1400 × 900 against an 800 × 600 minimum passes isValid's size check on both axes.
    c.initialSize = QSize(1400, 900);
    c.minimumSize = QSize(800, 600);
    c.iconPath = QStringLiteral(":/icons/128x128.png");
    c.iconPath2x = QStringLiteral(":/icons/128x128@2x.png");
    return c;
}

} // namespace vl
