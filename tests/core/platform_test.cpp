// The address pattern of the open service, file-name hygiene and chooser filters.
#include "editor/core/platform.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase { const char* address; bool accepted; };

TEST(OpenAddress, FollowsThePattern)
{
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
    EXPECT_TRUE(images.contains(QStringLiteral("*.psd")));
    EXPECT_FALSE(images.contains(QStringLiteral("*.vlp")));
    EXPECT_EQ(vl::nameFiltersFor({QStringLiteral(".PSD")}), QStringList{QStringLiteral("*.psd")});
    EXPECT_EQ(vl::nameFiltersFor({QStringLiteral("image/png")}), QStringList{QStringLiteral("*.png")});
    EXPECT_EQ(vl::mediaTypeForName(QStringLiteral("shot.JPG")), QStringLiteral("image/jpeg"));
    EXPECT_TRUE(vl::mediaTypeForName(QStringLiteral("notes")).isEmpty());
}

} // namespace
