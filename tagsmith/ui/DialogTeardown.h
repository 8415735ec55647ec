// QDialog's destructor hides the window after the derived part is gone, and hiding moves the
// focus out of the current edit, which emits editingFinished. Handlers connected to the window
// would then run on a half-destroyed object; a window's destructor detaches them first.
#pragma once

class QWidget;

namespace ui {

// Disconnects every editingFinished of window's edits from window itself.
void DetachEditHandlers(QWidget* window);

}  // namespace ui
