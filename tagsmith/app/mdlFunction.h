// Shared reading operations and helpers: configuration and language texts, text and byte
// conversions, checksums, file-name checks and number formatting.
#pragma once

#include <QString>

// Reads key from the INI file of that name in the files folder, with Windows profile-string
// semantics (case-insensitive names, value up to the line end trimmed, at most 2047 characters,
// missing file, section or key -> empty text).
QString ReadIniValue(const QString& fileName, const QString& section, const QString& key);
// The text of key in the current language section of the language file.
QString LangText(const QString& key);
