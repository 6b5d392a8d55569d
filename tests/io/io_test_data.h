// Shared by the io tests: fixture files under tests/data (VL_TEST_DATA when
// CTest runs them, else found next to this header), and an editor showing
// one document with a recording platform.
#pragma once

#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "support/fake_platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace vltest {

inline QString testDataDir()
{
    const QString env = qEnvironmentVariable("VL_TEST_DATA");
    if (!env.isEmpty())
        return env;
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../data"));
}

// The bytes of `relative` (e.g. "tiff/rgb8_lzw.tif"); empty when missing.
inline QByteArray readTestData(const QString& relative)
{
    QFile f(testDataDir() + u'/' + relative);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// An editor on its document screen with a w x h document (one white
// "Background" layer) whose platform records toasts and saved files.
struct TestEditor {
    vl::EditorState s;
    FakePlatform platform;
    explicit TestEditor(int w = 1200, int h = 800)
    {
        s.platform = &platform;
        s.docW = w;
        s.docH = h;
        vl::launchEditor(s);
    }
};

} // namespace vltest
