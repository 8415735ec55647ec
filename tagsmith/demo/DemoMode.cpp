/*
 * Sets up a demo folder and serves virtual printers that its printer list points to. PrepareHome
 * copies the shipped files and writes the list; VirtualPrinters::Start then loads the same
 * profiles and listens on loopback. The list and the servers agree on ports because both walk
 * Printers in order and count one port per entry, starting from BasePort unless Start is given
 * another base. Files already in the demo folder win over shipped ones throughout.
 */
#include "DemoMode.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <string>

#include "PrinterList.h"
#include "FileAccess.h"
#include "mdlGlobal.h"

namespace demo {
namespace {

QString NetRow(const QString& type, uint16_t port)
{
    return type + QStringLiteral("|NET|NET,127.0.0.1:%1").arg(port);
}

// Copies the files of the shipped folders into the demo folder, keeping files already there.
bool CopyShipped(const QString& source, const QString& target, const QStringList& folders, QString& error)
{
    for (const QString& folder : folders) {
        const QString from = source + u'/' + folder;
        // A folder that is not shipped is skipped and is no error.
        if (!QFileInfo(from).isDir()) continue;
        QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The path is taken relative to source, not to from, so the folder's own name is kept:
            // source/profiles/qa.profile goes to target/profiles/qa.profile.
            const QString destination = target + u'/' + QDir(source).relativeFilePath(file);
            // This keeps the user's edits. It also has to come before the copy, since QFile::copy
            // refuses an existing target and that would be reported as a failure.
            if (QFileInfo::exists(destination)) continue;
            // QFile::copy creates no folders, so subfolders must exist first; if one cannot be
            // made, the copy fails and reports it.
            QDir().mkpath(QFileInfo(destination).absolutePath());
            if (!QFile::copy(file, destination)) {
                error = QStringLiteral("cannot copy %1 to %2").arg(file, destination);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

QString Home()
{
    const QString home = qEnvironmentVariable("TAGSMITH_HOME");
    if (!home.isEmpty()) return QDir::cleanPath(home);
    return QDir::homePath() + QStringLiteral("/.local/share/tagsmith-demo");
}

QString ProfilePath(const QString& home, const QString& shippedFolder, const DemoPrinter& printer)
{
    const QString name = QStringLiteral("/profiles/") + QLatin1String(printer.profileFile);
    // The shipped path is returned without a check, so a profile missing in both places shows up
    // as a load failure in the caller.
    return QFileInfo::exists(home + name) ? home + name : shippedFolder + name;
}

bool LoadPrinterProfile(const QString& home, const QString& shippedFolder, const DemoPrinter& printer,
                        virtualprinter::Profile& profile, QString& error)
{
    std::string reason;
    const QString path = ProfilePath(home, shippedFolder, printer);
    if (virtualprinter::LoadProfile(QFile::encodeName(path).toStdString(), profile, reason)) return true;
    error = QString::fromStdString(reason);
    return false;
}

QStringList PrinterListLines(const QString& home, const QString& shippedFolder)
{
    QStringList lines;
    uint16_t port = BasePort;
    QString firstType;
    for (const DemoPrinter& printer : Printers) {
        virtualprinter::Profile profile;
        QString error;
        const QString type = LoadPrinterProfile(home, shippedFolder, printer, profile, error)
                                 ? QString::fromStdString(profile.printerType)
                                 : QString();
        if (!type.isEmpty()) lines.append(NetRow(type, port));
        if (firstType.isEmpty()) firstType = type;
        // The port advances for a profile that failed too, as in Start. If the second of three
        // does not load, the rows carry 19100 and 19102.
        ++port;
    }
    const QStringList types = ReadTextLines(home + QStringLiteral("/files/") + CompanyPrinterListFileName);
    // The first loaded profile's type stands in when the company list has no lines. An empty first
    // line is taken as it is and gives no USB row.
    const QString usbType = types.value(0, firstType);
    if (!usbType.isEmpty()) lines.append(usbType + QStringLiteral("|USB|USB"));
    return lines;
}

bool PrepareHome(const QString& home, const QString& shippedFolder, QString& error)
{
    if (!QDir().mkpath(home + QStringLiteral("/files"))) {
        error = QStringLiteral("cannot create %1").arg(home);
        return false;
    }
    // Set before the early return below, so a folder seeded on an earlier run is also the one
    // Home() answers from here on.
    qputenv("TAGSMITH_HOME", QFile::encodeName(home));
    if (!CopyShipped(shippedFolder, home, {QStringLiteral("profiles")}, error)) return false;
    const QString listPath = home + QStringLiteral("/files/") + PrinterListFileName;
    // The printer list marks a folder as seeded. It is written last, so a run that fails earlier
    // leaves no mark, and the next one tries again and keeps the files already copied. The copy
    // must also precede PrinterListLines, which reads the company list from files/.
    if (QFileInfo::exists(listPath)) return true;
    if (!CopyShipped(shippedFolder, home, {QStringLiteral("files"), QStringLiteral("icons")}, error)) return false;
    QString writeError;
    if (!WritePrinterListLines(PrinterListLines(home, shippedFolder), &writeError, listPath)) {
        error = QStringLiteral("cannot write the demo printer list: %1").arg(writeError);
        return false;
    }
    return true;
}

void VirtualPrinters::Start(const QString& home, const QString& shippedFolder, uint16_t basePort)
{
    QDir().mkpath(home + QStringLiteral("/transcripts"));
    uint16_t port = basePort;
    for (const DemoPrinter& entry : Printers) {
        // Taken before the profile is loaded, so a skipped printer still uses up its port and the
        // later ones match their list rows.
        const uint16_t printerPort = port++;
        virtualprinter::Profile profile;
        QString error;
        if (!LoadPrinterProfile(home, shippedFolder, entry, profile, error)) {
            std::fprintf(stderr, "tagsmith: virtual %s printer not started: %s\n", entry.name, qUtf8Printable(error));
            continue;
        }
        auto printer = std::make_unique<virtualprinter::VirtualPrinter>(profile);
        printer->openTranscriptFile(
            QFile::encodeName(home + QStringLiteral("/transcripts/%1.log").arg(QLatin1String(entry.name))).toStdString());
        // The labels it prints, as pictures beside the transcripts (a folder the profile names wins).
        const std::string labels = profile.labelsFolder.empty()
                                       ? QFile::encodeName(home + QStringLiteral("/labels")).toStdString()
                                       : profile.labelsFolder;
        std::string labelError;
        // A failure here costs the pictures alone; the printer is still served.
        if (!printer->saveLabels(labels, entry.name, &labelError))
            std::fprintf(stderr, "tagsmith: virtual %s printer saves no labels: %s\n", entry.name, labelError.c_str());
        // The server refers to the printer object itself. Holding the printer by unique_ptr keeps
        // its address fixed when the vector grows.
        auto server = std::make_unique<virtualprinter::TcpServer>(*printer);
        std::string reason;
        if (server->Listen("127.0.0.1", printerPort, &reason)) {
            std::fprintf(stderr, "tagsmith: virtual %s printer (%s) on NET,127.0.0.1:%u\n", entry.name,
                         profile.printerType.c_str(), printerPort);
        } else {
            std::fprintf(stderr, "tagsmith: virtual %s printer not started on port %u: %s\n", entry.name, printerPort,
                         reason.c_str());
        }
        printers_.push_back(std::move(printer));
        servers_.push_back(std::move(server));
    }
}

VirtualPrinters::~VirtualPrinters()
{
    // Servers first: they use their printers until stopped.
    for (auto& server : servers_) server->Stop();
    servers_.clear();
    printers_.clear();
}

}  // namespace demo
