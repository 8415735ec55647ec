// settings get/set for the printers whose dialogs work over the key protocol (QA, QB, K31P):
// the dialog's own settings model, read and written in the dialog's order.
#pragma once

#include <QStringList>

namespace cli {

// True when the current printer's settings dialog is a key-protocol one.
bool HasKeyProtocolSettings();
// The names of the current printer type's key settings, without asking the printer.
QStringList KeyProtocolSettingNames();
// showPin: the Bluetooth PIN in the clear rather than masked as the window shows it.
int KeyProtocolSettingsGet(const QStringList& names, bool showPin);
int KeyProtocolSettingsSet(const QStringList& pairs);

}  // namespace cli
