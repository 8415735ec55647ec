// A USB label printer for tests, emulated with umockdev: a printer-class device in a sandboxed
// sysfs and /dev whose bulk endpoints lead to a virtual printer's engine, so every wire format
// the virtual printer speaks is there over USB, through the real libusb and usblp code.
//
// How to use it:
//   - Run the test program with LD_PRELOAD=libumockdev-preload.so.0 (tagsmith_test_area's
//     USB_PRINTER option sets it, with the sanitizer runtime in front in a sanitizer build).
//     Without the preload libusb sees no device: skip with the reason,
//         if (!FakeUsbPrinter::Available(&why)) GTEST_SKIP() << why;
//   - One testbed per process, made before the first USB port opens: libusb keeps its context,
//     and with it the first sysfs it saw, for the life of the process. gtest_discover_tests
//     runs each case in a process of its own, so one FakeUsbPrinter per case is right.
//   - Start it with a VirtualPrinter that outlives it:
//         virtualprinter::VirtualPrinter printer(profile);
//         FakeUsbPrinter usb(printer);               // libusb path: usb.portString()
//         FakeUsbPrinter usb(printer, {.usblp = true});  // also usb.usblpPortString()
//     Each claim of the interface (each open of a "USB,<vid>:<pid>" port) is a session of its
//     own; the usblp node is one session for the life of the fixture, as the kernel driver keeps
//     the printer's stream across opens.
//   - Link timing: by default a transfer completes as soon as the printer has the bytes. With
//     FakeUsbOptions::fullSpeed the bulk endpoints keep full-speed timing: 64-byte packets,
//     at most FakeUsbOptions::packetsPerFrame packets in each 1 ms frame, and a transfer is seen
//     complete at the end of the frame that carried its last packet. The printer's own answer
//     time (its LinkModel::answerMs, and Faults::delayMs) runs from the completion of the
//     request's transfer; the link's baud rate plays no part on USB. This is what a benchmark
//     of the USB link wants.
//   - The usbfs descriptor always polls ready, so libusb waits out its time-outs by polling;
//     a reap with a transfer pending but none done waits here up to 1 ms for one to complete
//     (the kernel would let libusb sleep in poll instead). Keep the time-outs of these tests
//     short (ZEMOIO_WRITE_TIMEOUT_MS, read waits).
//   - Faults of the link (the printer's own faults stay in the VirtualPrinter's Faults):
//     setStalled (OUT transfers never complete), setClaimedElsewhere (the interface is busy),
//     a kernel driver bound at the start (FakeUsbOptions::kernelDriverBound: the port has to
//     detach it and attach it again on close), and unplug() (pending transfers fail with
//     -ESHUTDOWN, every later request with -ENODEV, "remove" uevents, the nodes go away).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "virtual_printer.h"

struct FakeUsbOptions {
    uint16_t vendorId = 0x1fc9;
    uint16_t productId = 0x2016;
    std::string manufacturer = "Virtual";
    std::string product = "Label Printer";
    std::string serial = "VP25230001";
    std::string ieee1284Id = "MFG:Virtual;CMD:TSPL,CPCL,ZPL;MDL:Label Printer;CLS:PRINTER;";
    bool usblp = false;              // also serve /dev/usb/lp0 (the kernel's printer driver)
    bool kernelDriverBound = false;  // usblp holds the interface when the test starts
    bool fullSpeed = false;          // full-speed packet timing, see above
    int packetsPerFrame = 19;        // bulk packets a full-speed frame carries at most
    int busNumber = 1;
    int deviceNumber = 2;
};

// What the device did, in order: a claim of the interface (an open of the port), or a bulk
// transfer as it completed.
struct UsbTransfer {
    enum class Kind { Claim,
                      Out,
                      In };
    Kind kind = Kind::Out;
    int length = 0;              // the URB's buffer length
    int actual = 0;              // the bytes that crossed
    std::vector<uint8_t> bytes;  // OUT: those bytes
};

class FakeUsbPrinter {
public:
    explicit FakeUsbPrinter(virtualprinter::VirtualPrinter& printer, FakeUsbOptions options = {});
    ~FakeUsbPrinter();
    FakeUsbPrinter(const FakeUsbPrinter&) = delete;
    FakeUsbPrinter& operator=(const FakeUsbPrinter&) = delete;

    // Whether this process runs under the umockdev preload; why not, in words, when it does not.
    static bool Available(std::string* why = nullptr);

    // The testbed and its devices were made; error() says what failed when not.
    bool ok() const;
    std::string error() const;

    std::string portString() const;       // "USB,1fc9:2016"
    std::string usblpPortString() const;  // "USB,/dev/usb/lp0"
    std::string usbfsNode() const;        // "/dev/bus/usb/001/002"
    std::string usblpNode() const;        // "/dev/usb/lp0"
    std::string sysfsDevice() const;      // "/sys/devices/.../1-1"
    std::string rootDirectory() const;    // the testbed's folder, which holds its sys/ and dev/

    // OUT transfers are taken but never complete (the printer takes no byte) while set.
    void setStalled(bool stalled);
    // Claiming the interface answers EBUSY while set (another program holds it).
    void setClaimedElsewhere(bool claimed);
    // Pulls the cable: pending transfers fail with -ESHUTDOWN, later requests with -ENODEV,
    // "remove" uevents go out and the device leaves sysfs and /dev. Irreversible.
    void unplug();
    // Waits at most timeoutMs until a transfer of that direction (IN when in) is pending, for
    // unplugging mid-transfer. True when one is.
    bool waitForPendingTransfer(bool in, int timeoutMs);

    // What the device saw.
    bool interfaceClaimed() const;
    int interfaceClaims() const;  // how often the interface was claimed: the opens of the port
    bool kernelDriverBound() const;
    int kernelDriverDetaches() const;
    int kernelDriverAttaches() const;
    std::vector<int> outTransferLengths() const;  // each OUT transfer's length, in order
    std::vector<int> inTransferLengths() const;   // each IN transfer's buffer length, in order
    std::vector<uint8_t> receivedBytes() const;   // every byte the OUT endpoint took
    std::vector<UsbTransfer> transfers() const;   // every claim and reaped transfer, in order (not those the unplug ended)

    struct State;

private:
    std::unique_ptr<State> state_;
};
