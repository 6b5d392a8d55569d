// Test entry point for the Widgets shell: a QApplication on the offscreen
// platform unless a display was asked for, and a data folder of its own so
// that settings, recent projects and auto-saves never reach the user's.
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataDir;
    if (qgetenv("VL_DATA_DIR").isEmpty()) {
        if (!dataDir.isValid()) {
            std::fprintf(stderr, "no temporary folder for VL_DATA_DIR\n");
            return 1;
        }
        qputenv("VL_DATA_DIR", QFile::encodeName(dataDir.path()));
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
