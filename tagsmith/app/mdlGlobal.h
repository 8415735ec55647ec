// Program-wide state: the current printer, the current protocol and the last recorded result.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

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

// ---- Configuration ------------------------------------------------------------------------
// Folders and files beside the program, the language, the shared texts and the printer-type
// table values read at start. Set by LoadConfiguration while the main window is first shown and
// unchanged afterwards.


// Configuration file names (in the files folder).
extern const QString LanguageFileName;            // "TagsmithForLabelLanguage.ini"
extern const QString PrinterTypeListFileName;     // "PrinterTypeList_Label.ini"
extern const QString PrinterMapFileName;          // "PrinterMap.ini"
extern const QString ProtocolTypeFileName;        // "ProtocolType.ini"
extern const QString CompanyPrinterListFileName;  // "CompanyPrinterList_Label.txt"
extern const QString PrinterListFileName;         // "PrinterList.txt"
extern const QString ParameterSetSection;         // "ParameterSet" of the printer-type table

// Program folder: TAGSMITH_HOME when set, else InstalledProgramFolder(). Every folder text ends
// with "/".
QString ProgramFolder();
QString FilesFolder();  // ProgramFolder() + "files/"
QString IconsFolder();  // ProgramFolder() + "icons/"
// The folder of the running program when files/ is beside it (the build tree, a copied
// folder); otherwise the installed data folder found from it (<prefix>/share/tagsmith for a
// program in <prefix>/bin) when that holds files/; otherwise the program's folder.
QString InstalledProgramFolder();
// Where the program writes its own files (the printer list, the scratch picture): the program
// folder, except for the shared installed data folder, which users may not be able to write;
// then the user's data folder (XDG_DATA_HOME, else ~/.local/share) + "tagsmith/".
QString WritableFolder();
// Points the program folder (and the writable folder with it) somewhere else (tests); an empty
// text returns to the rules above.
void SetProgramFolder(const QString& folder);
// Fixes both folders as they are now, so a later change of the environment does not move them.
void FixProgramFolders();

extern QStringList CompanyPrinterTypes;  // the company printer list; the first is the default
extern QString CurLanguageSection;       // decimal Windows language identifier, e.g. "1033"
extern QString CbtBitmapPath;            // program folder + "CBT.bmp", scratch picture of downloads

// The 60 shared texts, in the order they are read at start.
extern const char* const SharedTextKeys[60];
// A shared text as read at start. A key outside the 60, or any key before the configuration
// was loaded, is read from the language file now.
QString SharedText(const QString& key);

// Language font, read at start (texts as they stand in the language file).
extern QString LanguageFontName;
extern QString LanguageFontSize;
extern QString LanguageFontCharset;
// The size and character set as numbers; a text that is not a decimal integer gives the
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

// Puts the configuration values back to "not loaded" (tests).
void ResetConfigurationState();
