// The application's one dark theme: a palette and a style sheet for every
// window, the system dialogs (questions, prompts, file choosers) included,
// with a visible focus ring on whatever has the keyboard.
#pragma once

#include <QColor>
#include <QString>

class QApplication;

namespace vl {

// The accent the focus ring and selections use.
inline const QColor kFocusColor(0x6b, 0x8c, 0xff);

// Sets the style, palette and application style sheet. Call once, after the
// QApplication exists and before the first window.
void applyDarkTheme(QApplication& app);

// The application-wide style sheet applyDarkTheme sets.
QString darkThemeStyleSheet();

} // namespace vl
