#pragma once
// The program's icon for its windows: the same picture as the SVG icon that
// is installed for the desktop (dist/lumaren.svg), painted here so that the
// window has it wherever the program runs from.

#include <QIcon>

namespace lumaren {

QIcon LumarenIcon();

}  // namespace lumaren
