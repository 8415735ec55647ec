// tagsmith: the service tool for thermal label printers.
//
//   tagsmith [-CN|-EN|-TW|-JP|-RU|-PT|-ES]
//   tagsmith --demo [language]          demo program folder with virtual printers on loopback
//   tagsmith --screenshot <ClassName|main> <out.png> [language]
//   tagsmith --help | --version
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>

#include "DemoMode.h"
#include "DialogFactory.h"
#include "FormMain_Label.h"
#include "FormPrinterManage_Label.h"
#include "ProcessThreads.h"
#include "QtUiServices.h"
#include "mdlGlobal.h"

#ifndef TAGSMITH_VERSION
// Stays a plain string literal, because QStringLiteral and printf's %s both take it directly.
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
    "                 each virtual printer is what its file in the folder's profiles/ says.\n"
    "                 The printers stop when the tool quits; they record their exchanges in\n"
    "                 its transcripts/ folder and save each label they print as a picture\n"
    "                 in its labels/ folder.\n"
    "  --screenshot   shows the main window (main) or the dialog of that class off screen and\n"
    "                 saves a picture of it as PNG; needs no display.\n"
    "\n"
    "Environment: TAGSMITH_HOME sets the program folder (configuration in files/, icon in\n"
    "icons/); otherwise it is the folder of the program file, or the installed data folder\n"
    "(<prefix>/share/tagsmith), in which case the printer list is kept in\n"
    "~/.local/share/tagsmith/files/.\n";

// Filled by ParseOptions. The two screenshot strings hold values only when screenshot is true.
struct Options {
    bool demo = false;
    bool screenshot = false;
    QString screenshotClass;
    QString screenshotFile;
    // Unrecognized arguments also land here without an error, so in "foo -EN" the first entry is
    // foo and -EN does not count.
    QStringList remaining;  // the first one is the language switch
};

// Fails only when --screenshot lacks its operands; error is set then, and options may already be
// partly filled.
bool ParseOptions(int argc, char** argv, Options& options, QString& error)
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--demo")) {
            options.demo = true;
        } else if (argument == QLatin1String("--screenshot")) {
            // Both operands must exist: "tagsmith --screenshot main out.png" has argc 4 and i 1,
            // so 3 >= 4 is false and it passes. Without out.png argc is 3 and the check fails.
            if (i + 2 >= argc) {
                error = QStringLiteral("--screenshot needs a class name (or main) and an output file");
                return false;
            }
            options.screenshot = true;
            // Advancing i consumes the operands, so they are never taken for options or the
            // language switch. If --screenshot is repeated, the last pair wins.
            options.screenshotClass = QString::fromLocal8Bit(argv[++i]);
            options.screenshotFile = QString::fromLocal8Bit(argv[++i]);
        } else {
            options.remaining.append(argument);
        }
    }
    return true;
}

// ---- Screenshot ------------------------------------------------------------------------------------

void SettleEvents()
{
    // One pass is not enough, since handling events can post new ones and timers need time to
    // fire. The sleeps alone make this take at least 200 ms.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// Returns the exit code: 0 when the picture is written, 1 when it is empty or cannot be saved, 2
// for an unknown class. The main window is shown first even for a dialog's picture, because its
// first showing runs the start-up sequence.
int TakeScreenshot(T_frmMain_Label& mainWindow, const QString& className, const QString& file)
{
    mainWindow.show();
    SettleEvents();
    QWidget* target = &mainWindow;
    // Frees a factory-made dialog on every return path, while the main window passed as its parent
    // still exists.
    std::unique_ptr<QDialog> ownedDialog;
    if (className == QLatin1String("T_frmPrinterManage_Label")) {
        // Belongs to the main window, so it must not go into ownedDialog, which would delete it.
        target = mainWindow.PrinterManager();
    } else if (className != QLatin1String("main") && className != QLatin1String("T_frmMain_Label")) {
        ownedDialog.reset(DialogFactory::Instance().Create(className, &mainWindow));
        if (!ownedDialog) {
            std::fprintf(stderr, "tagsmith: no window of class %s in this build\n", qUtf8Printable(className));
            // The factory's names are preceded by the two that are handled above without it.
            const QStringList known = DialogFactory::Instance().RegisteredNames();
            std::fprintf(stderr, "known: main T_frmPrinterManage_Label %s\n", qUtf8Printable(known.join(u' ')));
            return 2;
        }
        target = ownedDialog.get();
    }
    if (target != &mainWindow) {
        // Plain show() returns at once; a modal showing would block here with nobody to close the
        // dialog.
        target->show();
        SettleEvents();
    }
    const QPixmap picture = target->grab();
    // The format is given explicitly, so the file is PNG whatever its extension.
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
    // Looked for before any other parsing, so help and version work without a display and even
    // beside an incomplete --screenshot. Whichever comes first wins.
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

    // Counted before the application object exists, so Qt's threads are not part of the baseline.
    const int threadsAtStart = ProcessThreadCount();
    int result = 0;
    {
        // Qt picks its platform plugin while this is constructed, so the options had to be parsed
        // and QT_QPA_PLATFORM set before it.
        QApplication application(argc, argv);
        application.setApplicationName(QStringLiteral("tagsmith"));
        application.setApplicationVersion(QStringLiteral(TAGSMITH_VERSION));

        // Declared outside the if and ahead of the window, so the printers outlive the window that
        // may talk to them. Without --demo the object is never started.
        demo::VirtualPrinters demoPrinters;
        if (options.demo) {
            const QString home = demo::Home();
            // The shipped configuration and profiles: beside the program, or installed for it.
            const QString shipped = QDir::cleanPath(InstalledProgramFolder());
            // The folder must be ready before the printers start from it and the window loads its
            // list.
            if (!demo::PrepareHome(home, shipped, error)) {
                std::fprintf(stderr, "tagsmith: %s\n", qUtf8Printable(error));
                return 1;
            }
            std::fprintf(stderr, "tagsmith: demo program folder %s\n", qUtf8Printable(home));
            demoPrinters.Start(home, shipped);
        }

        // A picture is taken unattended: messages a window shows on the way go to stderr instead of
        // waiting in a box nobody sees.
        QtUiServices uiServices;
        if (!options.screenshot) SetUiServices(&uiServices);

        {
            // The inner block destroys the window while the message services, the demo printers
            // and the application still exist; a widget must not outlive QApplication.
            T_frmMain_Label mainWindow;
            // Must precede the first showing, which runs the start-up sequence. For "--demo -EN"
            // the list passed is just -EN.
            mainWindow.FormCreate(options.remaining);
            if (options.screenshot) {
                result = TakeScreenshot(mainWindow, options.screenshotClass, options.screenshotFile);
            } else {
                mainWindow.show();
                result = application.exec();
            }
        }
        // Unregisters the pointer before uiServices, a local of this block, is destroyed.
        SetUiServices(nullptr);
    }
#ifdef __SANITIZE_ADDRESS__
    // Qt's pooled paint threads end after the application object; the leak check at exit must
    // not catch them half gone.
    WaitForThreadCount(threadsAtStart, 1000);
#else
    (void)threadsAtStart;
#endif
    // Either the event loop's exit code or the one from TakeScreenshot.
    return result;
}
