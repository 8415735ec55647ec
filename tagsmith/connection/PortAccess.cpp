#include "PortAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "IniTexts.h"
#include "zemoio.h"

namespace {

QString ReadAttribute(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

QStringList SerialPaths()
{
    QByteArray buffer(64 * 1024, '\0');
    if (zemo_io_list_serial_ports(buffer.data(), static_cast<int32_t>(buffer.size())) <= 0) return {};
    return QString::fromLocal8Bit(buffer.constData()).split(u'\n', Qt::SkipEmptyParts);
}

struct UsbPrinter {
    QString vendorId, productId, node, deviceId, description, lpNode;
};

// USB interfaces of class 7 (printer); the device is the interface's parent folder.
QList<UsbPrinter> UsbPrinters(const QString& sysRoot, const QString& devRoot)
{
    QList<UsbPrinter> printers;
    QDir devices(sysRoot + QStringLiteral("/bus/usb/devices"));
    for (const QString& name : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!name.contains(u':')) continue;
        const QString interfaceDir = devices.filePath(name);
        if (ReadAttribute(interfaceDir + QStringLiteral("/bInterfaceClass")) != QLatin1String("07")) continue;
        const QString deviceDir = devices.filePath(name.section(u':', 0, 0));
        UsbPrinter printer;
        printer.vendorId = ReadAttribute(deviceDir + QStringLiteral("/idVendor")).toLower();
        printer.productId = ReadAttribute(deviceDir + QStringLiteral("/idProduct")).toLower();
        const int bus = ReadAttribute(deviceDir + QStringLiteral("/busnum")).toInt();
        const int device = ReadAttribute(deviceDir + QStringLiteral("/devnum")).toInt();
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

QStringList ParallelNodes(const QString& devRoot)
{
    QStringList nodes;
    for (const QString& folder : {devRoot, devRoot + QStringLiteral("/usb")}) {
        for (const QString& name : QDir(folder).entryList({QStringLiteral("lp*")}, QDir::System | QDir::Files, QDir::Name))
            nodes.append(folder + u'/' + name);
    }
    return nodes;
}

QString GroupOf(const QString& node)
{
    struct stat status {};
    if (::stat(QFile::encodeName(node).constData(), &status) != 0) return {};
    const group* owner = ::getgrgid(status.st_gid);
    return owner ? QString::fromLocal8Bit(owner->gr_name) : QString::number(status.st_gid);
}

}  // namespace

QList<FoundPort> FindPrinterPorts(const QString& sysRoot, const QString& devRoot)
{
    QList<FoundPort> ports;
    int number = 0;
    for (const QString& path : SerialPaths()) {
        ++number;
        ports.append({QStringLiteral("COM"), QStringLiteral("COM%1,BAUDRATE_9600").arg(number), path, {}, {}, {}, {}});
    }
    for (const QString& node : ParallelNodes(devRoot)) ports.append({QStringLiteral("LPT"), node, node, {}, {}, {}, {}});
    for (const UsbPrinter& printer : UsbPrinters(sysRoot, devRoot)) {
        ports.append({QStringLiteral("USB"), QStringLiteral("USB,%1:%2").arg(printer.vendorId, printer.productId), printer.node,
                      printer.vendorId, printer.productId, printer.deviceId, printer.description});
    }
    return ports;
}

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
            const bool matches = byPath ? printer.lpNode == rest
                                        : rest.isEmpty() || rest.toLower() == printer.vendorId + u':' + printer.productId;
            if (!matches) continue;
            problem.node = byPath ? rest : printer.node;
            problem.vendorId = printer.vendorId;
            problem.productId = printer.productId;
            break;
        }
        if (problem.node.isEmpty() && rest.startsWith(u'/')) problem.node = rest;
    } else if (head.startsWith(u'/')) {
        problem.node = head;
    } else if (head.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        const int index = head.mid(3).toInt();
        const QStringList paths = SerialPaths();
        if (index >= 1 && index <= paths.size()) problem.node = paths[index - 1];
    } else if (head.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive)) {
        const int index = head.mid(3).toInt();
        if (index >= 1) problem.node = devRoot + QStringLiteral("/lp%1").arg(index - 1);
    }
    if (problem.node.isEmpty() || !QFileInfo::exists(problem.node)) return problem;
    problem.group = GroupOf(problem.node);
    problem.denied = ::access(QFile::encodeName(problem.node).constData(), R_OK | W_OK) != 0 && errno == EACCES;
    return problem;
}

QString PortAccessHint(const PortAccessProblem& problem)
{
    if (!problem.denied) return {};
    QStringList lines{LangTextWith(QStringLiteral("_Err_PortPermission"), problem.node)};
    if (problem.usb) {
        const QString match = problem.vendorId.isEmpty()
                                  ? QStringLiteral("SUBSYSTEM==\"usb\", ENV{ID_USB_INTERFACES}==\"*:07*\"")
                                  : QStringLiteral("SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\"")
                                        .arg(problem.vendorId, problem.productId);
        lines << LangText(QStringLiteral("_Hint_UdevRule")) << QStringLiteral("  ") + match + QStringLiteral(", TAG+=\"uaccess\"")
              << LangText(QStringLiteral("_Hint_UdevServer"))
              << QStringLiteral("  ") + match + QStringLiteral(", MODE=\"0660\", GROUP=\"lp\"")
              << LangText(QStringLiteral("_Hint_UdevReload"))
              << QStringLiteral("  sudo udevadm control --reload-rules && sudo udevadm trigger");
    } else {
        lines << LangText(QStringLiteral("_Hint_DeviceGroup")).replace(QStringLiteral("%1"), problem.group)
              << QStringLiteral("  sudo usermod -aG %1 $USER").arg(problem.group);
    }
    return lines.join(u'\n');
}
