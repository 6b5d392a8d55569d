// Links in the shell's labels: addresses meant for a new window go to the
// system's handler through Platform::openAddress, never into the window.
#pragma once

#include <QString>

class QLabel;

namespace vl {

class Platform;

// True for the addresses handed to the system: http(s), mailto and tel.
bool isExternalLink(const QString& address);

// Routes the label's link clicks to `platform` (external addresses only;
// others are ignored). The platform must outlive the label.
void interceptLinks(QLabel* label, Platform& platform);

} // namespace vl
