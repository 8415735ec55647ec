// The program-wide configuration read at start: the folders, the language, the company printer
// list, the language font, the shared texts and the start-up values of the printer-type table.
// It is one immutable snapshot: the window thread builds a new one and publishes it whole;
// every other thread (download and update workers) only reads the snapshot it took, which no
// later publication can change under it. Tests replace it whole.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct Configuration {
    // Fixed folders (FixProgramFolders, SetProgramFolder); empty: found from the environment.
    QString programFolder;
    QString writableFolder;
    QString languageSection;          // decimal Windows language identifier, e.g. "1033"
    QStringList companyPrinterTypes;  // the company printer list; the first is the default
    QString cbtBitmapPath;            // writable folder + "CBT.bmp", scratch picture of downloads
    // Language font, texts as they stand in the language file.
    QString languageFontName;
    QString languageFontSize;
    QString languageFontCharset;
    // Read at start; empty pointers until then (readers then go to the files).
    std::shared_ptr<const QHash<QString, QString>> sharedTexts;
    std::shared_ptr<const QHash<QString, QString>> startupParameterSet;
};

// The snapshot in force; never null. Hold the pointer while using its values.
std::shared_ptr<const Configuration> CurrentConfiguration();
// Replaces the snapshot.
void PublishConfiguration(Configuration next);
// Publishes a copy of the current snapshot changed by edit. Only the window thread (and tests)
// publish, so two edits never race.
void EditConfiguration(const std::function<void(Configuration&)>& edit);
// The language section of the current snapshot.
QString CurLanguageSection();
// Publishes the current snapshot with another language section (tests, the language switch).
void SetLanguageSection(const QString& section);
// Publishes an empty snapshot: nothing loaded, folders from the environment (tests).
void ResetConfigurationState();

// Configuration file names (in the files folder).
extern const QString LanguageFileName;            // "TagsmithForLabelLanguage.ini"
extern const QString PrinterTypeListFileName;     // "PrinterTypeList_Label.ini"
extern const QString PrinterMapFileName;          // "PrinterMap.ini"
extern const QString ProtocolTypeFileName;        // "ProtocolType.ini"
extern const QString CompanyPrinterListFileName;  // "CompanyPrinterList_Label.txt"
extern const QString PrinterListFileName;         // "PrinterList.txt"
extern const QString ParameterSetSection;         // "ParameterSet" of the printer-type table

// Program folder: the fixed one, else TAGSMITH_HOME when set, else InstalledProgramFolder().
// Every folder text ends with "/".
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
