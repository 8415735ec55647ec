/*
 * Lays the configured language font over a window and its descendants that show text. Each
 * widget's own font is the starting point and at most its family and point size are replaced, so
 * bold or italic type survives.
 */
#include "LanguageFont.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include "mdlGlobal.h"
#include "StartupConfiguration.h"

namespace {
QFont LanguageFontFrom(QFont font)
{
    const QString name = CurrentConfiguration()->languageFontName.trimmed();
    if (!name.isEmpty()) font.setFamily(name);
    const int size = LanguageFontSizeValue(0);
    if (size > 0) font.setPointSize(size);
    return font;
}

bool ShowsText(QWidget* widget)
{
    return qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
           qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QGroupBox*>(widget) ||
           qobject_cast<QLineEdit*>(widget) || qobject_cast<QTabWidget*>(widget) ||
           qobject_cast<QComboBox*>(widget) || qobject_cast<QTextEdit*>(widget) ||
           // Panels: plain frames that group controls (item views, labels and text edits are
           // frames too and were matched above).
           qobject_cast<QFrame*>(widget);
}
}  // namespace

void ApplyLanguageFont(QWidget* window)
{
    if (!window) return;
    // The window goes first: Qt hands a parent's font down to its child widgets, so child->font()
    // below already carries it for those without a font of their own.
    window->setFont(LanguageFontFrom(window->font()));
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!ShowsText(child)) continue;
        child->setFont(LanguageFontFrom(child->font()));
        // Has to follow setFont, since the size a label asks for depends on its font.
        if (auto* label = qobject_cast<QLabel*>(child)) label->adjustSize();
    }
}
