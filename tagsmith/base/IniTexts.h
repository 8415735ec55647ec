// INI values and language texts: profile-string reads of the configuration files, the texts of
// the current language section, choosing that section, and the membership tests of type lists.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// Reads key from the INI file of that name in the files folder, with Windows profile-string
// semantics (case-insensitive names, value up to the line end trimmed, at most 2047 characters,
// missing file, section or key -> empty text). See IniFile.h.
QString ReadIniValue(const QString& fileName, const QString& section, const QString& key);
// The text of key in the current language section of the language file.
QString LangText(const QString& key);
// LangText(key) with its first "%s", "%d" or "%1" replaced by value; a text without any of them
// gets value appended after a blank, so the value is never lost.
QString LangTextWith(const QString& key, const QString& value);

// The language section preset by the first command-line argument ("-CN" -> "2052", ...); empty
// for any other argument. Case-sensitive.
QString LanguageSectionForArgument(const QString& argument);
// The system's language as a Windows language identifier, from the process locale (LC_ALL,
// LC_MESSAGES, LANG); 1033 when the locale is unset, "C"/"POSIX" or unknown.
int SystemLanguageId();
// Windows language identifier of a locale name such as "es_MX.UTF-8" (0 when unknown).
int LanguageIdForLocale(const QString& localeName);
// Folds the Spanish variants into 1034, Portuguese (Portugal) into 1046 and Chinese (Hong Kong,
// Macao) into 1028; all others unchanged.
int MapLanguageId(int languageId);
// The language section: presetSection when not empty, else the mapped system language; then
// replaced by "DefaultLanguageID" when "List" does not contain it.
QString ChooseLanguageSection(const QString& presetSection, int systemLanguageId);

// Whether a type list (type names separated by commas) names type: a whole name between two
// commas or at either end of the value, blanks around a name ignored, letter case exact. A list
// written with or without its leading and trailing comma ("K31,V58", ",K31,V58,") names the same
// types, and a type never matches a part of another name (X26 is not listed by "AX26,"). An
// empty type is never listed.
bool TypeInList(const QString& type, const QString& value);
// The two names the membership test has gone by; both are the whole-name test above.
inline bool TypeListedEnclosed(const QString& type, const QString& value) { return TypeInList(type, value); }
inline bool TypeListedTrailing(const QString& type, const QString& value) { return TypeInList(type, value); }

// ---- Shared texts ----
// The 60 shared texts, in the order they are read at start.
extern const char* const SharedTextKeys[60];
// A shared text as read at start. A key outside the 60, or any key before the configuration
// was loaded, is read from the language file now.
QString SharedText(const QString& key);
// Reads the 60 shared texts from the current language section (part of LoadConfiguration).
void ReadSharedTexts();
