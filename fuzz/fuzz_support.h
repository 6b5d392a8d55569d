// What the fuzz targets share: a headless Qt application that lives for the
// whole process (image plugins and fonts are found through it), silence
// for the warnings damaged inputs cause, and the abort that reports a
// broken promise as a crash.
#pragma once

#include <QGuiApplication>
#include <cstdlib>

namespace vlfuzz {

inline void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

inline void startHeadlessApp(char* name)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessage);
    static int argc = 1;
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace vlfuzz
