// Which parameter dialog serves the current printer type: the type lists of the printer-type
// table in a fixed order, three families gated on the firmware version. No widgets: the main
// window opens the dialog of that class, the command line works on its layout.
#pragma once

#include <QString>

// The class name of the dialog (T_frmParaSet_K31, ...). A gated family asks the printer's
// firmware version (VersionGate opens and closes the port itself).
QString ParameterDialogClassForCurrentPrinter();
