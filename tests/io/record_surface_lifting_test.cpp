// Lifting the layer surfaces' data URLs out of a project record: only the
// values of surface keys of layer objects go, every other string (nested
// image data, escaped text, keys) stays, and putting the lifted strings back
// gives the record the parser would have read.
#include "editor/io/record_surface_lifting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace vl;

namespace {

// The parsed value with every stand-in replaced by the string it stands for.
QJsonValue restored(const QJsonValue& v)
{
    // Rebuilds a parsed value with each string that liftedSurfaceUrl recognises swapped for the
    // URL bytes it maps to; that lookup answers only inside a LiftedSurfaceScope.
    if (v.isString()) {
        if (const QByteArrayView* url = liftedSurfaceUrl(v.toString()))
            return QString::fromLatin1(url->data(), url->size());
        return v;
    }
    if (v.isArray()) {
        QJsonArray a;
        for (const QJsonValue& item : v.toArray())
            a.append(restored(item));
        return a;
    }
    if (v.isObject()) {
        QJsonObject o;
        const QJsonObject in = v.toObject();
        for (auto it = in.begin(); it != in.end(); ++it)
            o.insert(it.key(), restored(it.value()));
        return o;
    }
    return v;
}

} // namespace

TEST(RecordSurfaceLifting, OnlyLayerSurfacesLeaveAndTheRecordReadsTheSame)
{
    // lifted is the number of URLs each record should give up; strings outside a layer's surface
    // keys must stay in the structure.
    const struct {
        const char* what;
        const char* json;
        int lifted;
    } cases[] = {
        {"pixels and mask",
         R"({"version":3,"layers":[{"name":"A","data":"data:image/png;base64,AAAA","mask":"data:image/png;base64,BBBB"}],"activeIdx":0})",
         2},
        {"nested image data stays",
         R"({"layers":[{"data":"data:image/png;base64,CC","textData":{"mask":{"imageData":"data:image/png;base64,DD"},"data":"data:x"}}]})",
         1},
        {"escaped strings and quotes in names",
         R"({"layers":[{"name":"say \"data\": hi","data":"data:image\/png;base64,EE","smartOriginal":"data:image/png;base64,FF"}]})",
         1},
        {"a key named layers deeper down",
         R"({"meta":{"layers":[{"data":"data:image/png;base64,GG"}]},"layers":[{"ndOriginal":"data:image/png;base64,HH","data":null}]})",
         1},
        {"blanks between the tokens", "{ \"layers\" : [ { \"data\" : \"data:image/png;base64,II\" } ] }", 1},
        {"not JSON", "{\"layers\":[{\"data\":\"data:image/png;base64,JJ", 0},
    };
    for (const auto& c : cases) {
        const QByteArray json(c.json);
        LiftedSurfaces lifted;
        const QByteArray structure = liftSurfaceUrls(json, lifted);
        EXPECT_EQ(int(lifted.urls.size()), c.lifted) << c.what;
        const QJsonDocument original = QJsonDocument::fromJson(json);
        const QJsonDocument parsed = QJsonDocument::fromJson(structure);
        // Input that does not parse must give a structure that does not parse either.
        if (original.isNull()) {
            EXPECT_TRUE(parsed.isNull()) << c.what;
            continue;
        }
        const LiftedSurfaceScope scope(&lifted);
        EXPECT_EQ(restored(parsed.object()), QJsonValue(original.object())) << c.what;
        EXPECT_LT(structure.size(), json.size() + 64 * c.lifted) << c.what;
    }
}

TEST(RecordSurfaceLifting, StandInsResolveOnlyInTheirScope)
{
    const QByteArray json(R"({"layers":[{"data":"data:image/png;base64,QQ"}]})"); // the views point into it
    LiftedSurfaces lifted;
    liftSurfaceUrls(json, lifted);
    ASSERT_EQ(lifted.urls.size(), 1u);
    const QString standIn = QString::fromLatin1(lifted.token) + QLatin1Char('0');
    EXPECT_EQ(liftedSurfaceUrl(standIn), nullptr);
    {
        const LiftedSurfaceScope scope(&lifted);
        ASSERT_NE(liftedSurfaceUrl(standIn), nullptr);
        EXPECT_EQ(*liftedSurfaceUrl(standIn), QByteArrayView("data:image/png;base64,QQ"));
        // Index 1 does not exist, and a string not built from this run's token is not recognised.
        EXPECT_EQ(liftedSurfaceUrl(QString::fromLatin1(lifted.token) + QLatin1Char('1')), nullptr);
        EXPECT_EQ(liftedSurfaceUrl(QStringLiteral("vl-lifted-0:0")), nullptr);
    }
    EXPECT_EQ(liftedSurfaceUrl(standIn), nullptr);
}
