// The record's base64 against Qt's codec: the same text out, the same bytes
// (or the same refusal) back.
#include "editor/io/base64_codec.h"

#include <gtest/gtest.h>

#include <random>

using namespace vl;

TEST(Base64Codec, MatchesQtForEveryTailLength)
{
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 64, 1000, 1001, 1002, 65537}) {
        QByteArray bytes(n, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(rng());
        const QByteArray text = base64WithPrefix("data:x;base64,", bytes);
        ASSERT_EQ(text, "data:x;base64," + bytes.toBase64()) << n;
        const auto back = fromBase64Strict(QByteArrayView(text).sliced(14));
        ASSERT_TRUE(back.has_value()) << n;
        EXPECT_EQ(*back, bytes) << n;
    }
}

TEST(Base64Codec, RefusesWhatQtRefusesAndReadsWhatItReads)
{
    const char* cases[] = {
        "QUJD",      // whole groups
        "QUI=",      // one padding character
        "QQ==",      // two
        "QUJDRA",    // unpadded: left to Qt
        "QU=D",      // padding inside a group
        "QUJD====",  // a group of padding
        "Q===",      // three padding characters
        "QU JD",     // a space
        "QUJ\nD",    // a line break
        "QU*D",      // outside the alphabet
        "QUJD\xc3\xa9x", // a byte with its high bit set
        "=QUJ",      // padding first
    };
    for (const char* text : cases) {
        const QByteArray input(text);
        const auto ours = fromBase64Strict(input);
        const auto qt = QByteArray::fromBase64Encoding(input, QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_EQ(ours.has_value(), bool(qt)) << text;
        if (ours)
            EXPECT_EQ(*ours, *qt) << text;
    }
}
