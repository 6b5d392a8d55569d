// See record_surface_lifting.h.
#include "editor/io/record_surface_lifting.h"

#include <QRandomGenerator>

#include <cstring>

namespace vl {

namespace {

// Set only by LiftedSurfaceScope. While it is null, liftedSurfaceUrl resolves nothing on this
// thread.
thread_local const LiftedSurfaces* t_lifted = nullptr;

bool isSurfaceKey(QByteArrayView key)
{
    // Keys are compared as raw text between the quotes, so a key written with escapes does not
    // match.
    return key == "data" || key == "mask" || key == "ndOriginal" || key == "smartOriginal";
}

// Index just past the closing quote of the string whose opening quote is at
// `open`, or size when it never closes; `escaped` tells whether a backslash
// occurred inside.
qsizetype stringEnd(const char* s, qsizetype size, qsizetype open, bool& escaped)
{
    escaped = false;
    qsizetype from = open + 1;
    for (;;) {
        // Finds the next quote, then looks for a backslash before it. With none, that quote closes
        // the string. Otherwise the backslash and its character are skipped and the search
        // repeats. For `"a\"b"` with open at 0: the quote at 3 follows the slash at 2, so the
        // search restarts at 4, finds the quote at 5 and returns 6.
        const void* quote = std::memchr(s + from, '"', size_t(size - from));
        const qsizetype q = quote ? static_cast<const char*>(quote) - s : size;
        const void* slash = std::memchr(s + from, '\\', size_t(q - from));
        if (!slash)
            return q < size ? q + 1 : size;
        escaped = true;
        from = static_cast<const char*>(slash) - s + 2; // the escaped character is skipped
        if (from >= size)
            return size;
    }
}

// One entry per open container. `key` holds the latest key read in an object, and `openedAs` the
// parent object's key at the moment this container opened; it stays empty for a container inside
// an array.
struct Level {
    bool object = false;
    QByteArrayView key;       // the latest key of an object
    QByteArrayView openedAs;  // the key this container is the value of
};

} // namespace

QByteArray rewriteSurfaceStrings(const QByteArray& json,
                                 const std::function<std::optional<QByteArray>(QByteArrayView)>& rewrite)
{
    const char* s = json.constData();
    const qsizetype size = json.size();
    QByteArray out;
    out.reserve(std::min<qsizetype>(size, 1 << 16));
    std::vector<Level> levels;
    bool expectKey = false;
    qsizetype plainFrom = 0; // start of the text not yet copied
    for (qsizetype i = 0; i < size;) {
        const char c = s[i];
        if (c == '"') {
            bool escaped = false;
            const qsizetype end = stringEnd(s, size, i, escaped);
            // The body excludes both quotes. For an unclosed string the length can come out short
            // or negative, and it is clamped at 0.
            const QByteArrayView body(s + i + 1, std::max<qsizetype>(0, end - i - 2));
            if (!levels.empty() && levels.back().object && expectKey) {
                levels.back().key = body;
            } else if (!escaped && end <= size && s[end - 1] == '"' && levels.size() == 3 && levels[0].object
                       && !levels[1].object && levels[1].openedAs == "layers" && levels[2].object
                       && isSurfaceKey(levels[2].key)) {
                if (std::optional<QByteArray> replacement = rewrite(body)) {
                    // The text since the last copy is flushed, the quoted replacement is appended,
                    // and plainFrom skips the original string, so declined strings are copied
                    // later unchanged.
                    out.append(s + plainFrom, i - plainFrom);
                    out += '"';
                    out += *replacement;
                    out += '"';
                    plainFrom = end;
                }
            }
            // Jumping past the whole string keeps braces, colons and commas inside it from being
            // read as structure.
            i = end;
            continue;
        }
        switch (c) {
        case '{':
        case '[': {
            Level level;
            level.object = c == '{';
            if (!levels.empty() && levels.back().object)
                level.openedAs = levels.back().key;
            levels.push_back(level);
            expectKey = level.object;
            break;
        }
        case '}':
        case ']':
            if (!levels.empty())
                levels.pop_back();
            // After a container closes, a key is expected again only after the next comma.
            expectKey = false;
            break;
        case ':':
            expectKey = false;
            break;
        case ',':
            expectKey = !levels.empty() && levels.back().object;
            break;
        default:
            break;
        }
        ++i;
    }
    // The text after the last replacement, or the whole input when nothing was replaced, is copied
    // unchanged.
    out.append(s + plainFrom, size - plainFrom);
    return out;
}

QByteArray liftSurfaceUrls(const QByteArray& json, LiftedSurfaces& lifted)
{
    lifted.urls.clear();
    // The token is random for each call, so a string in a record is unlikely to start with it by
    // chance.
    const quint64 nonce = QRandomGenerator::global()->generate64();
    lifted.token = "vl-lifted-" + QByteArray::number(nonce, 16) + ':';
    return rewriteSurfaceStrings(json, [&](QByteArrayView body) -> std::optional<QByteArray> {
        if (!body.startsWith("data:"))
            return std::nullopt;
        lifted.urls.push_back(body);
        return lifted.token + QByteArray::number(qsizetype(lifted.urls.size() - 1));
    });
}

LiftedSurfaceScope::LiftedSurfaceScope(const LiftedSurfaces* lifted)
    : m_previous(t_lifted)
{
    // The previous pointer is restored by the destructor, so scopes nest on one thread.
    t_lifted = lifted;
}

LiftedSurfaceScope::~LiftedSurfaceScope() { t_lifted = m_previous; }

const QByteArrayView* liftedSurfaceUrl(const QString& value)
{
    if (!t_lifted || !value.startsWith(QLatin1String(t_lifted->token)))
        return nullptr;
    bool ok = false;
    // After the token prefix, the rest must parse as a whole decimal number in range; "abc", "-1"
    // or an index past the end give null.
    const qsizetype index = QStringView(value).mid(t_lifted->token.size()).toLongLong(&ok);
    if (!ok || index < 0 || index >= qsizetype(t_lifted->urls.size()))
        return nullptr;
    return &t_lifted->urls[size_t(index)];
}

} // namespace vl
