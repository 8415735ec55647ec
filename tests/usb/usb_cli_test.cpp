// The tool over USB: tagsmith-cli as a program against an emulated USB printer (libusb, and the
// kernel's usblp node), the port discovery on the emulated sysfs, and what an unplugged printer
// leaves the user to read.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <sys/stat.h>

#include "FakeUsbPrinter.h"
#include "PortAccess.h"
#include "cli_fixture.h"
#include "rendek.h"

namespace clitest {
namespace {

// Runs the command-line program as a child process against a printer emulated on USB, then
// compares what it printed or saved with the state of the printer model held in the test process.
// Start comes first in each test: it builds the model, puts the emulated device on top of it and
// writes the printer list whose first row Run selects. Two tests start the program through
// QProcess themselves, to change its user or to act while it is still running, and the last one
// calls the Prt functions inside the test process.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    // The i / 256 term is needed because i * 7 alone repeats every 256 bytes: byte 256 would be 0
    // like byte 0, but becomes 1. A 256-byte stretch lost or doubled on the way therefore shows in
    // the bytes after it.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

void WriteBytes(const QString& path, const std::vector<uint8_t>& bytes)
{
    WriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

class UsbCli : public CliTest {
protected:
    void SetUp() override
    {
        std::string why;
        // The skip returns before CliTest::SetUp has run, and GoogleTest then leaves out the test
        // body as well.
        if (!FakeUsbPrinter::Available(&why)) GTEST_SKIP() << why;
        CliTest::SetUp();
    }

    // The printer on USB, row 1 of the printer list through libusb (or its usblp node).
    void Start(const QString& type, virtualprinter::Profile profile, bool usblp = false)
    {
        printer = std::make_unique<virtualprinter::VirtualPrinter>(std::move(profile));
        // The usblp node is asked for on every start, so both paths to the same device exist; the
        // usblp argument only chooses which port string goes into the list.
        usb = std::make_unique<FakeUsbPrinter>(*printer, FakeUsbOptions{.usblp = true});
        ASSERT_TRUE(usb->ok()) << usb->error();
        port = QString::fromStdString(usblp ? usb->usblpPortString() : usb->portString());
        QFile list(home.path() + QStringLiteral("/files/PrinterList.txt"));
        // Truncating drops any rows already there, so this printer is row 1. The file is closed
        // and flushed when list goes out of scope, before a command can read it.
        ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
        list.write((type + QStringLiteral("|USB|") + port + QStringLiteral("\r\n")).toUtf8());
    }

    CliRun Run(const QStringList& arguments) { return Cli(QStringList{QStringLiteral("-p"), QStringLiteral("1")} + arguments); }

    // Declared before usb so that it is destroyed after it: the emulated device is built on
    // *printer.
    std::unique_ptr<virtualprinter::VirtualPrinter> printer;
    std::unique_ptr<FakeUsbPrinter> usb;
    QString port;
};

// The parameter is Start's usblp argument: false goes through libusb, true through the kernel
// driver's node.
class UsbBlock : public UsbCli, public ::testing::WithParamInterface<bool> {};

TEST_P(UsbBlock, ParameterBlockReadAndWritten)
{
    Start(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"), GetParam());
    const QString backup = FilePath(QStringLiteral("k31.bin"));
    const CliRun read = Run({QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"), backup});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const virtualprinter::Block block = printer->parameterBlock();
    EXPECT_EQ(FileBytes(backup), QByteArray(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size())));

    virtualprinter::Block changed = block;
    // XOR with a nonzero value always gives a different byte, so changed cannot equal the block
    // the printer already holds, and the last check cannot pass without a write. Sealing follows
    // the edit so that it takes in the new byte.
    changed[40] = static_cast<uint8_t>(changed[40] ^ 0x5A);
    virtualprinter::SealBlock(changed);
    WriteBytes(backup, std::vector<uint8_t>(changed.begin(), changed.end()));
    const CliRun write = Run({QStringLiteral("block"), QStringLiteral("write"), backup});
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    // Polled rather than compared once, because the command may exit before the printer model has
    // dealt with the last bytes.
    EXPECT_TRUE(Eventually([&] { return printer->parameterBlock() == changed; }));
}

INSTANTIATE_TEST_SUITE_P(Paths, UsbBlock, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Usblp" : "Libusb"); });

TEST_F(UsbCli, KeySettingsRead)
{
    Start(QStringLiteral("QA"), ShippedProfile("qa.profile"));
    // The expected value comes from the printer model, not from a constant, so the test follows
    // the profile. The model's key is "density", while the program's JSON calls the setting
    // "Density".
    const std::optional<std::string> density = printer->key("density");
    ASSERT_TRUE(density.has_value());
    const CliRun run = Run({QStringLiteral("--json"), QStringLiteral("settings"), QStringLiteral("get")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    bool found = false;
    for (const QJsonValue& value : QJsonDocument::fromJson(run.out.toUtf8()).object().value("settings").toArray()) {
        const QJsonObject setting = value.toObject();
        if (setting.value("name").toString() != QLatin1String("Density")) continue;
        found = true;
        EXPECT_TRUE(setting.value("read").toBool());
        EXPECT_EQ(setting.value("value").toString().toStdString(), *density);
    }
    // Without this check a JSON answer with no Density entry, or one that does not parse, would
    // pass, since the loop would compare nothing.
    EXPECT_TRUE(found) << run.out.toStdString();
}

TEST_F(UsbCli, FontDownloadArrivesWhole)
{
    Start(QStringLiteral("TVK9"), ShippedProfile("qa.profile"));
    std::vector<uint8_t> font = Pattern(40 * 1024);
    // It starts as a TrueType font does (version 1.0, one table), which is checked before sending.
    const uint8_t header[] = {0, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0, 0};
    // Overwrites the first 12 bytes in place, so the font stays 40960 bytes long. It has to happen
    // before the file is written, as font is also what the stored copy is compared with.
    std::copy(std::begin(header), std::end(header), font.begin());
    WriteBytes(FilePath(QStringLiteral("SANS.TTF")), font);
    const CliRun run = Run({QStringLiteral("download"), QStringLiteral("font"), FilePath(QStringLiteral("SANS.TTF"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The font is stored under the file's name with "E_" in front. Comparing the vectors checks
    // length and content together.
    EXPECT_EQ(printer->storedFile("fonts", "E_SANS.TTF"), font);
}

TEST_F(UsbCli, FirmwareUpdateApplied)
{
    virtualprinter::Profile profile = ShippedProfile("qa.profile");
    // Set before Start, which hands the profile to the printer. At 16384 bytes a pack, the
    // 40000-byte body alone does not fit in two packs (32768), so the update has to cross pack
    // boundaries.
    profile.packLength = 16 * 1024;
    Start(QStringLiteral("K31P"), profile);
    const std::vector<uint8_t> image = virtualprinter::MakeFirmwareImage(Pattern(40000), {3, 1, 4, 0});
    WriteBytes(FilePath(QStringLiteral("fw.bin")), image);
    const CliRun run = Run({QStringLiteral("download"), QStringLiteral("firmware"), FilePath(QStringLiteral("fw.bin"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(printer->updatesCompleted(), 1);
}

// What the machine shows of the printer: the port string, its device node, the ids, the IEEE
// 1284 id the printer driver reads, and the node each USB port string leads to.
TEST_F(UsbCli, DiscoveryFindsThePrinterOnTheEmulatedBus)
{
    Start(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    // Start sets only the usblp option, so a default-constructed FakeUsbOptions holds the same
    // IEEE 1284 id as the running device.
    const FakeUsbOptions options;
    const QString ieee1284 = QString::fromStdString(options.ieee1284Id);
    QList<FoundPort> found;
    // Ports of other kinds depend on the machine running the test, so only the USB ones are
    // counted.
    for (const FoundPort& port : FindPrinterPorts())
        if (port.kind == QLatin1String("USB")) found.append(port);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].portString, QStringLiteral("USB,1fc9:2016"));
    EXPECT_EQ(found[0].node, QStringLiteral("/dev/bus/usb/001/002"));
    EXPECT_EQ(found[0].vendorId + u':' + found[0].productId, QStringLiteral("1fc9:2016"));
    EXPECT_EQ(found[0].deviceId, ieee1284);
    EXPECT_EQ(found[0].description, QStringLiteral("Virtual Label Printer"));

    // Three spellings of the port: bare "USB" with no ids, ids in upper-case hex, and the driver's
    // node given directly. The vendor id is expected in lower case for all of them, even where the
    // string carries no ids.
    const struct {
        const char* portString;
        const char* node;
    } nodes[] = {{"USB", "/dev/bus/usb/001/002"}, {"USB,1FC9:2016", "/dev/bus/usb/001/002"}, {"USB,/dev/usb/lp0", "/dev/usb/lp0"}};
    for (const auto& row : nodes) {
        const PortAccessProblem problem = DiagnosePortAccess(QString::fromLatin1(row.portString));
        EXPECT_EQ(problem.node, QString::fromLatin1(row.node)) << row.portString;
        EXPECT_TRUE(problem.usb) << row.portString;
        EXPECT_EQ(problem.vendorId, QStringLiteral("1fc9")) << row.portString;
    }

    // The printer manager's port choice lists the kernel driver's node (ParallelPortNodes).
    EXPECT_TRUE(ParallelPortNodes().contains(QStringLiteral("/dev/usb/lp0"))) << ParallelPortNodes().join(u' ').toStdString();

    // Called through Cli rather than Run, as listing ports needs no printer chosen with -p. The
    // fields of a row are separated by tabs.
    const CliRun ports = Cli({QStringLiteral("ports")});
    ASSERT_EQ(ports.exitCode, 0) << ports.err.toStdString();
    EXPECT_TRUE(ports.out.contains(QStringLiteral("USB\tUSB,1fc9:2016\t/dev/bus/usb/001/002\t1fc9:2016\t") + ieee1284))
        << ports.out.toStdString();
}

// A user the device node keeps out is told which node and given the udev rule for the printer's
// ids, by the port list itself.
TEST_F(UsbCli, PortListGivesTheRemedyToAUserTheNodeKeepsOut)
{
    Start(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    const QString root = QString::fromStdString(usb->rootDirectory());
    // The node's path below is built on root; with an empty root it would name the machine's own
    // /dev/bus/usb/001/002, so this is checked before any mode is changed.
    ASSERT_FALSE(root.isEmpty());
    // Another user must reach the testbed and the program folder, but not the printer's node.
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    // 0600 leaves access to the owner alone, so user 65534 is refused.
    ASSERT_EQ(::chmod(QFile::encodeName(root + QStringLiteral("/dev/bus/usb/001/002")).constData(), 0600), 0);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAGSMITH_HOME"), home.path());
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    // Supplementary groups are cleared too, since they would otherwise stay with the new user and
    // could still grant access.
    process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                              QStringLiteral("--clear-groups"), QStringLiteral(TAGSMITH_CLI), QStringLiteral("ports")});
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString all = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    // A node that cannot be opened is a finding of the list, not a failure of the command, so the
    // status stays 0.
    ASSERT_EQ(process.exitCode(), 0) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("/dev/bus/usb/001/002"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("ATTRS{idVendor}==\"1fc9\", ATTRS{idProduct}==\"2016\""))) << all.toStdString();
}

// Pulled out while the printer is answering: the command ends with the port error status and
// says in words that the printer was unplugged.
TEST_F(UsbCli, UnplugMidExchangeIsReportedInWords)
{
    Start(QStringLiteral("K31"), ShippedProfile("demo-k31.profile"));
    virtualprinter::Faults slow;
    // Holding each answer back for half a second leaves time to pull the cable while the command
    // is still waiting.
    slow.delayMs = 500;
    printer->setFaults(slow);
    // Started directly because Run returns only with the finished command's result, and the
    // unplugging has to happen in between.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAGSMITH_HOME"), home.path());
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TAGSMITH_CLI),
                  {QStringLiteral("-p"), QStringLiteral("1"), QStringLiteral("block"), QStringLiteral("read"), QStringLiteral("-o"),
                   FilePath(QStringLiteral("k31.bin"))});
    ASSERT_TRUE(process.waitForStarted());
    // Waiting for a pending IN transfer, for up to 10 seconds, ensures that the command has opened
    // the device and is reading when the cable goes.
    ASSERT_TRUE(usb->waitForPendingTransfer(true, 10000));
    usb->unplug();
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("the printer was unplugged"))) << err.toStdString();
    // A failed read must leave no file behind that could be taken for a backup.
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("k31.bin"))));
}

// Rendek hands the port's code on: the caller's result text says the device is gone.
TEST_F(UsbCli, RendekReportsTheUnpluggedPrinter)
{
    Start(QStringLiteral("B5"), ShippedProfile("cpcl.profile"));
    void* handle = nullptr;
    ASSERT_EQ(PrtPrinterCreatorA(&handle, "RX100"), 0);
    // Takes the port string directly, so the row Start wrote to the printer list plays no part
    // here.
    ASSERT_EQ(PrtPortOpenA(handle, usb->portString().c_str()), 0);
    usb->unplug();
    // 19 is the length of the text with its CR and LF, without the terminating zero. The port was
    // opened before the unplugging, so the failure has to come from the write.
    const int32_t result = PrtWriteData(handle, "! 0 200 200 210 1\r\n", 19);
    EXPECT_EQ(result, -1104);
    char text[256];
    ASSERT_EQ(PrtFormatErrorA(result, 1, text, 0, sizeof text), 0);
    EXPECT_NE(std::string(text).find("No IO Device"), std::string::npos) << text;
    // Closing and destroying must still succeed with the device gone, and in this order, as the
    // port belongs to the handle.
    EXPECT_EQ(PrtPortClose(handle), 0);
    EXPECT_EQ(PrtPrinterDestroy(handle), 0);
}

}  // namespace
}  // namespace clitest
