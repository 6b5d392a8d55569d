// Vellumine's entry point: builds the configuration, opens the main window
// and runs the event loop.
#include "editor/ui/app_config.h"
#include "editor/ui/main_window.h"

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <exception>

namespace {

int run(int argc, char** argv)
{
    const vl::AppConfig config = vl::buildAppConfig();
    if (!config.isValid())
        return 101;

    QApplication app(argc, argv);
    QApplication::setApplicationName(config.productName);
    QApplication::setApplicationVersion(config.version);
    QApplication::setOrganizationDomain(QStringLiteral("vellumine.app"));
    QApplication::setWindowIcon(QIcon(config.iconPath));

    vl::MainWindow window(config);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running Vellumine: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "error while running Vellumine\n");
    }
    return 1;
}
