// The language font (name, size and character set of the current language) set on a window and
// its controls.
#pragma once

class QWidget;

// Sets the language font on the window and on every control it owns of the kinds that show
// text (labels, buttons, list views, group boxes, edits, tab widgets, combo boxes, check and
// radio buttons, panels). Labels are resized to their text. An empty font name keeps the
// window's family, a size that is not a positive decimal number keeps its size. The character
// set has no counterpart in Qt fonts (every font covers what it covers) and is ignored.
void ApplyLanguageFont(QWidget* window);
