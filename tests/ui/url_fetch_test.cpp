// The start-up import by address against a server on loopback: an image
// opens as the document; other schemes, slow servers, oversized bodies,
// error answers, undecodable bodies and redirects to other schemes are
// refused with a message and change nothing.
#include "editor/core/editor_state.h"
#include "editor/io/project_layer_codec.h"
#include "editor/ui/url_fetch.h"
#include "support/fake_platform.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace {

// Answers GET requests by path from a table of raw responses; a path
// without an entry gets no answer at all.
class LoopbackServer : public QTcpServer {
public:
    std::map<QByteArray, QByteArray> responses;
    // Counts every chunk read from a client; the refusal test compares it before and after each
    // import.
    int requests = 0;

    LoopbackServer()
    {
        // No port is given, so the server listens on a free one that url() reads back.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // The first chunk that arrives is taken as the whole request head.
                    const QByteArray head = s->readAll();
                    ++requests;
                    // The path is the second space-separated token of the request line, so "GET
                    // /big HTTP/1.1" gives "/big".
                    const QByteArray path = head.split(' ').value(1);
                    const auto it = responses.find(path);
                    if (it == responses.end())
                        return; // stays silent
                    s->write(it->second);
                    // Closing after the write also marks the end of a body sent without a length.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(path));
    }
};

QByteArray ok(const QByteArray& body, bool announceLength = true)
{
    QByteArray r = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n";
    // Without Content-Length the body ends when the connection closes, which the unannounced-size
    // case depends on.
    if (announceLength)
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

QByteArray pngBytes(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(20, 120, 220));
    return vl::encodePng(img);
}

struct Importer {
    vl::EditorState state;
    vltest::FakePlatform platform;
    QNetworkAccessManager network;
    // Empty until the import reports back; the wait below polls it.
    std::optional<bool> outcome;

    Importer() { state.platform = &platform; }
    bool import(const QString& address, const vl::UrlImportLimits& limits = {})
    {
        vl::importImageFromAddress(state, network, address, limits, [this](bool opened) { outcome = opened; });
        EXPECT_TRUE(QTest::qWaitFor([this] { return outcome.has_value(); }, 10000));
        // A wait that times out leaves outcome empty, which counts as a failed import.
        return outcome.value_or(false);
    }
};

} // namespace

TEST(UrlFetch, AnImageAtAnAddressBecomesTheDocument)
{
    LoopbackServer server;
    server.responses["/photos/beach.png"] = ok(pngBytes(64, 48));
    // The relative Location resolves against the same server, so both paths end at the same PNG.
    server.responses["/moved"] = "HTTP/1.1 302 Found\r\nLocation: /photos/beach.png\r\nContent-Length: 0\r\n\r\n";
    for (const char* path : {"/photos/beach.png", "/moved"}) {
        SCOPED_TRACE(path);
        Importer run;
        ASSERT_TRUE(run.import(server.url(path)));
        EXPECT_EQ(run.state.docW, 64);
        EXPECT_EQ(run.state.docH, 48);
        ASSERT_EQ(run.state.layers.size(), 1u);
        EXPECT_EQ(run.state.layers[0].name, QStringLiteral("Imported Image"));
        EXPECT_EQ(run.state.screen, vl::Screen::Editor);
        ASSERT_EQ(run.state.history.size(), 1u);
        EXPECT_EQ(run.state.history[0].label, QStringLiteral("Import Image"));
        EXPECT_EQ(run.platform.toasts.last(), QStringLiteral("Image imported from URL"));
        // The project takes the file's base name from the address path.
        EXPECT_EQ(run.state.projects.front().name, QStringLiteral("beach"));
    }
}

TEST(UrlFetch, RefusalsSayWhyAndChangeNothing)
{
    LoopbackServer server;
    // Both bodies are 5000 bytes against a 1000-byte limit: one announces its size up front, the
    // other only reveals it while streaming.
    server.responses["/big"] = ok(QByteArray(5000, 'x'));
    server.responses["/big-unannounced"] = ok(QByteArray(5000, 'x'), false);
    server.responses["/missing"] = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    server.responses["/text"] = ok("this is not a picture");
    server.responses["/to-file"] = "HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: 0\r\n\r\n";
    server.responses["/to-ftp"] = "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x.png\r\nContent-Length: 0\r\n\r\n";

    vl::UrlImportLimits limits;
    // 400 ms lets the silent path time out well inside Importer's 10-second wait.
    limits.timeoutMs = 400;
    limits.maxBytes = 1000;
    const struct {
        QString address;
        const char* reason;
    } cases[] = {
        {QStringLiteral("file:///etc/hostname"), "only http and https addresses can be imported"},
        {QStringLiteral("ftp://127.0.0.1/a.png"), "only http and https addresses can be imported"},
        {QStringLiteral("javascript:alert(1)"), "only http and https addresses can be imported"},
        {QStringLiteral("not an address"), "only http and https addresses can be imported"},
        {server.url("/silent"), "the server did not answer in time"},
        {server.url("/big"), "the image is larger than"},
        {server.url("/big-unannounced"), "the image is larger than"},
        {server.url("/missing"), "the server answered 404"},
        {server.url("/text"), "unsupported image format"},
        {server.url("/to-file"), "the address leads to one that is not http or https"},
        {server.url("/to-ftp"), "the address leads to one that is not http or https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        Importer run;
        const int before = server.requests;
        EXPECT_FALSE(run.import(c.address, limits));
        ASSERT_FALSE(run.platform.toasts.isEmpty());
        // Each reason is only the start of the toast after the dash prefix, so longer messages
        // such as the size limit still match.
        const QString expected = QStringLiteral("Failed to load image \u2014 ") + QString::fromUtf8(c.reason);
        EXPECT_TRUE(run.platform.toasts.last().startsWith(expected)) << run.platform.toasts.last().toStdString();
        EXPECT_TRUE(run.state.layers.empty());
        EXPECT_EQ(run.state.screen, vl::Screen::Welcome);
        // Addresses not starting with http, including "not an address", must be refused before the
        // server sees any request.
        if (!c.address.startsWith(QLatin1String("http")))
            EXPECT_EQ(server.requests, before); // refused before any request
    }
}
