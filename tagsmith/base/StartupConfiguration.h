// Reading the configuration at start into the configuration snapshot (Configuration.h), while
// the main window is first shown or tagsmith-cli starts: folders, company printer list,
// language section, shared texts and the language font.
#pragma once

#include <QString>

// Start-up configuration: fixes the folders, reads the company printer list, chooses the
// language (presetSection from the command line, may be empty), reads the shared texts and the
// language font and makes the scratch picture path. ApplyLanguageFont needs the widgets and
// lives with the windows.
void LoadConfiguration(const QString& presetSection);
// Reads the language font values from the current language section.
void ReadLanguageFont();

// The language font's size and character set as numbers; a text that is not a decimal integer gives the
// fallback (the window's own font then stays as it is for that property).
int LanguageFontSizeValue(int fallback);
int LanguageFontCharsetValue(int fallback);
