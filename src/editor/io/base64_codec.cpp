// See base64_codec.h.
#include "editor/io/base64_codec.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vl {

namespace {

// The index of each character is its six-bit value: 'A' is 0 and '/' is 63.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six-bit values of the alphabet's characters; 0xff for every other byte.
constexpr std::array<uint8_t, 256> kValues = [] {
    // Every byte starts at 0xff, so anything outside the alphabet, '=' included, has its top two
    // bits set. That is what the decoder's 0xc0 tests catch.
    std::array<uint8_t, 256> v{};
    v.fill(0xff);
    for (int i = 0; i < 64; ++i)
        v[uint8_t(kAlphabet[i])] = uint8_t(i);
    return v;
}();

// Two characters for each 12-bit value, so a group of three bytes is two
// lookups.
const std::array<uint16_t, 4096>& pairTable()
{
    static const std::array<uint16_t, 4096> table = [] {
        std::array<uint16_t, 4096> t{};
        for (int i = 0; i < 4096; ++i) {
            // The top six bits of the 12-bit index pick the first character and the low six the
            // second. `memcpy` stores them in memory order, so copying the `uint16_t` back out
            // writes the characters in that same order on any byte order.
            const char pair[2] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
            std::memcpy(&t[size_t(i)], pair, 2);
        }
        return t;
    }();
    return table;
}

} // namespace

QByteArray base64WithPrefix(QByteArrayView prefix, QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    // Each started group of three bytes becomes four characters. For n = 4 that is (4+2)/3*4 = 8.
    const qsizetype encoded = (n + 2) / 3 * 4;
    QByteArray out(prefix.size() + encoded, Qt::Uninitialized);
    // When the array did not get the requested size, the result is an empty array instead of a
    // partial one.
    if (out.size() != prefix.size() + encoded)
        return {};
    char* o = out.data();
    std::memcpy(o, prefix.data(), size_t(prefix.size()));
    o += prefix.size();
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto& pairs = pairTable();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3, o += 4) {
        // The 24 bits of three bytes are used as two 12-bit halves, `v >> 12` and `v & 0xfff`.
        // Each half gives two characters from the pair table.
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        std::memcpy(o, &pairs[v >> 12], 2);
        std::memcpy(o + 2, &pairs[v & 0xfff], 2);
    }
    // One leftover byte gives two characters and "==". Two leftover bytes give three characters
    // and "=". For example, the single byte 0x4d gives v = 0x4d0000, so index 19 ('T') and index
    // 16 ('Q') are followed by "==".
    if (const qsizetype rest = n - i) {
        const uint32_t v = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0u);
        o[0] = kAlphabet[v >> 18];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        o[3] = '=';
    }
    return out;
}

std::optional<QByteArray> fromBase64Strict(QByteArrayView text)
{
    const qsizetype n = text.size();
    if (n % 4 != 0) {
        // Unpadded text: the general reader decides.
        auto r = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
        return r ? std::optional<QByteArray>(std::move(*r)) : std::nullopt;
    }
    if (n == 0)
        return QByteArray();
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    // Only the final two characters are checked for '='. Because the length is a multiple of four
    // and non-zero here, `in[n - 2]` is always inside the text.
    const int padding = in[n - 1] == '=' ? (in[n - 2] == '=' ? 2 : 1) : 0;
    // For example, "TQ==" gives 4/4*3 - 2 = 1 byte.
    const qsizetype outBytes = n / 4 * 3 - padding;
    QByteArray out(outBytes, Qt::Uninitialized);
    if (out.size() != outBytes)
        return std::nullopt;
    auto* o = reinterpret_cast<uint8_t*>(out.data());
    // Whole groups, the last one excluded when it carries padding; any
    // character outside the alphabet sets a high bit in `bad`.
    const qsizetype whole = padding ? n - 4 : n;
    uint32_t bad = 0;
    // The bytes are written before validity is known. When `bad` ends up set, the whole output is
    // discarded by the nullopt below.
    for (qsizetype i = 0; i < whole; i += 4, o += 3) {
        const uint32_t a = kValues[in[i]], b = kValues[in[i + 1]], c = kValues[in[i + 2]], d = kValues[in[i + 3]];
        bad |= a | b | c | d;
        const uint32_t v = a << 18 | b << 12 | c << 6 | d;
        o[0] = uint8_t(v >> 16);
        o[1] = uint8_t(v >> 8);
        o[2] = uint8_t(v);
    }
    // Valid six-bit values never exceed 63. So any 0xc0 bit in `bad` means some character of the
    // unpadded groups, including an '=' there, was not in the alphabet.
    if (bad & 0xc0u)
        return std::nullopt;
    if (padding) {
        const uint8_t* g = in + whole;
        // With "==" the third character is '=' and is not looked up. With a single "=" it must be
        // a real character, and it supplies the second output byte.
        const uint32_t a = kValues[g[0]], b = kValues[g[1]], c = padding == 1 ? kValues[g[2]] : 0u;
        if ((a | b | c) & 0xc0u)
            return std::nullopt;
        const uint32_t v = a << 18 | b << 12 | c << 6;
        o[0] = uint8_t(v >> 16);
        if (padding == 1)
            o[1] = uint8_t(v >> 8);
    }
    return out;
}

} // namespace vl
