// The printer-type table's values (ParameterSetValue), and which functions a printer type
// offers, from the type lists of that table: the
// facts behind the main window's buttons and the firmware button's three paths, and behind the
// command line's refusals. One place for both, so a function the window does not offer for a
// type is never sent to it from a terminal either.
#pragma once

#include <QString>
#include <QStringList>

enum class TypeFunction {
    LabelLearning,   // every type not in "NIsbtnStartLearn"
    ModuleTest,      // "IsbtnModel"
    FileManagement,  // "IsbtnDLF": pictures stored in the printer (file download window)
    StoredFonts,     // "x1": fonts stored in the printer (font download window)
    FontLibrary,     // "IsbtnDLFont": a user font library (user font download window)
    CommandTest,     // "IsbtnCommandTest": raw commands
    PrinterStatus,   // "IsbtnPrinterStatus"
    UpdatePackage,   // "IsbtnGDL": the firmware button opens the general download
    FirmwareImage,   // "K31P_DFU" and not "IsbtnGDL": firmware packets over the printer port
    KeyProtocol,     // "GDS": the text key protocol
};

// Whether printers of type offer the function.
bool TypeOffers(const QString& type, TypeFunction function);
// The function's name as the windows show it (the caption of its button or window), from the
// language file.
QString TypeFunctionName(TypeFunction function);

// ---- Values of the printer-type table ----
// Keys of the "ParameterSet" section that are read once at start; every other key is read from
// the file each time it is used.
extern const QStringList StartupParameterSetKeys;
// The value of a key of the printer-type table: the start-up value for the keys read at start,
// the file's current value for the others (and for all keys before the start-up values exist).
QString ParameterSetValue(const QString& key);
// Reads the start-up values of the printer-type table (part of the main window's InitLanguage).
void ReadStartupParameterSet();
