#include "editor/ui/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace vl {

namespace {

QPalette darkPalette()
{
    const QColor window(0x1b, 0x1b, 0x20), base(0x11, 0x11, 0x14), alternate(0x18, 0x18, 0x1c);
    const QColor text(0xe0, 0xe0, 0xe8), dim(0x6a, 0x6a, 0x74), button(0x26, 0x26, 0x2e);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::ToolTipBase, QColor(0x26, 0x26, 0x2e));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x3a, 0x3a, 0x46));
    p.setColor(QPalette::Midlight, QColor(0x30, 0x30, 0x3a));
    p.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x32));
    p.setColor(QPalette::Dark, QColor(0x14, 0x14, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x3a, 0x4a, 0x8a));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x8f, 0xa4, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x9c, 0xff));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    return p;
}

} // namespace

QString darkThemeStyleSheet()
{
    // Only what the palette cannot say: borders, rounding and the focus
    // ring. Screens and panels that set their own look keep it; the ring is
    // repeated in their sheets, which win over this one.
    return QStringLiteral(
        "QToolTip { color: #e0e0e8; background: #26262e; border: 1px solid #44445a; padding: 3px; }"
        "QDialog, QMessageBox, QInputDialog, QFileDialog { background: #1b1b20; }"
        "QDialog QLabel { color: #c8c8d0; }"
        "QDialog QPushButton { background: #26262e; color: #e0e0e8; border: 1px solid #34343e; border-radius: 6px;"
        " padding: 5px 14px; min-width: 64px; }"
        "QDialog QPushButton:hover { background: #30303a; }"
        "QDialog QPushButton:default { border-color: #4d68ff; }"
        "QDialog QLineEdit, QDialog QComboBox, QDialog QSpinBox { background: #111114; color: #e8e8f0;"
        " border: 1px solid #34343e; border-radius: 4px; padding: 3px 6px; selection-background-color: #3a4a8a; }"
        "QDialog QTreeView, QDialog QListView { background: #111114; color: #e0e0e8; border: 1px solid #34343e;"
        " selection-background-color: #3a4a8a; }"
        "QDialog QHeaderView::section { background: #1f1f26; color: #a8a8b4; border: none;"
        " border-right: 1px solid #2a2a32; padding: 3px 6px; }"
        "QMenu { background: #1f1f26; color: #e0e0e8; border: 1px solid #34343e; }"
        "QMenu::item:selected { background: #3a4a8a; }"
        // The focus ring: the accent on the border of whatever has the keys
        // (Fusion rings check boxes, sliders and the rest from the palette).
        "QDialog QPushButton:focus, QDialog QLineEdit:focus, QDialog QComboBox:focus, QDialog QSpinBox:focus,"
        " QDialog QTreeView:focus, QDialog QListView:focus { border: 1px solid #6b8cff; }"
        "QDialog QPushButton:focus { border-width: 2px; padding: 4px 13px; }");
}

void applyDarkTheme(QApplication& app)
{
    // Fusion draws everything from the palette, so the system's light theme
    // cannot leak into dialogs.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    QApplication::setPalette(darkPalette());
    app.setStyleSheet(darkThemeStyleSheet());
}

} // namespace vl
