#pragma once
// The ten looks of the workstation (commands 1759 to 1768): the Fusion style
// with a palette of its own each, applied to the whole application.
#include <QColor>
#include <QPalette>
#include <QString>

namespace ZrLabTheme {
// The look's name ("Access" ... "Dark Gray"); empty for a command that is
// no look.
QString NameOf(int command);
// The palette of a look; the application's palette for other commands.
QPalette PaletteOf(int command);
// Applies the look of the command; false (nothing changed) for a command
// that is no look.
bool Apply(int command);
}  // namespace ZrLabTheme
