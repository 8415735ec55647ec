// settings get/set: the settings of the printer's parameter dialog by name, read and written
// through the dialog's own layout rows and field encodings.
#pragma once

#include <QString>
#include <QStringList>

#include "BlockLayouts.h"
#include "CliSupport.h"

namespace cli {

int Settings(const Options& options);

// A setting's name: the control's name without its kind prefix (txtPrintToStop -> PrintToStop);
// controls whose names say nothing get a readable one.
QString SettingName(const char* control);
// The names settings get and set take for printers of type, known without asking a printer
// (for completion); empty when the type has no settings dialog.
QStringList SettingNamesOfType(const QString& type);

}  // namespace cli
