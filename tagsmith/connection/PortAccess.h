// The printer ports present on this machine and, when a port cannot be opened for lack of
// permission, what to do about it: the device node, the udev rule that grants access to a USB
// printer, the group that owns a serial or parallel node. Read from sysfs and /dev; no widgets.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct FoundPort {
    QString kind;        // "COM", "LPT" or "USB"
    QString portString;  // what a printer-list row or -p takes
    QString node;        // the device node
    QString vendorId;    // USB: four lower-case hex digits
    QString productId;
    QString deviceId;     // USB: the IEEE 1284 device id, when the kernel's printer driver has it
    QString description;  // USB: maker and product as the device names them
};

// The parallel printer nodes: lp<n> in devRoot, then in devRoot/usb (the kernel's USB printer
// driver), each folder in numeric order (lp2 before lp10). Other names are no printer port.
QStringList ParallelPortNodes(const QString& devRoot = QStringLiteral("/dev"));

// Serial ports in the order COMn counts them, parallel ports, then USB printer interfaces.
// sysRoot and devRoot point elsewhere in tests.
QList<FoundPort> FindPrinterPorts(const QString& sysRoot = QStringLiteral("/sys"),
                                  const QString& devRoot = QStringLiteral("/dev"));

struct PortAccessProblem {
    bool denied = false;  // the node exists and this user may not read and write it
    bool usb = false;
    QString node;
    QString group;     // owner group of the node
    QString vendorId;  // USB, when known
    QString productId;
    QString installedRule;  // USB: the installed rule that grants printers to the seat's user
};

// The folders udev reads rules from, the first of them winning over the others for a name.
QStringList UdevRuleFolders();
// The udev rule the packages install for USB printers (TAG+="uaccess"), where udev takes it
// from: empty when no folder has it, or when a file of that name in a folder read before
// masks it without granting anything.
QString InstalledPrinterRule(const QStringList& folders = UdevRuleFolders());

// Looks at the device node behind a port string (NET and MEM ports have none).
PortAccessProblem DiagnosePortAccess(const QString& portString, const QString& sysRoot = QStringLiteral("/sys"),
                                     const QString& devRoot = QStringLiteral("/dev"));
// The explanation for a denied node, from the language file: the node; for USB the installed
// rule and how to make it take effect, or without it the udev rule for desktop users
// (TAG+="uaccess"); the rule for servers (a group) and how to reload the rules; for serial and
// parallel nodes the group that owns them. Empty when nothing was denied.
QString PortAccessHint(const PortAccessProblem& problem);

// Whether the port library can read the port string: 0, or the code of its refusal (malformed,
// too long, a baud rate it does not take, a USB selector that is neither VID:PID nor a path).
// Opens nothing.
int32_t CheckPortString(const QString& portString);
// The cause of a result code in words from the language file ("connection refused", "host not
// found", "no such device" ...), for the port string it came from; the port library's record of
// that port's last open says what the code alone cannot. Empty when only the number is known.
QString PortCauseText(int32_t code, const QString& portString);
// An open that failed, in words: the open error text, the port, the cause and the code in
// brackets, and for a device this user may not open the remedy (PortAccessHint); for an open
// refused because another program holds the printer (kPortClaimedElsewhere) the text of that
// claim's failure (PortClaimFailureText). The one text of the windows' and the command line's
// open errors.
QString OpenErrorText(int32_t code, const QString& portString);

// What the port library answers when a USB printer is unplugged while its port is open.
constexpr int32_t kPortUnplugged = -1104;
// The printer bindings note each exchange's result here: an unplugged printer is remembered until
// the next open succeeds, so that whatever failure text the function shows can say why.
void NotePortResult(int32_t code);
void NotePortOpened();
bool PrinterWasUnplugged();
// Unplugged, and no text has said so yet (WithUnpluggedWords says it): for a last word.
bool UnpluggedWordsPending();
// "<port>: the printer was unplugged ..." from the language file.
QString UnpluggedText(const QString& portString);
// text, and below it UnpluggedText for the current port when the printer was unplugged since the
// last open: the one form of every failure text of an exchange.
QString WithUnpluggedWords(const QString& text);
