/*
 * Cuts the editingFinished connections from a window's line edits, however deeply nested, to that
 * window.
 */
#include "DialogTeardown.h"

#include <QLineEdit>

namespace ui {

void DetachEditHandlers(QWidget* window)
{
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        QObject::disconnect(edit, &QLineEdit::editingFinished, window, nullptr);
}

}  // namespace ui
