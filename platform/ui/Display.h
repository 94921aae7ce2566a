#pragma once

namespace ui {

// True when a window can be shown: an X11 or Wayland display, or an explicit Qt platform
// (offscreen in tests). Checked before QApplication exists, which aborts without one.
bool DisplayAvailable();

} // namespace ui
