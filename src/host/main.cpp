// Vellumine's entry point: builds the configuration, opens the main window
// and runs the event loop.
#include "editor/core/canvas/drawing_sheet.h"
#include "editor/core/memory_tuning.h"
#include "editor/io/command_line.h"
#include "editor/ui/app_config.h"
#include "editor/ui/editor_controller.h"
#include "editor/ui/main_window.h"
#include "editor/ui/url_fetch.h"
#include "editor/ui/theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace {

// `vellumine --render-sheet OUT.png`: draws the drawing-core sheet headless.
int renderSheet(int argc, char** argv, const char* out)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString error;
    if (!vl::writeDrawingSheet(QString::fromLocal8Bit(out), &error)) {
        std::fprintf(stderr, "could not write %s: %s\n", out, qPrintable(error));
        return 1;
    }
    return 0;
}

// The command line's verbs, headless.
int commandLine(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error carries the one line that says what went wrong; the
    // toolkit's notes stay out of it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    QGuiApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const vl::CommandLineResult result = vl::runCommandLine(args);
    std::fputs(result.out.toLocal8Bit().constData(), stdout);
    std::fputs(result.err.toLocal8Bit().constData(), stderr);
    return result.status;
}

// Start-up measurements: the process ends the moment the window has painted
// its first frame, without tearing anything down (that is not start-up).
void exitAfterFirstPaint(QWidget& window)
{
    struct Watcher : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, [] {
                    std::fflush(nullptr);
                    _exit(0);
                });
            return false;
        }
    };
    window.installEventFilter(new Watcher);
}

// `--import ADDRESS`: the image at that http or https address opens as the
// document once the editor is up.
QString importAddress(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--import") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    return {};
}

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
    vl::applyDarkTheme(app);

    vl::MainWindow window(config);
    // The welcome screen shows first; the editor is built the moment after.
    vl::EditorController editor(window, /*editorAfterFirstPaint=*/true);
    if (qEnvironmentVariableIsSet("VL_QUIT_WHEN_SHOWN"))
        exitAfterFirstPaint(window);
    window.show();
    QNetworkAccessManager network;
    if (const QString address = importAddress(argc, argv); !address.isEmpty())
        QTimer::singleShot(200, &editor, [&editor, &network, address] {
            vl::importImageFromAddress(editor.state(), network, address);
        });
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    vl::tuneLargeBufferAllocator();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--render-sheet") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "usage: vellumine --render-sheet OUT.png\n");
                return 2;
            }
            return renderSheet(argc, argv, argv[i + 1]);
        }
    }
    try {
        if (argc > 1 && vl::isCommandLineVerb(QString::fromLocal8Bit(argv[1])))
            return commandLine(argc, argv);
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running Vellumine: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "error while running Vellumine\n");
    }
    return 1;
}
