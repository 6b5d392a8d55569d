// Helpers of the PSD tests: building small files byte by byte, running the
// independent readers and writers (ImageMagick, psd-tools) as processes, and
// comparing pixels.
#pragma once

#include "editor/io/psd_file.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtEndian>

namespace vltest {

// Big-endian bytes for hand-made files.
struct PsdBytes {
    QByteArray b;
    PsdBytes& u8(int v)
    {
        b.append(char(v));
        return *this;
    }
    PsdBytes& u16(int v)
    {
        char t[2];
        qToBigEndian(uint16_t(v), t);
        b.append(t, 2);
        return *this;
    }
    PsdBytes& u32(qint64 v)
    {
        char t[4];
        qToBigEndian(uint32_t(v), t);
        b.append(t, 4);
        return *this;
    }
    PsdBytes& raw(const QByteArray& v)
    {
        b.append(v);
        return *this;
    }
};

// A file with the given header fields, empty colour data and resources, the
// given layer section (its length added) and merged image data (after the
// compression field).
inline QByteArray handMadePsd(int w, int h, int channels, int depth, int mode, const QByteArray& layerSection,
                              int compression, const QByteArray& mergedData, int version = 1)
{
    PsdBytes f;
    f.raw("8BPS").u16(version).raw(QByteArray(6, '\0')).u16(channels).u32(h).u32(w).u16(depth).u16(mode);
    f.u32(0).u32(0);
    if (version == 2)
        f.u32(0);
    f.u32(layerSection.size()).raw(layerSection);
    f.u16(compression).raw(mergedData);
    return f.b;
}

inline QString findTool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The system's Python with psd-tools (not a user's virtual environment).
inline QString psdToolsPython()
{
    static const QString python = [] {
        for (const char* candidate : {"/usr/bin/python3", "python3"}) {
            const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(candidate));
            if (exe.isEmpty())
                continue;
            QProcess p;
            p.start(exe, {QStringLiteral("-c"), QStringLiteral("import psd_tools, numpy")});
            if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return exe;
        }
        return QString();
    }();
    return python;
}

// Standard output of a process, or nothing with the reason in `error`.
inline QByteArray runProcess(const QString& program, const QStringList& args, QString* error = nullptr,
                             const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty()) {
        p.write(input);
        p.closeWriteChannel();
    }
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return p.readAllStandardOutput();
}

// A straight-alpha RGBA8 image of w x h from raw bytes, as a premultiplied
// surface; null when the size does not match.
inline QImage fromRgbaBytes(const QByteArray& bytes, int w, int h)
{
    if (bytes.size() != qsizetype(w) * h * 4)
        return {};
    QImage img(reinterpret_cast<const uchar*>(bytes.constData()), w, h, w * 4, QImage::Format_RGBA8888);
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// ImageMagick's decoding of frame `index` of a PSD (0: the merged image,
// then the layers bottom first) as a premultiplied surface of w x h.
inline QImage magickFrame(const QString& path, int index, int w, int h)
{
    const QString convert = findTool("convert");
    if (convert.isEmpty())
        return {};
    const QByteArray out = runProcess(convert, {QStringLiteral("%1[%2]").arg(path).arg(index), QStringLiteral("-colorspace"),
                                                QStringLiteral("sRGB"), QStringLiteral("-depth"), QStringLiteral("8"),
                                                QStringLiteral("rgba:-")});
    return fromRgbaBytes(out, w, h);
}

} // namespace vltest
