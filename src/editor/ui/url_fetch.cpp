// The start-up import's transfer; see url_fetch.h.
#include "editor/ui/url_fetch.h"

#include "editor/core/editor_state.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace vl {

namespace {

QString megabytes(qint64 bytes)
{
    // The byte count is divided by 1 << 20 = 1048576 and shown with three significant digits:
    // 52428800 gives "50 MB" and 1572864 gives "1.5 MB".
    return QString::number(double(bytes) / (1 << 20), 'g', 3) + QStringLiteral(" MB");
}

// One transfer's bookkeeping: the body so far and why it was stopped.
struct Transfer {
    // The body is built up from each readyRead chunk.
    QByteArray body;
    // This holds the first reason stop() was given. It stays empty when the transfer ended without
    // a stop.
    QString stopped;
    // This guards against the finished handler running its reporting twice.
    bool done = false;
};

} // namespace

void fetchImageBytes(QNetworkAccessManager& network, const QString& address, const UrlImportLimits& limits,
                     std::function<void(const QUrl&, const QByteArray&, const QString&)> done)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // The callback runs synchronously here, with an empty body, before any request is made.
    if (!isImportableAddress(url)) {
        done(url, {}, QStringLiteral("only http and https addresses can be imported"));
        return;
    }
    QNetworkRequest request(url);
    // With this policy Qt waits for redirectAllowed before following each redirect, which lets the
    // redirected handler check every hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(limits.maxRedirects);
    request.setTransferTimeout(limits.timeoutMs);
    request.setRawHeader("Accept", "image/*");
    QNetworkReply* reply = network.get(request);
    // All the handlers share this one Transfer through the shared pointer, so it lives as long as
    // any connection that holds it.
    auto transfer = std::make_shared<Transfer>();

    auto stop = [reply, transfer](const QString& why) {
        // Only the first reason is kept, so a stop that follows an earlier abort doesn't replace
        // the real cause.
        if (transfer->stopped.isEmpty())
            transfer->stopped = why;
        reply->abort();
    };
    // The time-out covers the whole transfer, not only silences.
    auto* deadline = new QTimer(reply);
    // The timer is a child of the reply, so it is deleted with the reply and cannot fire after it.
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply,
                     [stop] { stop(QStringLiteral("the server did not answer in time")); });
    deadline->start(limits.timeoutMs);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, stop](const QUrl& next) {
        if (isImportableAddress(next))
            Q_EMIT reply->redirectAllowed();
        else
            stop(QStringLiteral("the address leads to one that is not http or https"));
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stop, max = limits.maxBytes] {
        bool ok = false;
        // ok is false when the server sent no length. In that case only the running count in
        // readyRead enforces the limit.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced > max)
            stop(QStringLiteral("the image is larger than %1").arg(megabytes(max)));
    });
    // A 1 MiB read buffer keeps Qt handing over data in bounded chunks, so the size check runs
    // between them.
    reply->setReadBufferSize(qint64(1) << 20);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, stop, max = limits.maxBytes] {
        transfer->body += reply->readAll();
        if (transfer->body.size() > max)
            stop(QStringLiteral("the image is larger than %1").arg(megabytes(max)));
    });
    // The failure is picked in priority order: a stop reason first, then a bare cancel, then an
    // unknown protocol, then HTTP status 400 or above (a 404 reads "the server answered 404"),
    // then any other error, then an empty body.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, url, done = std::move(done)] {
        reply->deleteLater();
        if (transfer->done)
            return;
        transfer->done = true;
        QString failure = transfer->stopped;
        if (failure.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
            failure = QStringLiteral("the server did not answer in time");
        // The first address was http or https, so an unknown protocol can
        // only come from a redirect, which Qt refuses itself before asking.
        if (failure.isEmpty() && reply->error() == QNetworkReply::ProtocolUnknownError)
            failure = QStringLiteral("the address leads to one that is not http or https");
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (failure.isEmpty() && status >= 400)
            failure = QStringLiteral("the server answered %1").arg(status);
        if (failure.isEmpty() && reply->error() != QNetworkReply::NoError)
            failure = reply->errorString();
        if (failure.isEmpty() && transfer->body.isEmpty())
            failure = QStringLiteral("the server sent nothing");
        // The URL reported is the reply's final one after redirects, falling back to the requested
        // one if that is invalid.
        const QUrl where = reply->url().isValid() ? reply->url() : url;
        if (failure.isEmpty())
            done(where, transfer->body, {});
        else
            done(where, {}, failure);
    });
}

void importImageFromAddress(EditorState& state, QNetworkAccessManager& network, const QString& address,
                            const UrlImportLimits& limits, std::function<void(bool)> finished)
{
    // The state is captured by reference, so it must outlive the transfer. A failure becomes a
    // toast and finished(false), and finished may be empty.
    fetchImageBytes(network, address, limits,
                    [&state, limits, finished = std::move(finished)](const QUrl& url, const QByteArray& body,
                                                                     const QString& failure) {
                        bool opened = false;
                        if (!failure.isEmpty())
                            state.toast(urlImportFailure(failure));
                        else
                            opened = openImportedImage(state, url, body, limits.decode);
                        if (finished)
                            finished(opened);
                    });
}

} // namespace vl
