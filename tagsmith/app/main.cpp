// tagsmith: the service tool for thermal label printers.
//
//   tagsmith [-CN|-EN|-TW|-JP|-RU|-PT|-ES]
//   tagsmith --demo [language]          demo program folder with virtual printers on loopback
//   tagsmith --screenshot <ClassName|main> <out.png> [language]
//   tagsmith --help | --version
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DialogFactory.h"
#include "FormMain_Label.h"
#include "FormPrinterManage_Label.h"
#include "PrinterList.h"
#include "QtUiServices.h"
#include "mdlFunction.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

#ifndef TAGSMITH_VERSION
#define TAGSMITH_VERSION "0.0.0"
#endif

namespace {

constexpr const char* UsageText =
    "Usage: tagsmith [LANGUAGE]\n"
    "       tagsmith --demo [LANGUAGE]\n"
    "       tagsmith [--demo] --screenshot <ClassName|main> <out.png> [LANGUAGE]\n"
    "       tagsmith --help | --version\n"
    "\n"
    "The service tool for thermal label printers: keeps a list of printers, tests their\n"
    "connections, reads and changes their settings, sends commands and downloads files.\n"
    "\n"
    "  LANGUAGE       -CN, -EN, -TW, -JP, -RU, -PT or -ES (exactly so): the language of the\n"
    "                 texts; without it the system language is used.\n"
    "  --demo         runs with a demo program folder (TAGSMITH_HOME, else\n"
    "                 ~/.local/share/tagsmith-demo) whose printer list reaches three virtual\n"
    "                 printers started on 127.0.0.1:19100-19102 (a TSPL label printer, a\n"
    "                 key-protocol printer and a CPCL printer) and one USB printer. The folder\n"
    "                 is seeded from the shipped configuration when it has no printer list;\n"
    "                 the printers stop when the tool quits and record their exchanges in\n"
    "                 its transcripts/ folder.\n"
    "  --screenshot   shows the main window (main) or the dialog of that class off screen and\n"
    "                 saves a picture of it as PNG; needs no display.\n"
    "\n"
    "Environment: TAGSMITH_HOME sets the program folder (configuration in files/, icon in\n"
    "icons/); otherwise it is the folder of the program file.\n";

struct Options {
    bool demo = false;
    bool screenshot = false;
    QString screenshotClass;
    QString screenshotFile;
    QStringList remaining;  // the first one is the language switch
};

bool ParseOptions(int argc, char** argv, Options& options, QString& error)
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--demo")) {
            options.demo = true;
        } else if (argument == QLatin1String("--screenshot")) {
            if (i + 2 >= argc) {
                error = QStringLiteral("--screenshot needs a class name (or main) and an output file");
                return false;
            }
            options.screenshot = true;
            options.screenshotClass = QString::fromLocal8Bit(argv[++i]);
            options.screenshotFile = QString::fromLocal8Bit(argv[++i]);
        } else {
            options.remaining.append(argument);
        }
    }
    return true;
}

// ---- Demo ----------------------------------------------------------------------------------------

constexpr uint16_t DemoBasePort = 19100;

QString DemoHome()
{
    const QString home = qEnvironmentVariable("TAGSMITH_HOME");
    if (!home.isEmpty()) return QDir::cleanPath(home);
    return QDir::homePath() + QStringLiteral("/.local/share/tagsmith-demo");
}

// Copies the shipped files/ and icons/ into the demo folder, keeping files already there.
bool CopyShippedConfiguration(const QString& source, const QString& target, QString& error)
{
    for (const char* folder : {"files", "icons"}) {
        const QString from = source + u'/' + QLatin1String(folder);
        if (!QFileInfo(from).isDir()) continue;
        QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString relative = QDir(source).relativeFilePath(file);
            const QString destination = target + u'/' + relative;
            if (QFileInfo::exists(destination)) continue;
            QDir().mkpath(QFileInfo(destination).absolutePath());
            if (!QFile::copy(file, destination)) {
                error = QStringLiteral("cannot copy %1 to %2").arg(file, destination);
                return false;
            }
        }
    }
    return true;
}

// A type of the company list that fits: first one accepted by the test, else the fallback.
template <typename Test>
QString PickType(const QStringList& types, Test test, const QString& fallback)
{
    for (const QString& type : types) {
        if (test(type)) return type;
    }
    return fallback;
}

QString ParameterSet(const QString& key) { return ReadIniValue(PrinterTypeListFileName, ParameterSetSection, key); }
QString ProtocolList(const QString& key) { return ReadIniValue(ProtocolTypeFileName, QStringLiteral("Protocol"), key); }

// The demo printer list: printer types of the shipped configuration that behave like the three
// virtual printers, each on its loopback port, and one USB entry.
QStringList DemoPrinterListLines()
{
    const QStringList types = ReadTextLines(FilesFolder() + CompanyPrinterListFileName);
    const QString gds = ParameterSet(QStringLiteral("GDS"));
    const QString twoLanguages = ParameterSet(QStringLiteral("HaveTwoProtocol"));
    const QString cpcl = ProtocolList(QStringLiteral("CPCL"));
    const QString esc = ProtocolList(QStringLiteral("ESC"));
    const QString zpl = ProtocolList(QStringLiteral("ZPL"));
    auto plainTspl = [&](const QString& type) {
        return !TypeListedEnclosed(type, gds) && !TypeListedTrailing(type, gds) &&
               !TypeListedEnclosed(type, twoLanguages) && !TypeListedEnclosed(type, cpcl) &&
               !TypeListedEnclosed(type, esc) && !TypeListedEnclosed(type, zpl);
    };
    auto keyProtocol = [&](const QString& type) { return TypeListedEnclosed(type, gds); };
    auto cpclOnly = [&](const QString& type) {
        return TypeListedEnclosed(type, cpcl) && !TypeListedEnclosed(type, twoLanguages) &&
               !TypeListedTrailing(type, gds);
    };
    const QString tsplType = PickType(types, plainTspl, types.value(0, QStringLiteral("VP-T200")));
    const QString keyType = PickType(types, keyProtocol, QStringLiteral("VP-G420"));
    const QString cpclType = PickType(types, cpclOnly, QStringLiteral("VP-M300"));
    auto net = [](uint16_t port) { return QStringLiteral("NET|NET,127.0.0.1:%1").arg(port); };
    return {
        tsplType + u'|' + net(DemoBasePort),
        keyType + u'|' + net(DemoBasePort + 1),
        cpclType + u'|' + net(DemoBasePort + 2),
        types.value(0, tsplType) + QStringLiteral("|USB|USB"),
    };
}

// Sets up the demo program folder; false with a reason when it cannot be made.
bool PrepareDemoHome(const QString& home, const QString& shippedFolder, QString& error)
{
    if (!QDir().mkpath(home + QStringLiteral("/files"))) {
        error = QStringLiteral("cannot create %1").arg(home);
        return false;
    }
    qputenv("TAGSMITH_HOME", QFile::encodeName(home));
    if (QFileInfo::exists(home + QStringLiteral("/files/") + PrinterListFileName)) return true;
    if (!CopyShippedConfiguration(shippedFolder, home, error)) return false;
    QString writeError;
    if (!WritePrinterListLines(DemoPrinterListLines(), &writeError)) {
        error = QStringLiteral("cannot write the demo printer list: %1").arg(writeError);
        return false;
    }
    return true;
}

virtualprinter::Profile TsplLabelPrinter()
{
    virtualprinter::Profile profile;
    profile.printerType = "VP-T200";
    profile.language = "TSPL";
    profile.keyProtocol = false;
    profile.answersProbe = false;
    profile.version = {1, 2, 3};
    profile.serialNumber = "5230012345";
    profile.block[1] = 0x08;  // density
    profile.block[2] = 0x04;  // speed
    virtualprinter::SealBlock(profile.block);
    return profile;
}

virtualprinter::Profile KeyProtocolPrinter()
{
    virtualprinter::Profile profile;
    profile.printerType = "VP-G420";
    profile.language = "ZPL";
    profile.keyProtocol = true;
    profile.answersProbe = false;
    profile.version = {3, 1, 4};
    profile.serialNumber = "5250077777";
    profile.dpi = 300;
    profile.keys["ppl"] = "zpl";
    profile.keys["version"] = "V3.1.4";
    profile.keys["mileage"] = "1000";
    profile.keys["factory_produce_time"] = "20250616";
    return profile;
}

virtualprinter::Profile CpclPrinter()
{
    virtualprinter::Profile profile;
    profile.printerType = "VP-M300";
    profile.language = "CPCL";
    profile.keyProtocol = false;
    profile.answersProbe = false;
    profile.version = {1, 4, 2};
    profile.serialNumber = "5260033333";
    profile.journey = 3000;
    return profile;
}

// The three virtual printers of the demo, served on loopback while the tool runs.
class DemoPrinters {
public:
    void Start(const QString& home)
    {
        const std::pair<virtualprinter::Profile, const char*> printers[] = {
            {TsplLabelPrinter(), "tspl"}, {KeyProtocolPrinter(), "key-protocol"}, {CpclPrinter(), "cpcl"}};
        QDir().mkpath(home + QStringLiteral("/transcripts"));
        uint16_t port = DemoBasePort;
        for (const auto& [profile, name] : printers) {
            auto printer = std::make_unique<virtualprinter::VirtualPrinter>(profile);
            printer->openTranscriptFile(
                QFile::encodeName(home + QStringLiteral("/transcripts/%1.log").arg(QLatin1String(name))).toStdString());
            auto server = std::make_unique<virtualprinter::TcpServer>(*printer);
            std::string error;
            if (server->Listen("127.0.0.1", port, &error)) {
                std::fprintf(stderr, "tagsmith: virtual %s printer on NET,127.0.0.1:%u\n", name, port);
            } else {
                std::fprintf(stderr, "tagsmith: virtual %s printer not started on port %u: %s\n", name, port,
                             error.c_str());
            }
            printers_.push_back(std::move(printer));
            servers_.push_back(std::move(server));
            ++port;
        }
    }

    ~DemoPrinters()
    {
        // Servers first: they use their printers until stopped.
        for (auto& server : servers_) server->Stop();
        servers_.clear();
        printers_.clear();
    }

private:
    std::vector<std::unique_ptr<virtualprinter::VirtualPrinter>> printers_;
    std::vector<std::unique_ptr<virtualprinter::TcpServer>> servers_;
};

// ---- Screenshot ------------------------------------------------------------------------------------

void SettleEvents()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

int TakeScreenshot(T_frmMain_Label& mainWindow, const QString& className, const QString& file)
{
    mainWindow.show();
    SettleEvents();
    QWidget* target = &mainWindow;
    std::unique_ptr<QDialog> ownedDialog;
    if (className == QLatin1String("T_frmPrinterManage_Label")) {
        target = mainWindow.PrinterManager();
    } else if (className != QLatin1String("main") && className != QLatin1String("T_frmMain_Label")) {
        ownedDialog.reset(DialogFactory::Instance().Create(className, &mainWindow));
        if (!ownedDialog) {
            std::fprintf(stderr, "tagsmith: no window of class %s in this build\n", qUtf8Printable(className));
            const QStringList known = DialogFactory::Instance().RegisteredNames();
            std::fprintf(stderr, "known: main T_frmPrinterManage_Label %s\n", qUtf8Printable(known.join(u' ')));
            return 2;
        }
        target = ownedDialog.get();
    }
    if (target != &mainWindow) {
        target->show();
        SettleEvents();
    }
    const QPixmap picture = target->grab();
    if (picture.isNull() || !picture.save(file, "PNG")) {
        std::fprintf(stderr, "tagsmith: cannot write %s\n", qUtf8Printable(file));
        return 1;
    }
    std::printf("%s: %dx%d\n", qUtf8Printable(file), picture.width(), picture.height());
    if (target != &mainWindow) target->hide();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(UsageText, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("tagsmith %s\n", TAGSMITH_VERSION);
            return 0;
        }
    }
    Options options;
    QString error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "tagsmith: %s\n%s", qUtf8Printable(error), UsageText);
        return 2;
    }
    // Pictures are taken off screen; no display is needed for them.
    if (options.screenshot && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("tagsmith"));
    application.setApplicationVersion(QStringLiteral(TAGSMITH_VERSION));

    DemoPrinters demoPrinters;
    if (options.demo) {
        const QString home = DemoHome();
        if (!PrepareDemoHome(home, QCoreApplication::applicationDirPath(), error)) {
            std::fprintf(stderr, "tagsmith: %s\n", qUtf8Printable(error));
            return 1;
        }
        std::fprintf(stderr, "tagsmith: demo program folder %s\n", qUtf8Printable(home));
        demoPrinters.Start(home);
    }

    // A picture is taken unattended: messages a window shows on the way go to stderr instead of
    // waiting in a box nobody sees.
    QtUiServices uiServices;
    if (!options.screenshot) SetUiServices(&uiServices);

    int result = 0;
    {
        T_frmMain_Label mainWindow;
        mainWindow.FormCreate(options.remaining);
        if (options.screenshot) {
            result = TakeScreenshot(mainWindow, options.screenshotClass, options.screenshotFile);
        } else {
            mainWindow.show();
            result = application.exec();
        }
    }
    SetUiServices(nullptr);
    return result;
}
