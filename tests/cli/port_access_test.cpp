// Printer ports found from sysfs and /dev, the device node behind a port string, and the remedy
// offered when this user may not open it. A made-up sysfs tree stands in for the machine's.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "PortAccess.h"
#include "ScratchProgramFolder.h"

namespace {

void WriteText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text + '\n');
}

class PortTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        sys = root.path() + QStringLiteral("/sys");
        dev = root.path() + QStringLiteral("/dev");
        // A label printer on bus 1 (device 7), bound to the kernel's printer driver as lp0 ...
        const QString printer = sys + QStringLiteral("/bus/usb/devices/1-2");
        WriteText(printer + QStringLiteral("/idVendor"), "2d37");
        WriteText(printer + QStringLiteral("/idProduct"), "62a1");
        WriteText(printer + QStringLiteral("/busnum"), "1");
        WriteText(printer + QStringLiteral("/devnum"), "7");
        WriteText(printer + QStringLiteral("/manufacturer"), "Label Works");
        WriteText(printer + QStringLiteral("/product"), "K31");
        WriteText(printer + QStringLiteral(":1.0/bInterfaceClass"), "07");
        WriteText(printer + QStringLiteral(":1.0/ieee1284_id"), "MFG:Label Works;MDL:K31;CMD:TSPL;");
        QDir().mkpath(printer + QStringLiteral(":1.0/usbmisc/lp0"));
        // ... and a keyboard, which is no printer.
        const QString keyboard = sys + QStringLiteral("/bus/usb/devices/1-3");
        WriteText(keyboard + QStringLiteral("/idVendor"), "046d");
        WriteText(keyboard + QStringLiteral("/idProduct"), "c31c");
        WriteText(keyboard + QStringLiteral(":1.0/bInterfaceClass"), "03");
        WriteText(dev + QStringLiteral("/bus/usb/001/007"), "");
        WriteText(dev + QStringLiteral("/usb/lp0"), "");
        WriteText(dev + QStringLiteral("/lp0"), "");
    }
    QTemporaryDir root;
    QString sys, dev;
};

TEST_F(PortTree, UsbPrintersAndParallelNodesFound)
{
    QList<FoundPort> usb, parallel;
    for (const FoundPort& port : FindPrinterPorts(sys, dev)) {
        if (port.kind == QLatin1String("USB")) usb.append(port);
        if (port.kind == QLatin1String("LPT")) parallel.append(port);
    }
    ASSERT_EQ(usb.size(), 1);
    EXPECT_EQ(usb[0].portString, QStringLiteral("USB,2d37:62a1"));
    EXPECT_EQ(usb[0].node, dev + QStringLiteral("/bus/usb/001/007"));
    EXPECT_EQ(usb[0].deviceId, QStringLiteral("MFG:Label Works;MDL:K31;CMD:TSPL;"));
    EXPECT_EQ(usb[0].description, QStringLiteral("Label Works K31"));
    QStringList nodes;
    for (const FoundPort& port : parallel) nodes.append(port.node);
    EXPECT_EQ(nodes, (QStringList{dev + QStringLiteral("/lp0"), dev + QStringLiteral("/usb/lp0")}));
}

// The printer list's port choice and the port search name the same parallel ports: lp<n> only,
// each folder in numeric order (lp10 after lp2), /dev before /dev/usb.
TEST_F(PortTree, ParallelNodesAreNumberedPrinterDevicesInNumericOrder)
{
    for (const char* name : {"/lp10", "/lp2", "/lpx", "/lp1.bak", "/tty0", "/usb/lp1", "/usb/hiddev0"})
        WriteText(dev + QString::fromLatin1(name), "");
    const QStringList expected{dev + "/lp0", dev + "/lp2", dev + "/lp10", dev + "/usb/lp0", dev + "/usb/lp1"};
    EXPECT_EQ(ParallelPortNodes(dev), expected);
    QStringList found;
    for (const FoundPort& port : FindPrinterPorts(sys, dev))
        if (port.kind == QLatin1String("LPT")) found.append(port.node);
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(ParallelPortNodes(dev + "/none").isEmpty());
}

TEST_F(PortTree, NodeBehindEachPortString)
{
    const struct {
        const char* portString;
        QString node;
        bool usb;
        const char* vendor;
    } cases[] = {
        {"USB", dev + QStringLiteral("/bus/usb/001/007"), true, "2d37"},
        {"USB,2D37:62A1", dev + QStringLiteral("/bus/usb/001/007"), true, "2d37"},
        {"USB,1234:5678", QString(), true, ""},
        {"LPT1", dev + QStringLiteral("/lp0"), false, ""},
        {"NET,10.0.0.5:9100", QString(), false, ""},
        {"MEM,printer", QString(), false, ""},
    };
    for (const auto& row : cases) {
        const PortAccessProblem problem = DiagnosePortAccess(QString::fromLatin1(row.portString), sys, dev);
        EXPECT_EQ(problem.node, row.node) << row.portString;
        EXPECT_EQ(problem.usb, row.usb) << row.portString;
        EXPECT_EQ(problem.vendorId, QString::fromLatin1(row.vendor)) << row.portString;
        // This test may run as root, who is never refused; the node's existence is what counts here.
        if (row.node.isEmpty()) {
            EXPECT_FALSE(problem.denied) << row.portString;
        }
    }
    const PortAccessProblem byPath = DiagnosePortAccess(dev + QStringLiteral("/usb/lp0"), sys, dev);
    EXPECT_EQ(byPath.node, dev + QStringLiteral("/usb/lp0"));
}

TEST(PortAccessHint, UdevRulesForUsbAndTheGroupForSerial)
{
    EXPECT_TRUE(PortAccessHint({}).isEmpty());

    PortAccessProblem usb;
    usb.denied = true;
    usb.usb = true;
    usb.node = QStringLiteral("/dev/bus/usb/001/007");
    usb.vendorId = QStringLiteral("2d37");
    usb.productId = QStringLiteral("62a1");
    const QString usbHint = PortAccessHint(usb);
    EXPECT_TRUE(usbHint.contains(QStringLiteral("/dev/bus/usb/001/007")));
    EXPECT_TRUE(usbHint.contains(QStringLiteral(
        "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"2d37\", ATTRS{idProduct}==\"62a1\", TAG+=\"uaccess\"")));
    EXPECT_TRUE(usbHint.contains(QStringLiteral(
        "SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"2d37\", ATTRS{idProduct}==\"62a1\", MODE=\"0660\", GROUP=\"lp\"")));
    EXPECT_TRUE(usbHint.contains(QStringLiteral("udevadm control --reload-rules && sudo udevadm trigger")));

    PortAccessProblem serial;
    serial.denied = true;
    serial.node = QStringLiteral("/dev/ttyUSB0");
    serial.group = QStringLiteral("dialout");
    const QString serialHint = PortAccessHint(serial);
    EXPECT_TRUE(serialHint.contains(QStringLiteral("/dev/ttyUSB0")));
    EXPECT_TRUE(serialHint.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
    EXPECT_FALSE(serialHint.contains(QStringLiteral("udev")));

    // A node of root's group: nobody should join root; a rule gives the node a group of its own.
    for (const auto& [node, group] : {std::pair{"/dev/ttyACM0", "dialout"}, std::pair{"/dev/lp0", "lp"}}) {
        PortAccessProblem rooted;
        rooted.denied = true;
        rooted.node = QString::fromLatin1(node);
        rooted.group = QStringLiteral("root");
        const QString hint = PortAccessHint(rooted);
        EXPECT_FALSE(hint.contains(QStringLiteral("-aG root"))) << hint.toStdString();
        EXPECT_TRUE(hint.contains(QStringLiteral("KERNEL==\"%1\", GROUP=\"%2\", MODE=\"0660\"")
                                      .arg(QFileInfo(rooted.node).fileName(), QLatin1String(group))))
            << hint.toStdString();
        EXPECT_TRUE(hint.contains(QStringLiteral("sudo usermod -aG %1 $USER").arg(QLatin1String(group)))) << hint.toStdString();
    }
}

// The packaged rule, once installed, replaces the per-device rule to write; the server's group
// rule stays for sessions away from the seat.
TEST(PortAccessHint, InstalledRuleOrTheRuleToWrite)
{
    ScratchProgramFolder folder;
    folder.Install();
    const QString perDevice = QStringLiteral("SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"2d37\", ATTRS{idProduct}==\"62a1\"");
    const QString installed = QStringLiteral("/usr/lib/udev/rules.d/70-tagsmith-printers.rules");
    for (const QString& rule : {QString(), installed}) {
        PortAccessProblem usb;
        usb.denied = true;
        usb.usb = true;
        usb.node = QStringLiteral("/dev/bus/usb/001/007");
        usb.vendorId = QStringLiteral("2d37");
        usb.productId = QStringLiteral("62a1");
        usb.installedRule = rule;
        const QString hint = PortAccessHint(usb);
        SCOPED_TRACE(hint.toStdString());
        EXPECT_TRUE(hint.contains(QStringLiteral("/dev/bus/usb/001/007")));
        EXPECT_EQ(hint.contains(perDevice + QStringLiteral(", TAG+=\"uaccess\"")), rule.isEmpty());
        EXPECT_EQ(hint.contains(QStringLiteral("The rule %1 is installed").arg(installed)), !rule.isEmpty());
        EXPECT_TRUE(hint.contains(perDevice + QStringLiteral(", MODE=\"0660\", GROUP=\"lp\"")));
    }
}

// udev reads the folders in order and the first file of a name wins, so a copy in /etc that
// grants nothing (an empty file, a link to /dev/null) switches the packaged rule off.
TEST(InstalledPrinterRule, FirstFolderWithTheNameDecides)
{
    QTemporaryDir root;
    const QString etc = root.path() + QStringLiteral("/etc"), lib = root.path() + QStringLiteral("/lib");
    const QStringList folders{etc, lib};
    const QString name = QStringLiteral("/70-tagsmith-printers.rules");
    EXPECT_TRUE(InstalledPrinterRule(folders).isEmpty());
    WriteText(lib + name, R"(SUBSYSTEM=="usbmisc", KERNEL=="lp[0-9]*", TAG+="uaccess")");
    EXPECT_EQ(InstalledPrinterRule(folders), lib + name);
    WriteText(etc + name, "# switched off");
    EXPECT_TRUE(InstalledPrinterRule(folders).isEmpty());
    WriteText(etc + name, R"(SUBSYSTEM=="usb", ATTRS{idVendor}=="2d37", TAG+="uaccess")");
    EXPECT_EQ(InstalledPrinterRule(folders), etc + name);
    // The name looked for is the one the packages install.
    const QString packaged = QStringLiteral(VIRTUAL_PROFILES_DIR "../../packaging/udev");
    EXPECT_EQ(InstalledPrinterRule({packaged}), packaged + name);
}

}  // namespace
