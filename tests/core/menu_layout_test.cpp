// The menus show only what is built: items of unregistered commands, and of
// arguments a command refuses, are left out.
#include "editor/core/menu_layout.h"

#include <gtest/gtest.h>

namespace {

QStringList labels(const std::vector<vl::MenuItem>& items)
{
    QStringList out;
    for (const vl::MenuItem& i : items)
        out << i.label;
    return out;
}

TEST(MenuLayout, OnlyRegisteredCommandsWithAcceptedArgumentsShow)
{
    vl::CommandRegistry registry;
    vl::registerCoreCommands(registry);
    const std::vector<vl::MenuDef>& menus = vl::menuBarLayout();
    ASSERT_EQ(menus.size(), 7u);
    QStringList titles;
    for (const vl::MenuDef& m : menus)
        titles << m.title;
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Image", "Layer", "Filter", "Select", "View"}));

    const vl::MenuDef& view = menus[6];
    EXPECT_EQ(labels(vl::availableItems(view, registry)),
              (QStringList{"Zoom In", "Zoom Out", "Fit to Screen", "100%", "Toggle Rulers", "Toggle Grid",
                           "Toggle Snap to Guides", "Clear Guides"}));
    // The core's Image items; the dialogs and the perspective belong to the shell.
    const QStringList image = labels(vl::availableItems(menus[2], registry));
    EXPECT_EQ(image, (QStringList{"Rotate 90° CW", "Rotate 90° CCW", "Flip Horizontal", "Flip Vertical",
                                  "Straighten…", "Flatten Image"}));

    // Without its command an item goes; a feature registering the command
    // brings it back, in place.
    registry.remove(QStringLiteral("rotateCanvas"));
    EXPECT_EQ(labels(vl::availableItems(menus[2], registry)),
              (QStringList{"Flip Horizontal", "Flip Vertical", "Straighten…", "Flatten Image"}));
    vl::Command rotate;
    rotate.id = QStringLiteral("rotateCanvas");
    rotate.params.push_back({QStringLiteral("degrees"), vl::CommandParam::Type::Int, -270, 270, {}, {}});
    rotate.run = [](vl::EditorState&, const vl::CommandArgs&) {};
    registry.add(rotate);
    EXPECT_EQ(labels(vl::availableItems(menus[2], registry)), image);

    // Every item of every menu names a command id and a group in order.
    for (const vl::MenuDef& m : menus) {
        int group = 0;
        for (const vl::MenuItem& i : m.items) {
            EXPECT_FALSE(i.commandId.isEmpty()) << i.label.toStdString();
            EXPECT_GE(i.group, group);
            group = i.group;
        }
    }
}

} // namespace
