// A virtual printer behind an in-process MEM port that becomes the tool's current port: the
// printer every exchange test talks to. A fixture derives from it (next to ::testing::Test) and
// keeps `printer` and `peer` for its cases; each start takes a port name never used before in
// the process, so a late session of an earlier case can never reach the new printer.
#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "mdlGlobal.h"
#include "virtual_printer.h"

class MemPrinter {
protected:
    // Starts a printer of that profile behind "MEM,<prefix><n>" and makes it the current port.
    // The printer object of the tool is left to the fixture (its binding may differ).
    void StartMemPrinter(virtualprinter::Profile profile, const std::string& prefix)
    {
        static int counter = 0;
        peer.reset();
        printer = std::make_unique<virtualprinter::VirtualPrinter>(std::move(profile));
        peer = std::make_unique<virtualprinter::MemPeer>(*printer, prefix + std::to_string(++counter));
        ASSERT_TRUE(peer->registered()) << peer->portString();
        CurPortString = QString::fromStdString(peer->portString());
    }

    // The port goes before the printer behind it.
    void StopMemPrinter()
    {
        peer.reset();
        printer.reset();
    }

    // The kinds of the requests the printer received, in order.
    std::vector<std::string> ReceivedKinds() const
    {
        std::vector<std::string> kinds;
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In) kinds.push_back(entry.kind);
        return kinds;
    }

    // The bytes of each request the printer received, in order.
    std::vector<std::vector<uint8_t>> ReceivedRequests() const
    {
        std::vector<std::vector<uint8_t>> requests;
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In)
                requests.emplace_back(entry.bytes.begin(), entry.bytes.end());
        return requests;
    }

    std::unique_ptr<virtualprinter::VirtualPrinter> printer;
    std::unique_ptr<virtualprinter::MemPeer> peer;
};
