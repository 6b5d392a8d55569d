// Opening the image an address names, at start-up: which addresses are
// accepted (http and https only), and what the fetched bytes become (the
// document, in the decoding limits). The fetching itself is the shell's
// (ui/url_fetch.h).
#pragma once

#include "editor/io/image_decoder.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace vl {

struct EditorState;

// How much an address import may take.
struct UrlImportLimits {
    int timeoutMs = 30000;             // the whole transfer, redirects included
    qint64 maxBytes = qint64(256) << 20; // the response body
    int maxRedirects = 5;
    DecodeLimits decode;
};

// True for an absolute http or https address with a host.
bool isImportableAddress(const QUrl& url);

// The message when an import by address failed: "Failed to load image — "
// and the reason.
QString urlImportFailure(const QString& reason);

// The image in `bytes` (fetched from `url`) becomes the document: one layer
// "Imported Image", a tab named after the address's file name, the history
// "Import Image", the toast "Image imported from URL". Bytes that do not
// decode change nothing and say why. Returns whether it opened.
bool openImportedImage(EditorState& state, const QUrl& url, const QByteArray& bytes,
                       const DecodeLimits& limits = {});

} // namespace vl
