#include "LanguageFont.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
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
// Whether a layout of the label's parent places it (directly or in a nested layout).
bool PlacedByLayout(const QLayout* layout, const QWidget* widget)
{
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget || PlacedByLayout(item->layout(), widget)) return true;
    }
    return false;
}
}  // namespace

void ApplyLanguageFont(QWidget* window)
{
    if (!window) return;
    window->setFont(LanguageFontFrom(window->font()));
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!ShowsText(child)) continue;
        child->setFont(LanguageFontFrom(child->font()));
        // A label placed by hand fits its text here; a layout sizes the others itself, and
        // sizing them here too was most of this function's time.
        auto* label = qobject_cast<QLabel*>(child);
        if (label && !PlacedByLayout(label->parentWidget() ? label->parentWidget()->layout() : nullptr, label))
            label->adjustSize();
    }
}
