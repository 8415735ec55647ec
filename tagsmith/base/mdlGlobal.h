// Program-wide state: the current printer, the current protocol and the last recorded result.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

#include "Configuration.h"

// Protocol codes of the printer languages.
enum ProtocolCode : int32_t {
    ProtocolEsc = 0,
    ProtocolTspl = 1,
    ProtocolCpcl = 3,
    ProtocolZpl = 4,
    ProtocolEpl = 5,
};

extern QString CurPrinterType;  // printer type text of the selected row
extern QString CurPortString;   // port string of the selected row; "USB" until one is selected
extern QString CurSdkModel;     // model name for the printer libraries; "RX100" by default
// Written by detection on the window thread and read by download workers: atomics, so that the
// one-exchange-at-a-time rule is all that orders them, without a data race.
extern std::atomic<int32_t> CurProtocol;  // 1 at start
extern std::atomic<int32_t> LastResult;   // 0 = success

// Puts the current-printer state back to its start values (tests, and a fresh start).
void ResetCurrentPrinterState();

// ---- Start-up configuration ----------------------------------------------------------------
// Read into the configuration snapshot (Configuration.h) while the main window is first shown.

// Start-up configuration: fixes the folders, reads the company printer list, chooses the
// language (presetSection from the command line, may be empty), reads the shared texts and the
// language font and makes the scratch picture path. ApplyLanguageFont needs the widgets and
// lives with the windows.
void LoadConfiguration(const QString& presetSection);
// Reads the language font values from the current language section.
void ReadLanguageFont();

// The 60 shared texts, in the order they are read at start.
extern const char* const SharedTextKeys[60];
// A shared text as read at start. A key outside the 60, or any key before the configuration
// was loaded, is read from the language file now.
QString SharedText(const QString& key);

// The language font's size and character set as numbers; a text that is not a decimal integer gives the
// fallback (the window's own font then stays as it is for that property).
int LanguageFontSizeValue(int fallback);
int LanguageFontCharsetValue(int fallback);

// Keys of the "ParameterSet" section that are read once at start; every other key is read from
// the file each time it is used.
extern const QStringList StartupParameterSetKeys;
// The value of a key of the printer-type table: the start-up value for the keys read at start,
// the file's current value for the others (and for all keys before the start-up values exist).
QString ParameterSetValue(const QString& key);
// Reads the start-up values of the printer-type table (part of the main window's InitLanguage).
void ReadStartupParameterSet();
// Reads the 60 shared texts from the current language section (part of LoadConfiguration).
void ReadSharedTexts();
