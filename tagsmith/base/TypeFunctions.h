// Which functions a printer type offers, from the type lists of the printer-type table: the
// facts behind the main window's buttons and the firmware button's three paths, and behind the
// command line's refusals. One place for both, so a function the window does not offer for a
// type is never sent to it from a terminal either.
#pragma once

#include <QString>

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
