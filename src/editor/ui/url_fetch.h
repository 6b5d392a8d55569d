// Fetching the image of an address for the start-up import (`vellumine
// --import ADDRESS`): http and https only, also after redirects; the whole
// transfer within a time-out; the body within a byte cap, checked against
// the announced length and again as it streams in. The bytes then go to
// openImportedImage with the decoding limits.
#pragma once

#include "editor/io/url_import.h"

#include <QString>
#include <functional>

class QNetworkAccessManager;

namespace vl {

struct EditorState;

// Fetches `address`; `done` runs once, on this thread, with the body, or
// with a reason (and no body) when the address was refused or the transfer
// failed.
void fetchImageBytes(QNetworkAccessManager& network, const QString& address, const UrlImportLimits& limits,
                     std::function<void(const QUrl& url, const QByteArray& body, const QString& failure)> done);

// The whole start-up import: fetch, then open the image as the document or
// say why not ("Failed to load image — <reason>"). `finished` runs with
// the outcome.
void importImageFromAddress(EditorState& state, QNetworkAccessManager& network, const QString& address,
                            const UrlImportLimits& limits = {}, std::function<void(bool)> finished = {});

} // namespace vl
