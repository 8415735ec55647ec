// Which parameter dialog serves the current printer type: the type lists of the printer-type
// table in a fixed order, three families gated on the firmware version. No widgets: the main
// window opens the dialog of that class, the command line works on its layout.
#pragma once

#include <QString>

#include "Detection.h"

// The dialog for the current printer and how sure its layout is. A gated family whose version
// reply was lost (or did not fit) gets its older dialog to read with, marked unconfirmed: the
// printer may hold the other layout, so nothing may be written through it.
struct ParameterDialogChoice {
    QString dialog;
    // The gate's answer; AtLeast for a family without a gate.
    VersionGateAnswer gate = VersionGateAnswer::AtLeast;
    bool LayoutUnconfirmed() const { return gate == VersionGateAnswer::Unknown; }
};
// A gated family asks the printer's firmware version (AskVersionGate opens and closes the port
// itself; an open it could not make is in VersionGateOpenFailure).
ParameterDialogChoice ChooseParameterDialogForCurrentPrinter();
// The class name of the dialog (T_frmParaSet_K31, ...), for callers that only read:
// ChooseParameterDialogForCurrentPrinter().dialog.
QString ParameterDialogClassForCurrentPrinter();
// The dialog class for type without asking the printer: a family gated on the firmware version
// answers its newer dialog (both dialogs of a family keep the settings in the same place).
QString ParameterDialogFamilyOfType(const QString& type);
