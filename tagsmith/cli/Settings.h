// settings get/set: the settings of the printer's parameter dialog by name, read and written
// through the dialog's own layout rows and field encodings.
#pragma once

#include <QString>

#include "BlockLayouts.h"
#include "CliSupport.h"

namespace cli {

int Settings(const Options& options);

// A setting's name: the control's name without its kind prefix (txtPrintToStop -> PrintToStop);
// controls whose names say nothing get a readable one.
QString SettingName(const char* control);

}  // namespace cli
