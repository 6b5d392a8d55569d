// The address pattern of the open service, file-name hygiene and chooser filters.
#include "editor/core/platform.h"
#include "editor/io/image_decoder.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace {

// One address and whether the check should accept it.
struct AddressCase { const char* address; bool accepted; };

TEST(OpenAddress, FollowsThePattern)
{
    // Only http, https, mailto and tel pass, and only in lower case with no leading space.
    const AddressCase cases[] = {
        {"https://example.org/download", true},
        {"http://a.b", true},
        {"mailto:someone@example.org", true},
        {"tel:5551234", true},
        {"https://", false},          // nothing after the scheme
        {"https://x", false},         // the pattern wants one more character
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/x", false},
        {"HTTPS://example.org", false}, // the pattern is case-sensitive
        {" https://example.org", false},
        {"https://-bad.example", false},
        {"", false},
        {"mailto:", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vl::isOpenableAddress(QString::fromUtf8(c.address)), c.accepted) << c.address;
}

TEST(SafeBaseName, KeepsOnlyTheBaseName)
{
    // Directories are stripped for both slash kinds, along with leading dots and characters such
    // as <>|?. A name left empty, or "..", becomes "untitled".
    const std::pair<const char*, const char*> cases[] = {
        {"photo.png", "photo.png"},
        {"../../etc/passwd", "passwd"},
        {"/tmp/x/y.jpg", "y.jpg"},
        {"C:\\Users\\me\\pic.webp", "pic.webp"},
        {"..", "untitled"},
        {"", "untitled"},
        {".hidden.png", "hidden.png"},
        {"a<b>c|d?.png", "abcd.png"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(vl::safeBaseName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(ChooserFilters, MapMediaTypesAndExtensions)
{
    const QStringList images = vl::nameFiltersFor({QStringLiteral("image/*")});
    EXPECT_TRUE(images.contains(QStringLiteral("*.png")));
    EXPECT_TRUE(images.contains(QStringLiteral("*.jpeg")));
    EXPECT_FALSE(images.contains(QStringLiteral("*.vlp")));
    // Only what opens is offered: no layered or vector files yet.
    EXPECT_FALSE(images.contains(QStringLiteral("*.psd")));
    EXPECT_FALSE(images.contains(QStringLiteral("*.svg")));
    // Every offered type that Qt can also write decodes for real.
    QImage sample(6, 4, QImage::Format_RGB32);
    sample.fill(QColor(20, 120, 220));
    // Each pattern's extension after "*." names a Qt writer format. Formats Qt cannot write are
    // skipped, and the rest are decoded under a file name with that extension.
    for (const QString& pattern : images) {
        const QByteArray ext = pattern.mid(2).toLatin1();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, ext);
        if (!writer.canWrite() || !writer.write(sample))
            continue;
        const vl::DecodedImage decoded = vl::decodeImage(bytes, QStringLiteral("a.") + QString::fromLatin1(ext));
        EXPECT_TRUE(decoded.ok()) << ext.constData() << ": " << decoded.error.toStdString();
    }
    // A dotted, upper-case extension maps to the lower-case glob.
    EXPECT_EQ(vl::nameFiltersFor({QStringLiteral(".PSD")}), QStringList{QStringLiteral("*.psd")});
    EXPECT_EQ(vl::nameFiltersFor({QStringLiteral("image/png")}), QStringList{QStringLiteral("*.png")});
    // The media type follows the extension regardless of case; a name with no extension gives an
    // empty type.
    EXPECT_EQ(vl::mediaTypeForName(QStringLiteral("shot.JPG")), QStringLiteral("image/jpeg"));
    EXPECT_TRUE(vl::mediaTypeForName(QStringLiteral("notes")).isEmpty());
}

} // namespace
