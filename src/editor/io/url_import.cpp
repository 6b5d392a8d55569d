// Address imports; see url_import.h.
#include "editor/io/url_import.h"

#include "editor/core/editor_state.h"
#include "editor/io/raster_import.h"

namespace vl {

bool isImportableAddress(const QUrl& url)
{
    // The scheme is compared in lower case, so "HTTPS" is accepted too. An address without a host,
    // such as "http:/x", is refused.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

QString urlImportFailure(const QString& reason)
{
    return QStringLiteral("Failed to load image \u2014 ") + reason;
}

bool openImportedImage(EditorState& state, const QUrl& url, const QByteArray& bytes, const DecodeLimits& limits)
{
    QString why;
    // The decoder fills `why` with its reason. That reason becomes the toast after "Failed to load
    // image — ".
    const QImage image = decodeDocumentImage(bytes, url.fileName(), limits, &why);
    if (image.isNull()) {
        state.toast(urlImportFailure(why));
        return false;
    }
    const QString file = url.fileName();
    const QString tabName = file.isEmpty() ? QStringLiteral("Imported Image") : nameWithoutExtension(file);
    openImageDocument(state, image, QStringLiteral("Imported Image"), tabName, QStringLiteral("Import Image"));
    state.toast(QStringLiteral("Image imported from URL"));
    return true;
}

} // namespace vl
