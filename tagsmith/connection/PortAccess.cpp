/*
 * Finds the printer ports of a Linux machine and puts into words why one of them could not be
 * opened. Listing and diagnosis share the same sysfs and serial scans, so a COM number or USB id
 * offered in the list resolves to the same device later, as long as nothing was plugged in or out
 * between. An open that failed goes through OpenErrorText, which takes the cause from
 * PortCauseText and the remedy from DiagnosePortAccess followed by PortAccessHint. Two atomic
 * flags hold the unplugged state between exchanges: NotePortResult raises it, NotePortOpened
 * clears it, and WithUnpluggedWords adds it to a failure text.
 */
#include "PortAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "IniTexts.h"
#include "PortLock.h"
#include "mdlGlobal.h"
#include "printercore.h"
#include "zemoio.h"

namespace {

// A file that is missing or unreadable gives the same empty string as an empty one, so callers
// need no check of their own. Trimming removes the line end sysfs puts after a value, without
// which the comparison with "07" would fail.
QString ReadAttribute(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The port library fills the buffer with one path per line. A result of zero or less counts as no
// ports. The order of the list is what COMn counts by, so it must not be sorted or filtered here.
QStringList SerialPaths()
{
    QByteArray buffer(64 * 1024, '\0');
    if (zemo_io_list_serial_ports(buffer.data(), static_cast<int32_t>(buffer.size())) <= 0) return {};
    return QString::fromLocal8Bit(buffer.constData()).split(u'\n', Qt::SkipEmptyParts);
}

// One printer interface, not one device: a device with two interfaces of class 7 appears twice
// with the same ids and node. lpNode stays empty unless a kernel driver has made a usbmisc entry
// for the interface.
struct UsbPrinter {
    QString vendorId, productId, node, deviceId, description, lpNode;
};

// USB interfaces of class 7 (printer); the device is the interface's parent folder.
QList<UsbPrinter> UsbPrinters(const QString& sysRoot, const QString& devRoot)
{
    QList<UsbPrinter> printers;
    QDir devices(sysRoot + QStringLiteral("/bus/usb/devices"));
    for (const QString& name : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Interfaces have a colon in their folder name and devices do not: "1-2:1.0" is an
        // interface of device "1-2". The ids and bus numbers are read from the device's folder,
        // the class and the IEEE 1284 id from the interface's.
        if (!name.contains(u':')) continue;
        const QString interfaceDir = devices.filePath(name);
        if (ReadAttribute(interfaceDir + QStringLiteral("/bInterfaceClass")) != QLatin1String("07")) continue;
        const QString deviceDir = devices.filePath(name.section(u':', 0, 0));
        UsbPrinter printer;
        printer.vendorId = ReadAttribute(deviceDir + QStringLiteral("/idVendor")).toLower();
        printer.productId = ReadAttribute(deviceDir + QStringLiteral("/idProduct")).toLower();
        const int bus = ReadAttribute(deviceDir + QStringLiteral("/busnum")).toInt();
        const int device = ReadAttribute(deviceDir + QStringLiteral("/devnum")).toInt();
        // The node's folders and names have three digits, so bus 1 and device 12 give
        // /dev/bus/usb/001/012.
        printer.node = devRoot + QStringLiteral("/bus/usb/%1/%2").arg(bus, 3, 10, QLatin1Char('0')).arg(device, 3, 10, QLatin1Char('0'));
        printer.deviceId = ReadAttribute(interfaceDir + QStringLiteral("/ieee1284_id"));
        printer.description = (ReadAttribute(deviceDir + QStringLiteral("/manufacturer")) + u' ' +
                               ReadAttribute(deviceDir + QStringLiteral("/product")))
                                  .trimmed();
        const QStringList lp = QDir(interfaceDir + QStringLiteral("/usbmisc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (!lp.isEmpty()) printer.lpNode = devRoot + QStringLiteral("/usb/") + lp.first();
        printers.append(printer);
    }
    return printers;
}

// Empty when the node cannot be examined. A group id without a name in the group database comes
// back as its number, which PortAccessHint allows for by testing for "0" as well as "root".
QString GroupOf(const QString& node)
{
    struct stat status {};
    if (::stat(QFile::encodeName(node).constData(), &status) != 0) return {};
    const group* owner = ::getgrgid(status.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(status.st_gid);
}

}  // namespace

QStringList ParallelPortNodes(const QString& devRoot)
{
    static const QRegularExpression name(QStringLiteral("^lp(\\d+)$"));
    QStringList nodes;
    for (const QString& folder : {devRoot, devRoot + QStringLiteral("/usb")}) {
        // Sorting pairs compares the number first, which puts lp2 before lp10; sorting the names
        // would turn them round. The list is made anew for each folder, so nodes directly in
        // devRoot stay ahead of those in usb.
        std::vector<std::pair<qulonglong, QString>> found;
        // Device nodes are listed under QDir::System; with QDir::Files alone the real ones would
        // be left out.
        for (const QString& entry : QDir(folder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            const QRegularExpressionMatch match = name.match(entry);
            if (match.hasMatch()) found.emplace_back(match.captured(1).toULongLong(), folder + u'/' + entry);
        }
        std::sort(found.begin(), found.end());
        for (const auto& node : found) nodes.append(node.second);
    }
    return nodes;
}

QList<FoundPort> FindPrinterPorts(const QString& sysRoot, const QString& devRoot)
{
    QList<FoundPort> ports;
    int number = 0;
    // COM numbers are positions in the serial list starting at 1, and DiagnosePortAccess turns
    // them back the same way. The port string carries the number while node keeps the real path.
    for (const QString& path : SerialPaths()) {
        ++number;
        ports.append({QStringLiteral("COM"), QStringLiteral("COM%1,BAUDRATE_9600").arg(number), path, {}, {}, {}, {}});
    }
    for (const QString& node : ParallelPortNodes(devRoot)) ports.append({QStringLiteral("LPT"), node, node, {}, {}, {}, {}});
    for (const UsbPrinter& printer : UsbPrinters(sysRoot, devRoot)) {
        ports.append({QStringLiteral("USB"), QStringLiteral("USB,%1:%2").arg(printer.vendorId, printer.productId), printer.node,
                      printer.vendorId, printer.productId, printer.deviceId, printer.description});
    }
    return ports;
}

// Resolves the port string to a node first and then tests that node. A string that leads to no
// node, such as a NET port, comes back with an empty node and denied false.
PortAccessProblem DiagnosePortAccess(const QString& portString, const QString& sysRoot, const QString& devRoot)
{
    PortAccessProblem problem;
    const QString head = portString.section(u',', 0, 0).trimmed();
    const QString rest = portString.section(u',', 1).trimmed();
    if (head.compare(QLatin1String("USB"), Qt::CaseInsensitive) == 0) {
        problem.usb = true;
        const QList<UsbPrinter> printers = UsbPrinters(sysRoot, devRoot);
        for (const UsbPrinter& printer : printers) {
            const bool byPath = rest.startsWith(u'/');
            // A path selects by the kernel driver's node, anything else by the ids in lower case,
            // so "USB,04B8:0202" finds 04b8:0202. A bare "USB" takes the first printer found.
            const bool matches = byPath ? printer.lpNode == rest
                                        : rest.isEmpty() || rest.toLower() == printer.vendorId + u':' + printer.productId;
            if (!matches) continue;
            // The node tested has to be the one the port string opens: the lp node when a path was
            // given, the raw USB node when ids were.
            problem.node = byPath ? rest : printer.node;
            problem.vendorId = printer.vendorId;
            problem.productId = printer.productId;
            break;
        }
        // A path that belongs to no listed printer is still tested. Its ids stay empty, and
        // PortAccessHint then writes a rule for the printer class instead of one device.
        if (problem.node.isEmpty() && rest.startsWith(u'/')) problem.node = rest;
    } else if (head.startsWith(u'/')) {
        problem.node = head;
    } else if (head.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        // Text that is no number converts to 0 and fails the range test, as does a number beyond
        // the list. COM3 is paths[2].
        const int index = head.mid(3).toInt();
        const QStringList paths = SerialPaths();
        if (index >= 1 && index <= paths.size()) problem.node = paths[index - 1];
    } else if (head.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive)) {
        const int index = head.mid(3).toInt();
        // LPT counts from 1 and the kernel's nodes from 0: LPT1 is lp0.
        if (index >= 1) problem.node = devRoot + QStringLiteral("/lp%1").arg(index - 1);
    }
    // The name of a missing node is kept in the result with denied false. PortCauseText relies on
    // this to tell a device that is absent from one that is forbidden.
    if (problem.node.isEmpty() || !QFileInfo::exists(problem.node)) return problem;
    problem.group = GroupOf(problem.node);
    if (problem.usb) problem.installedRule = InstalledPrinterRule();
    // errno is read only after access has failed, since a success leaves an old value in it.
    // Failures other than EACCES do not count as denied, because a group or a udev rule would not
    // cure them.
    problem.denied = ::access(QFile::encodeName(problem.node).constData(), R_OK | W_OK) != 0 && errno == EACCES;
    return problem;
}

// The order carries meaning: InstalledPrinterRule stops at the first folder that has the file.
QStringList UdevRuleFolders()
{
    return {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/run/udev/rules.d"),
            QStringLiteral("/usr/local/lib/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d"),
            QStringLiteral("/lib/udev/rules.d")};
}

QString InstalledPrinterRule(const QStringList& folders)
{
    // The name packaging/udev gives the rule; the first folder that has the name decides.
    for (const QString& folder : folders) {
        const QString path = folder + QStringLiteral("/70-tagsmith-printers.rules");
        if (!QFileInfo::exists(path)) continue;
        QFile file(path);
        // A file that exists but cannot be read ends the search too, as it still hides those of
        // the same name in later folders. An empty file or a link to /dev/null likewise yields an
        // empty result.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll().contains("TAG+=\"uaccess\"") ? path : QString();
    }
    return {};
}

// Builds the message line by line, with commands and rules indented by two spaces below the
// sentence that introduces them. USB gets udev rules, a node without a usable group gets a rule
// and a group, and other nodes need just the membership.
QString PortAccessHint(const PortAccessProblem& problem)
{
    if (!problem.denied) return {};
    QStringList lines{LangTextWith(QStringLiteral("_Err_PortPermission"), problem.node)};
    if (problem.usb) {
        // With ids the rule matches that one model. Without them it matches a device that has an
        // interface of class 07 among its interfaces.
        const QString match = problem.vendorId.isEmpty()
                                  ? QStringLiteral("SUBSYSTEM==\"usb\", ENV{ID_USB_INTERFACES}==\"*:07*\"")
                                  : QStringLiteral("SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\"")
                                        .arg(problem.vendorId, problem.productId);
        // With the rule in place the device was there before it, or the user is not at the seat.
        if (problem.installedRule.isEmpty())
            lines << LangText(QStringLiteral("_Hint_UdevRule")) << QStringLiteral("  ") + match + QStringLiteral(", TAG+=\"uaccess\"");
        else
            lines << LangText(QStringLiteral("_Hint_UdevInstalled")).replace(QStringLiteral("%1"), problem.installedRule);
        lines << LangText(QStringLiteral("_Hint_UdevServer"))
              << QStringLiteral("  ") + match + QStringLiteral(", MODE=\"0660\", GROUP=\"lp\"")
              << LangText(QStringLiteral("_Hint_UdevReload"))
              << QStringLiteral("  sudo udevadm control --reload-rules && sudo udevadm trigger");
    } else if (problem.group.isEmpty() || problem.group == QLatin1String("root") || problem.group == QLatin1String("0")) {
        // Nobody should join root's group for a printer: a rule gives the node a group of its own.
        const QString kernelName = QFileInfo(problem.node).fileName();
        // The choice goes by the node's name: lp0 gets group lp, ttyUSB0 gets dialout. The rule
        // and the usermod command below must name the same group, or joining it would not open the
        // node.
        const QString group = kernelName.startsWith(QLatin1String("lp")) ? QStringLiteral("lp") : QStringLiteral("dialout");
        lines << LangText(QStringLiteral("_Hint_UdevNodeGroup")).replace(QStringLiteral("%1"), group)
              << QStringLiteral("  KERNEL==\"%1\", GROUP=\"%2\", MODE=\"0660\"").arg(kernelName, group)
              << QStringLiteral("  sudo usermod -aG %1 $USER").arg(group) << LangText(QStringLiteral("_Hint_UdevReload"))
              << QStringLiteral("  sudo udevadm control --reload-rules && sudo udevadm trigger");
    } else {
        lines << LangText(QStringLiteral("_Hint_DeviceGroup")).replace(QStringLiteral("%1"), problem.group)
              << QStringLiteral("  sudo usermod -aG %1 $USER").arg(problem.group);
    }
    return lines.join(u'\n');
}

namespace {

// The port string as the printer libraries hand it to the port library.
std::string PortLibraryText(const QString& portString)
{
    // Text that cannot be converted comes back empty, which CheckPortString reports as an invalid
    // setting.
    std::string converted;
    if (printercore::Utf16ToAnsi(reinterpret_cast<const char16_t*>(portString.utf16()), converted) != 0) return {};
    return converted;
}

// Codes of the port library's open that its record of causes explains.
bool OpenFailureCode(int32_t code)
{
    // The range takes in libusb's errors as the port library shifts them, from -1100 down to
    // -1199, so kPortUnplugged is among them.
    return code == ZEMO_IO_OPEN_FAILED || code == ZEMO_IO_NET_UNREACHABLE || code == ZEMO_IO_USB_NOT_FOUND ||
           code == ZEMO_IO_USB_BUSY || (code <= -1100 && code >= -1199);
}

const char* CauseKey(int32_t cause)
{
    // A cause without words gives a null pointer, which lets PortCauseText go on to its next
    // source.
    switch (cause) {
        case ZEMO_IO_CAUSE_REFUSED:
            return "_PortCause_Refused";
        case ZEMO_IO_CAUSE_HOST_NOT_FOUND:
            return "_PortCause_HostNotFound";
        case ZEMO_IO_CAUSE_TIMED_OUT:
            return "_PortCause_TimedOut";
        case ZEMO_IO_CAUSE_NO_DEVICE:
            return "_PortCause_NoDevice";
        case ZEMO_IO_CAUSE_PERMISSION:
            return "_PortCause_Permission";
        case ZEMO_IO_CAUSE_BUSY:
            return "_PortCause_Busy";
        case ZEMO_IO_CAUSE_NETWORK:
            return "_PortCause_Network";
        default:
            return nullptr;
    }
}

// What the code alone says (libusb's codes are -1100 + its own: -3 access, -4 no device, ...).
const char* CodeKey(int32_t code)
{
    // The shifted codes share their words with the library's own where both mean the same: -1106
    // is libusb's -6, busy, and reads like ZEMO_IO_USB_BUSY.
    switch (code) {
        case ZEMO_IO_NET_UNREACHABLE:
            return "_PortCause_Unreachable";
        case kPortUnplugged:
            return "_PortCause_Unplugged";
        case kPortClaimedElsewhere:
            return "_PortCause_Claimed";
        case ZEMO_IO_USB_NOT_FOUND:
        case -1105:
            return "_PortCause_NoDevice";
        case ZEMO_IO_USB_BUSY:
        case -1106:
            return "_PortCause_Busy";
        case -1103:
            return "_PortCause_Permission";
        case -1107:
            return "_PortCause_TimedOut";
        case ZEMO_IO_INVALID_BAUDRATE:
            return "_PortCause_BaudRate";
        case ZEMO_IO_INVALID_SETTING:
        case ZEMO_IO_NAME_TOO_LONG:
        case ZEMO_IO_INVALID_USB_PATH:
            return "_PortCause_Malformed";
        case -6:  // the binding's slot is empty: the library made no printer object for the model
            return "_PortCause_NoPrinterObject";
        case -11:  // the printer library could not be loaded
            return "_PortCause_LibraryMissing";
        default:
            return nullptr;
    }
}

// Set when an exchange found the printer unplugged, cleared by the next open that succeeds.
std::atomic<bool> unpluggedSinceOpen{false};
// Set once a failure text has mentioned the unplugging, so that a closing message does not say it
// again.
std::atomic<bool> unpluggedSaid{false};

}  // namespace

void NotePortResult(int32_t code)
{
    // Other codes leave the flag alone: a later result in the same session must not wipe out the
    // reason for the failure.
    if (code == kPortUnplugged) unpluggedSinceOpen = true;
}

void NotePortOpened()
{
    unpluggedSinceOpen = false;
    unpluggedSaid = false;
}

bool PrinterWasUnplugged() { return unpluggedSinceOpen; }

bool UnpluggedWordsPending() { return unpluggedSinceOpen && !unpluggedSaid; }

QString UnpluggedText(const QString& portString) { return LangTextWith(QStringLiteral("_Err_Unplugged"), portString); }

QString WithUnpluggedWords(const QString& text)
{
    if (!PrinterWasUnplugged()) return text;
    // PrinterWasUnplugged stays true after this, so further failure texts still carry the words;
    // what ends is UnpluggedWordsPending.
    unpluggedSaid = true;
    return text + u'\n' + UnpluggedText(CurPortString);
}

// Lets the library parse the string by creating a port object and destroying it again. The object
// is destroyed whenever there is one, whatever the result code says.
int32_t CheckPortString(const QString& portString)
{
    const std::string text = PortLibraryText(portString);
    if (text.empty()) return ZEMO_IO_INVALID_SETTING;
    void* port = nullptr;
    const int32_t result = zemo_io_port_creator(&port, text.c_str());
    if (port) zemo_io_port_destroy(port);
    return result;
}

// Asks three sources, the most specific first: the library's record of the last open, then the
// device node, then the code itself. The first that yields a key decides.
QString PortCauseText(int32_t code, const QString& portString)
{
    const char* key = nullptr;
    // The record is asked only for codes of a failed open. For others, such as a bad baud rate, it
    // could describe an earlier attempt.
    if (OpenFailureCode(code)) key = CauseKey(zemo_io_open_cause(PortLibraryText(portString).c_str()));
    if (!key && code == ZEMO_IO_OPEN_FAILED) {
        // A device the port library did not explain: look at its node.
        const PortAccessProblem problem = DiagnosePortAccess(portString);
        if (problem.denied)
            key = "_PortCause_Permission";
        else if (!problem.node.isEmpty() && !QFileInfo::exists(problem.node))
            key = "_PortCause_NoDevice";
    }
    if (!key) key = CodeKey(code);
    return key ? LangText(QString::fromLatin1(key)) : QString();
}

QString OpenErrorText(int32_t code, const QString& portString)
{
    // Another program has the printer: who, how long we waited, and how to wait longer.
    if (code == kPortClaimedElsewhere) {
        // The claim's failure is looked up by port and already names the holder and the wait. When
        // none is recorded, the general form below is used.
        const QString failure = PortClaimFailureText(portString);
        if (!failure.isEmpty()) return failure;
    }
    const QString cause = PortCauseText(code, portString);
    const QString open = LangText(QStringLiteral("_Err_OpenPort"));
    const QString number = QString::number(code);
    // The forms come from the language file; a file without them still gets every part.
    QString form = LangText(cause.isEmpty() ? QStringLiteral("_Err_OpenPortCode") : QStringLiteral("_Err_OpenPortCause"));
    if (form.isEmpty()) form = cause.isEmpty() ? QStringLiteral("%1: %2 (%3)") : QStringLiteral("%1: %2 \u2013 %3 (%4)");
    // All values go into one call of arg, which fills the places in a single pass, so a "%1"
    // inside the port string stays as it is. Without a cause the code moves up from %4 to %3,
    // which is why there are two forms.
    QString text = cause.isEmpty() ? form.arg(open, portString, number) : form.arg(open, portString, cause, number);
    // A device node this user may not open gets its remedy in the same message.
    const QString hint = PortAccessHint(DiagnosePortAccess(portString));
    return hint.isEmpty() ? text : text + u'\n' + hint;
}
