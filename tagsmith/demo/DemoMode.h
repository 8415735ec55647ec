// The demo mode of the tool: a program folder of its own whose printer list reaches virtual
// printers that the tool serves on loopback while it runs. Each virtual printer is what its
// profile file says (virtualprinter/profiles, installed beside the configuration); the printer
// list row takes its printer type from the profile.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "virtual_printer.h"

namespace demo {

constexpr uint16_t BasePort = 19100;

struct DemoPrinter {
    const char* name;         // for messages and the transcript file
    const char* profileFile;  // in the profiles/ folder
};

// The demo's printers, on BasePort, BasePort + 1, ... in this order.
inline constexpr DemoPrinter Printers[] = {
    {"tspl", "demo-k31.profile"},
    {"key-protocol", "qa.profile"},
    {"cpcl", "demo-b5.profile"},
};

// TAGSMITH_HOME when set, else ~/.local/share/tagsmith-demo.
QString Home();

// The profile file of a demo printer: the demo folder's own copy (which the user may edit), else
// the shipped one.
QString ProfilePath(const QString& home, const QString& shippedFolder, const DemoPrinter& printer);

// Loads a demo printer's profile; false with the reason when it cannot be read.
bool LoadPrinterProfile(const QString& home, const QString& shippedFolder, const DemoPrinter& printer,
                        virtualprinter::Profile& profile, QString& error);

// The demo printer list: one NET row per demo printer whose profile loads (its printer type, its
// loopback port) and one USB row with the first type of the company list.
QStringList PrinterListLines(const QString& home, const QString& shippedFolder);

// Makes the demo folder and points TAGSMITH_HOME at it. A folder without printer list is seeded
// from the shipped configuration (files/, icons/) and gets the demo printer list; the profiles
// the folder lacks are copied every time. False with a reason when it cannot be made.
bool PrepareHome(const QString& home, const QString& shippedFolder, QString& error);

// The demo's virtual printers, served on loopback until this object goes.
class VirtualPrinters {
public:
    // Starts every printer whose profile loads; reports each on stderr. Transcripts go to
    // home/transcripts/<name>.log, the pictures of the labels printed to home/labels
    // (<time>-<name>-job<N>-<label>.png; the profile's labels= folder wins).
    void Start(const QString& home, const QString& shippedFolder, uint16_t basePort = BasePort);
    ~VirtualPrinters();

    // The running printers, in the order of Printers (tests).
    const std::vector<std::unique_ptr<virtualprinter::VirtualPrinter>>& Running() const { return printers_; }

private:
    std::vector<std::unique_ptr<virtualprinter::VirtualPrinter>> printers_;
    std::vector<std::unique_ptr<virtualprinter::TcpServer>> servers_;
};

}  // namespace demo
