// The command registry: typed parameters read from text, refusals, and
// every enabled command that runs headless running on a small document.
#include "editor/core/command_registry.h"
#include "editor/core/document_lifecycle.h"
#include "editor/core/editor_state.h"
#include "editor/core/layer_ops.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

namespace {

using vl::CommandRegistry;

// parseArgs reads "name=value" strings against a command's declared parameters. Each case checks
// acceptance and, on refusal, a part of the error text.
TEST(CommandRegistry, ParametersAreReadCheckedAndDefaulted)
{
    const vl::Command* opacity = CommandRegistry::instance().find(QStringLiteral("setLayerOpacity"));
    const vl::Command* blend = CommandRegistry::instance().find(QStringLiteral("setLayerBlend"));
    const vl::Command* close = CommandRegistry::instance().find(QStringLiteral("closeTab"));
    // find gives null for an unknown id; asserting here stops the cases before any dereference.
    ASSERT_TRUE(opacity && blend && close);
    // The cases show the following rules. Spaces around name and value are trimmed. The range
    // 0..100 includes both ends. A decimal or non-numeric value is refused for an integer
    // parameter. A required parameter may not be missing. Unknown names and text without '=' are
    // refused. A choice must match a listed value. closeTab needs no arguments.
    const struct {
        const vl::Command* command;
        QStringList given;
        bool ok;
        const char* errorPart;
    } cases[] = {
        {opacity, {"percent=40"}, true, ""},
        {opacity, {" percent = 0"}, true, ""},
        {opacity, {"percent=101"}, false, "outside 0..100"},
        {opacity, {"percent=4.5"}, false, "not a whole number"},
        {opacity, {"percent=abc"}, false, "not a number"},
        {opacity, {}, false, "needs percent"},
        {opacity, {"amount=3"}, false, "no parameter \"amount\""},
        {opacity, {"percent"}, false, "not name=value"},
        {blend, {"mode=multiply"}, true, ""},
        {blend, {"mode=plus"}, false, "not one of"},
        {close, {}, true, ""},
    };
    for (const auto& c : cases) {
        // Labels every failure with the command id and its arguments.
        SCOPED_TRACE((c.command->id + u' ' + c.given.join(u' ')).toStdString());
        QString error;
        const auto args = CommandRegistry::parseArgs(*c.command, c.given, &error);
        EXPECT_EQ(args.has_value(), c.ok);
        if (!c.ok)
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
    }
    // A null error pointer is accepted. An omitted optional parameter takes its default, -1 for
    // closeTab's index.
    const auto defaulted = CommandRegistry::parseArgs(*close, {}, nullptr);
    ASSERT_TRUE(defaulted);
    EXPECT_EQ(defaulted->at(QStringLiteral("index")).toInt(), -1);
    const auto typed = CommandRegistry::parseArgs(*opacity, {QStringLiteral("percent=40")}, nullptr);
    // The value is stored converted to an int, not kept as the given text.
    EXPECT_EQ(typed->at(QStringLiteral("percent")).typeId(), QMetaType::Int);
}

TEST(CommandRegistry, UnknownAndDisabledCommandsAreRefused)
{
    vl::EditorState s;
    vltest::FakePlatform platform;
    s.platform = &platform;
    QString error;
    // An unknown id is refused with a message rather than ignored.
    EXPECT_FALSE(CommandRegistry::instance().run(s, QStringLiteral("noSuchThing"), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("unknown command")));
    // No document yet: layer commands cannot run; undo neither.
    EXPECT_FALSE(CommandRegistry::instance().run(s, QStringLiteral("addLayer"), {}, &error));
    // After launch there is a document, but undo and mergeDown stay disabled until addLayer has
    // run through the registry.
    vl::launchEditor(s);
    EXPECT_FALSE(CommandRegistry::instance().isEnabled(s, QStringLiteral("undo")));
    EXPECT_FALSE(CommandRegistry::instance().isEnabled(s, QStringLiteral("mergeDown")));
    EXPECT_TRUE(CommandRegistry::instance().run(s, QStringLiteral("addLayer"), {}, &error)) << error.toStdString();
    EXPECT_TRUE(CommandRegistry::instance().isEnabled(s, QStringLiteral("undo")));
    EXPECT_TRUE(CommandRegistry::instance().isEnabled(s, QStringLiteral("mergeDown")));
}

// Every command that runs without a window, on a small document with two
// layers, with its default or smallest parameters: none may fail or crash.
TEST(CommandRegistry, EveryHeadlessCommandRunsOnASmallDocument)
{
    // Counts commands actually run; the final check that more than 20 ran catches a loop that
    // skips everything.
    int ran = 0;
    for (const vl::Command& c : CommandRegistry::instance().commands()) {
        // Commands needing a window, or with no run function, are left out.
        if (!c.headless || !c.run)
            continue;
        SCOPED_TRACE(c.id.toStdString());
        // A fresh state and platform per command, so one command's effects cannot spoil the next;
        // addLayer makes the two layers.
        vl::EditorState s;
        vltest::FakePlatform platform;
        s.platform = &platform;
        s.docW = 40;
        s.docH = 30;
        vl::launchEditor(s);
        vl::addLayer(s);
        vl::CommandArgs args;
        // Parameters with a default are left unset so the default applies. Others get their
        // smallest value: min for numbers, the first choice, or a colour for text.
        for (const vl::CommandParam& p : c.params) {
            if (p.defaultValue.isValid())
                continue;
            switch (p.type) {
            case vl::CommandParam::Type::Int:
            case vl::CommandParam::Type::Real: args[p.name] = p.min; break;
            case vl::CommandParam::Type::Choice: args[p.name] = p.choices.value(0); break;
            case vl::CommandParam::Type::Text: args[p.name] = QStringLiteral("#336699"); break;
            }
        }
        // A command disabled on this document is skipped, not counted as a failure.
        if (!CommandRegistry::instance().isEnabled(s, c.id))
            continue;
        QString error;
        EXPECT_TRUE(CommandRegistry::instance().run(s, c.id, args, &error)) << error.toStdString();
        // No command may leave the document with no layers.
        EXPECT_FALSE(s.layers.empty());
        ++ran;
    }
    EXPECT_GT(ran, 20);
}

} // namespace
