// Which parameter dialog serves the current printer type: the type lists of the printer-type
// table in a fixed order, three families gated on the firmware version. No widgets: the main
// window opens the dialog of that class, the command line works on its layout.
#pragma once

#include <QString>

// The class name of the dialog (T_frmParaSet_K31, ...). A gated family asks the printer's
// firmware version (VersionGate opens and closes the port itself).
QString ParameterDialogClassForCurrentPrinter();
// The dialog class for type without asking the printer: a family gated on the firmware version
// answers its newer dialog (both dialogs of a family keep the settings in the same place).
QString ParameterDialogFamilyOfType(const QString& type);
