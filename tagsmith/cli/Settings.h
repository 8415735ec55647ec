// settings get/set: the settings of the printer's parameter dialog by name, read and written
// through the dialog's own layout rows and field encodings.
#pragma once

#include <QString>
#include <QStringList>

#include "BlockLayouts.h"
#include "CliSupport.h"
#include "ParameterBlock.h"

namespace cli {

int Settings(const Options& options);

// A setting's name: the control's name without its kind prefix (txtPrintToStop -> PrintToStop);
// controls whose names say nothing get a readable one.
QString SettingName(const char* control);
// The names settings get and set take for printers of type, known without asking a printer
// (for completion); empty when the type has no settings dialog.
QStringList SettingNamesOfType(const QString& type);

// A read error as the block exchange words it, with the deadline named when the printer's
// latest wait went unanswered ("no answer within 1500 ms; a slow printer may need --timeout").
QString WithNoAnswerWords(const QString& readError);

// The refusal of a write whose place in the block depends on a firmware version the printer did
// not give: nothing is written through a guessed layout.
void RefuseUnconfirmedLayout();

// Where the checksum starts: the bytes before it are the settings, the checksum follows from them.
inline constexpr int BlockChecksumOffset = 254;
// The offsets of the setting bytes (0 to 253) that held, read back after a write, has otherwise
// than written. The printer keeps a block as it is written (its checksum is the one sent), so any
// difference is a byte it did not take.
QList<int> BlockBytesNotHeld(const ParameterBlock& written, const ParameterBlock& held);

}  // namespace cli
