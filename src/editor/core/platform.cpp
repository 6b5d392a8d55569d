/*
 * Helpers behind the Platform interface: a pattern check for external addresses, a reduction of a
 * suggested file name to a bare base name, and one extension-to-media-type table. The table is
 * built once on first use and shared by mediaTypeForName and nameFiltersFor, so a type added there
 * is both recognised in file names and offered by choosers.
 */
#include "editor/core/platform.h"

#include <QFileInfo>
#include <QImageReader>
#include <QHash>
#include <QRegularExpression>

namespace vl {

bool isOpenableAddress(const QString& address)
{
    static const QRegularExpression pattern(
        QStringLiteral("^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(address).hasMatch();
}

QString safeBaseName(const QString& suggestedName)
{
    QString name = suggestedName;
    // Both separator styles reduce to the last segment. For example, "C:\dir\pic.png" becomes
    // "pic.png".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    QString clean;
    for (QChar c : name) {
        // Control characters and the listed reserved characters are dropped, not replaced.
        if (c.unicode() < 0x20 || c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('?')
            || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('|'))
            continue;
        clean.append(c);
    }
    clean = clean.trimmed();
    // Leading dots are stripped, so "..hidden" becomes "hidden". A name of only dots ends up empty
    // and then "untitled".
    while (clean.startsWith(QLatin1Char('.')))
        clean.remove(0, 1);
    if (clean.isEmpty())
        return QStringLiteral("untitled");
    return clean;
}

namespace {
const QHash<QString, QString>& extensionTypes()
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("psd"), QStringLiteral("image/vnd.adobe.photoshop")},
        {QStringLiteral("vlp"), QStringLiteral("application/json")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("cube"), QStringLiteral("text/plain")},
        {QStringLiteral("3dl"), QStringLiteral("text/plain")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("css"), QStringLiteral("text/css")},
    };
    return types;
}
} // namespace

QString mediaTypeForName(const QString& fileName)
{
    // The suffix after the last dot is lowercased, so "photo.JPG" gives "image/jpeg". An unknown
    // suffix returns an empty string.
    return extensionTypes().value(QFileInfo(fileName).suffix().toLower());
}

namespace {

// Image types a chooser offers for "image/*": those the image decoder reads.
// Vector files wait for their own importer.
bool opensAsImage(const QString& extension)
{
    if (extension == QLatin1String("svg"))
        return false;
    // The decoder's format list is read once, on the first call.
    static const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    return readable.contains(extension.toLatin1());
}

} // namespace

QStringList nameFiltersFor(const QStringList& filters)
{
    QStringList out;
    for (const QString& f : filters) {
        // An extension filter passes through lowercased with a star, so ".PSD" becomes "*.psd".
        if (f.startsWith(QLatin1Char('.'))) {
            out << QLatin1Char('*') + f.toLower();
        } else if (f.endsWith(QLatin1String("/*"))) {
            const QString major = f.left(f.size() - 1);
            for (auto it = extensionTypes().cbegin(); it != extensionTypes().cend(); ++it)
                if (it.value().startsWith(major) && (major != QLatin1String("image/") || opensAsImage(it.key())))
                    out << QStringLiteral("*.") + it.key();
        } else {
            // A full media type matches exactly, so "application/json" yields "*.vlp" and
            // "*.json".
            for (auto it = extensionTypes().cbegin(); it != extensionTypes().cend(); ++it)
                if (it.value() == f)
                    out << QStringLiteral("*.") + it.key();
        }
    }
    // Several filters can yield the same pattern, and the hash iterates in no set order, so
    // duplicates are removed and the result is sorted.
    out.removeDuplicates();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace vl
