// The emulated USB printer: usbfs requests answered on umockdev's worker thread, the usblp node
// served from a thread of its own. See FakeUsbPrinter.h.
#include "FakeUsbPrinter.h"

#include <filesystem>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <umockdev.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// Both endpoint descriptors announce this size and Schedule divides by it, so the advertised
// packet size and the simulated bus time stay in step.
constexpr int kPacketSize = 64;
constexpr uint8_t kEndpointOut = 0x01;
// The top bit marks an IN endpoint; Submit tests that bit (0x80) to tell the direction of a
// transfer.
constexpr uint8_t kEndpointIn = 0x82;

// Two lower-case digits per byte with no separators, the form in which the testbed takes a binary
// attribute: the bytes 0x12 0x01 become "1201".
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char digits[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// Appends the low byte first, as USB descriptors need: 0x1234 is stored as 34 12.
void PutLittle16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xff));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Device descriptor, then the one configuration: a bidirectional printer interface (class 7,
// subclass 1, protocol 2) with a bulk OUT and a bulk IN endpoint of 64-byte packets.
std::vector<uint8_t> Descriptors(const FakeUsbOptions& options)
{
    // The first byte is the descriptor's whole length: 8 bytes here, 4 for the two ids and 6 after
    // them make 18.
    std::vector<uint8_t> bytes = {18, 1, 0x00, 0x02, 0, 0, 0, 64};
    PutLittle16(bytes, options.vendorId);
    PutLittle16(bytes, options.productId);
    bytes.insert(bytes.end(), {0x00, 0x01, 1, 2, 3, 1});
    // The 32 is the total length of the configuration with all that follows it: 9 + 9 + 7 + 7. It
    // has to change when a descriptor below is added or resized.
    bytes.insert(bytes.end(), {9, 2, 32, 0, 1, 1, 0, 0xc0, 50});
    bytes.insert(bytes.end(), {9, 4, 0, 0, 2, 7, 1, 2, 0});
    bytes.insert(bytes.end(), {7, 5, kEndpointOut, 2, kPacketSize, 0, 0});
    bytes.insert(bytes.end(), {7, 5, kEndpointIn, 2, kPacketSize, 0, 0});
    return bytes;
}

// One transfer from submit to reap. It holds a reference on both umockdev objects; Reap drops them
// after answering, and the destructor does so for transfers that were never reaped.
struct Urb {
    UMockdevIoctlData* urb = nullptr;     // the client's usbdevfs_urb, held until reaped
    UMockdevIoctlData* buffer = nullptr;  // its data
    // Kept as a plain number because DISCARDURB names a transfer by its address in the client, not
    // by anything on this side.
    uint64_t clientAddress = 0;
    bool in = false;
    int length = 0;
    // A cancelled transfer stays in the queue, since the client still has to reap it to learn how
    // it ended.
    bool discarded = false;
    bool stalled = false;        // OUT taken while the printer took nothing
    std::vector<uint8_t> taken;  // IN: bytes on their way, delivered at completeAt
    bool scheduled = false;      // OUT always, IN once it has bytes
    // Means something only once scheduled is set and the transfer is not stalled.
    Clock::time_point completeAt{};
};

}  // namespace

// Shared by three parties: the test's thread, umockdev's worker that answers ioctls, and the usblp
// thread. The lock guards the queues, flags, counters and logs; paths, testbed and options are
// settled in the constructor before the usblp thread starts.
struct FakeUsbPrinter::State {
    virtualprinter::VirtualPrinter& printer;
    FakeUsbOptions options;
    std::string error;
    // The port locks of this emulated machine: test programs side by side each emulate "the"
    // USB printer, which is not one printer, so their lock files must not meet. The programs
    // the test starts inherit the folder.
    std::string lockRuntime;
    std::string previousRuntime;
    bool hadRuntime = false;

    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::string devicePath, interfacePath, lpPath;
    // Origin of the 1 ms frame grid on which Schedule places transfers.
    Clock::time_point epoch = Clock::now();

    mutable std::mutex lock;
    // Signalled when a transfer is submitted or reaped, the interface is claimed or released, or
    // the cable is pulled. AwaitCompleted and waitForPendingTransfer sleep on it.
    std::condition_variable changed;
    std::unique_ptr<virtualprinter::VirtualPrinter::Session> session;  // the claim's
    // Replies in the order the printer gave them, each with the moment it may be read. A reply
    // behind one that is not yet ready waits its turn.
    std::deque<std::pair<Clock::time_point, std::vector<uint8_t>>> replies;
    std::deque<Urb> urbs;
    // OUT and IN transfers share this one value, so they queue for the same bus.
    Clock::time_point busFreeAt{};
    bool stalled = false;
    bool claimedElsewhere = false;
    bool claimed = false;
    bool driverBound = false;
    bool unplugged = false;
    int detaches = 0;
    int attaches = 0;
    int claims = 0;
    // Requested lengths, noted at submit. They include transfers that later stall or are
    // cancelled, whereas transferLog is written at reap and knows the actual length.
    std::vector<int> outLengths, inLengths;
    std::vector<UsbTransfer> transferLog;
    std::vector<uint8_t> received;

    // The usblp side.
    int masterFd = -1;
    // A pipe that ends the usblp thread. The byte written to it is never read, so the read end
    // stays ready and each later poll sees it too.
    int wakeFds[2] = {-1, -1};
    std::thread usblpThread;

    State(virtualprinter::VirtualPrinter& p, FakeUsbOptions o) : printer(p), options(std::move(o)) {}

    // When a transfer of count bytes that may start at start is seen complete.
    Clock::time_point Schedule(Clock::time_point start, int count)
    {
        // Without the full-speed option a transfer takes no time and the bus is never busy.
        if (!options.fullSpeed) return start;
        start = std::max(start, busFreeAt);
        const auto frame = std::chrono::milliseconds(1);
        // Rounds down to the frame in which the transfer starts: the integer division turns 2.4 ms
        // after the epoch into 2 ms.
        const auto frameStart = epoch + (start - epoch) / frame * frame;
        // Rounds up, and even an empty transfer costs one packet: 200 bytes make (200 + 63) / 64 =
        // 4 packets.
        const int packets = std::max(1, (count + kPacketSize - 1) / kPacketSize);
        const int perFrame = std::max(1, options.packetsPerFrame);
        // Completion is seen at the end of the last frame used. With 3 packets per frame, 4
        // packets need (4 + 2) / 3 = 2 frames, so a transfer starting in frame 2 is complete at 4
        // ms, and the next one cannot start before that.
        busFreeAt = frameStart + frame * ((packets + perFrame - 1) / perFrame);
        return busFreeAt;
    }

    // The printer's time before a reply: its own (the link's answer time) and the delay fault.
    int AnswerMs() const { return std::max(printer.faults().delayMs, 0) + std::max(printer.link().answerMs, 0); }

    // A reply to a request the printer has had since `since`.
    void TakeReply(std::vector<uint8_t> reply, Clock::time_point since)
    {
        if (reply.empty()) return;
        const int delay = AnswerMs();
        replies.emplace_back(since + std::chrono::milliseconds(std::max(delay, 0)), std::move(reply));
    }

    // Moves up to length ready reply bytes into taken.
    void TakeReady(std::vector<uint8_t>& taken, int length, Clock::time_point now, Clock::time_point* readyAt)
    {
        // One read may join several replies or take part of one. With replies of 5 and 10 bytes
        // ready and room for 8, it takes 5 + 3 and leaves 7 at the front for the next read.
        while (!replies.empty() && replies.front().first <= now && static_cast<int>(taken.size()) < length) {
            // The read counts as ready when the latest reply it drew from was.
            auto& [when, bytes] = replies.front();
            *readyAt = std::max(*readyAt, when);
            const size_t count = std::min(bytes.size(), static_cast<size_t>(length) - taken.size());
            taken.insert(taken.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(count));
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(count));
            if (bytes.empty()) replies.pop_front();
        }
    }

    // An URB that can be handed back now, or urbs.end().
    std::deque<Urb>::iterator Completed(Clock::time_point now)
    {
        // Searches in submit order but does not stop at an unfinished transfer, so a waiting OUT
        // does not hold back an IN queued behind it.
        for (auto it = urbs.begin(); it != urbs.end(); ++it) {
            // After an unplug or a cancel the transfer goes back at once, whatever its schedule
            // says.
            if (unplugged || it->discarded) return it;
            if (!it->in) {
                // A stalled OUT never completes by itself; it leaves the queue only through a
                // cancel or an unplug.
                if (!it->stalled && it->completeAt <= now) return it;
                continue;
            }
            // An IN transfer draws bytes once. It completes with whatever was ready then, even if
            // that is less than its length, and a reply arriving later goes to a later IN.
            if (!it->scheduled) {
                Clock::time_point readyAt{};
                TakeReady(it->taken, it->length, now, &readyAt);
                if (!it->taken.empty()) {
                    it->scheduled = true;
                    // Bus time counts from when the bytes were ready, not from this call, so a
                    // client that polls late is not charged for the delay twice.
                    it->completeAt = Schedule(readyAt, static_cast<int>(it->taken.size()));
                }
            }
            if (it->scheduled && it->completeAt <= now) return it;
        }
        return urbs.end();
    }

    // A completed URB, waiting for one briefly when none is. The kernel lets libusb sleep in
    // poll until a transfer completes; the emulated descriptor always polls ready, so without
    // this wait the client would spin on reaps, each a round trip to this thread, and see a
    // completion only at its next one.
    std::deque<Urb>::iterator AwaitCompleted(std::unique_lock<std::mutex>& guard)
    {
        // Short, so libusb's own time-outs, which it checks between reaps, stay on time.
        const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(1);
        for (;;) {
            const Clock::time_point now = Clock::now();
            const auto found = Completed(now);
            // With no transfer pending nothing can complete: a submit comes through this thread.
            if (found != urbs.end() || urbs.empty() || now >= giveUp || unplugged) return found;
            // Sleep until the earliest event that could complete something: a scheduled transfer's
            // end, the front reply becoming ready for a waiting IN, or the time limit.
            Clock::time_point next = giveUp;
            bool inWaiting = false;
            for (const Urb& urb : urbs) {
                if (urb.scheduled && !urb.stalled) next = std::min(next, urb.completeAt);
                inWaiting = inWaiting || (urb.in && !urb.scheduled);
            }
            if (inWaiting && !replies.empty()) next = std::min(next, replies.front().first);
            // The wait gives up the lock, so the test may unplug meanwhile. The queue is therefore
            // searched afresh after each wake-up instead of keeping an iterator.
            changed.wait_until(guard, next);
        }
    }

    void HandleIoctl(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, std::unique_lock<std::mutex>& guard);
    void ServeUsblp();
};

namespace {

// Answers one ioctl: result is the client's return value and error its errno, positive as in user
// space. Each path through HandleIoctl, Submit and Reap calls this once, because the client stays
// blocked until it is answered.
void Complete(UMockdevIoctlClient* client, long result, int error)
{
    umockdev_ioctl_client_complete(client, result, error);
}

// Follows the pointer stored at offset into the client's memory and gives a local copy of length
// bytes, or null when that fails. The result is a reference that the caller must release.
UMockdevIoctlData* Resolve(UMockdevIoctlData* data, size_t offset, size_t length)
{
    return umockdev_ioctl_data_resolve(data, offset, length, nullptr);
}

// The context is the State handed over when the signal was connected. TRUE tells umockdev that the
// request was dealt with here.
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer context)
{
    static_cast<FakeUsbPrinter::State*>(context)->HandleIoctl(client);
    return TRUE;
}

}  // namespace

void FakeUsbPrinter::State::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg)
{
    // The client's address of the URB, which DISCARDURB names; resolving replaces it locally.
    uint64_t clientAddress = 0;
    std::memcpy(&clientAddress, arg->data, sizeof clientAddress);
    UMockdevIoctlData* urbData = Resolve(arg, 0, sizeof(usbdevfs_urb));
    if (urbData == nullptr) return Complete(client, -1, EFAULT);
    usbdevfs_urb request{};
    std::memcpy(&request, urbData->data, sizeof request);
    const bool in = (request.endpoint & 0x80) != 0;
    // Only bulk transfers on the two described endpoints are taken. The length must be checked
    // before the cast to size_t below, which would turn a negative value into a huge one.
    if (request.type != USBDEVFS_URB_TYPE_BULK || (request.endpoint != kEndpointOut && request.endpoint != kEndpointIn) ||
        request.buffer_length < 0) {
        g_object_unref(urbData);
        return Complete(client, -1, EINVAL);
    }
    // The URB's buffer field is itself a client pointer. Resolving it gives the OUT data now and
    // the place where Reap puts the IN data later.
    UMockdevIoctlData* buffer = Resolve(urbData, offsetof(usbdevfs_urb, buffer), static_cast<size_t>(request.buffer_length));
    if (buffer == nullptr) {
        g_object_unref(urbData);
        return Complete(client, -1, EFAULT);
    }
    Urb urb;
    urb.urb = urbData;
    urb.buffer = buffer;
    urb.clientAddress = clientAddress;
    urb.in = in;
    urb.length = request.buffer_length;
    const Clock::time_point now = Clock::now();
    if (in) {
        inLengths.push_back(urb.length);
    } else {
        outLengths.push_back(urb.length);
        urb.scheduled = true;
        // Decided once, at submit: ending the stall later does not revive a transfer that was
        // taken during it.
        urb.stalled = stalled;
        if (!stalled) {
            // The printer gets the bytes right away; only the completion and the reply wait for
            // the simulated bus.
            received.insert(received.end(), buffer->data, buffer->data + urb.length);
            urb.completeAt = Schedule(now, urb.length);
            // The printer has the request once its last packet has crossed, and answers from then.
            if (session) TakeReply(session->receive(buffer->data, static_cast<size_t>(urb.length)), urb.completeAt);
        }
    }
    urbs.push_back(std::move(urb));
    changed.notify_all();
    // Success means only that the transfer was queued. Its outcome reaches the client through
    // Reap.
    Complete(client, 0, 0);
}

void FakeUsbPrinter::State::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg,
                                 std::unique_lock<std::mutex>& guard)
{
    const auto found = AwaitCompleted(guard);
    // EAGAIN tells libusb that nothing is finished yet. ENODEV comes only when the queue is empty
    // after an unplug, so transfers in flight are handed back first.
    if (found == urbs.end()) return Complete(client, -1, unplugged ? ENODEV : EAGAIN);
    // Moved out before the erase, which would otherwise destroy the entry. From here on this
    // function owns the two references.
    Urb urb = std::move(*found);
    urbs.erase(found);
    auto* request = reinterpret_cast<usbdevfs_urb*>(urb.urb->data);
    if (unplugged) {
        // The transfer in flight when the cable went: its bytes are lost with it.
        request->status = -ESHUTDOWN;
        request->actual_length = 0;
        if (urb.in && !urb.taken.empty()) replies.emplace_front(Clock::time_point{}, std::move(urb.taken));
    } else if (urb.in) {
        // The bytes return to the front because they are older than the other queued replies, and
        // with the zero time, so the next IN can have them without a further delay.
        if (urb.discarded && urb.completeAt > Clock::now() && !urb.taken.empty()) {
            // Cancelled before the bytes crossed: the printer still has them.
            replies.emplace_front(Clock::time_point{}, std::move(urb.taken));
            // Makes the length reported below 0.
            urb.taken.clear();
        }
        if (!urb.taken.empty()) std::memcpy(urb.buffer->data, urb.taken.data(), urb.taken.size());
        request->actual_length = static_cast<int>(urb.taken.size());
        // The kernel reports a cancelled URB as -ENOENT. An IN that was cancelled after its bytes
        // had crossed still delivers them along with that status.
        request->status = urb.discarded ? -ENOENT : 0;
    } else {
        // An OUT counts as sent in full or not at all. A cancel that comes after completeAt is too
        // late, so the full length is reported even though the status says cancelled.
        const bool sent = !urb.stalled && (!urb.discarded || urb.completeAt <= Clock::now());
        request->actual_length = sent ? urb.length : 0;
        request->status = urb.discarded ? -ENOENT : 0;
    }
    if (!unplugged) {
        UsbTransfer done{urb.in ? UsbTransfer::Kind::In : UsbTransfer::Kind::Out, urb.length, request->actual_length, {}};
        if (!urb.in) done.bytes.assign(urb.buffer->data, urb.buffer->data + done.actual);
        transferLog.push_back(std::move(done));
    }
    // The argument points to the variable in which the client expects the address of the finished
    // URB. Storing the resolved object there gives the client back its own address.
    UMockdevIoctlData* pointer = Resolve(arg, 0, sizeof(void*));
    if (pointer != nullptr) {
        umockdev_ioctl_data_set_ptr(pointer, 0, urb.urb);
        g_object_unref(pointer);
    }
    Complete(client, 0, 0);
    // Released after the answer, as the status, length and data written above must still exist
    // when they are passed to the client.
    g_object_unref(urb.buffer);
    g_object_unref(urb.urb);
    changed.notify_all();
}

// Runs on umockdev's worker thread and holds the lock for the whole request, except while Reap
// waits. Submit and Reap send their own answers; the other requests are answered in the switch.
void FakeUsbPrinter::State::HandleIoctl(UMockdevIoctlClient* client)
{
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    static const bool traced = std::getenv("FAKE_USB_TRACE") != nullptr;
    // Non-blocking reaps are left out of the trace because the client repeats them constantly
    // while it waits.
    if (traced && request != USBDEVFS_REAPURBNDELAY) std::fprintf(stderr, "fake usb: ioctl %#lx\n", request);
    std::unique_lock guard(lock);
    // After an unplug only reaps go on, so that the client can collect its pending transfers;
    // everything else fails as on a missing device.
    if (unplugged && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_REAPURB) return Complete(client, -1, ENODEV);
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            UMockdevIoctlData* caps = Resolve(arg, 0, sizeof(uint32_t));
            if (caps == nullptr) return Complete(client, -1, EFAULT);
            // Without the packet-size capability libusb would cut large transfers into several
            // URBs, and the logged lengths would not be the client's own. The second one lets it
            // go on reaping after an unplug, which Reap relies on.
            const uint32_t value = USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            std::memcpy(caps->data, &value, sizeof value);
            g_object_unref(caps);
            return Complete(client, 0, 0);
        }
        case USBDEVFS_GETDRIVER: {
            UMockdevIoctlData* data = Resolve(arg, 0, sizeof(usbdevfs_getdriver));
            if (data == nullptr) return Complete(client, -1, EFAULT);
            auto* driver = reinterpret_cast<usbdevfs_getdriver*>(data->data);
            // A claim shows as the driver "usbfs" and hides usblp. With neither, ENODATA below is
            // how the kernel says that no driver is bound.
            const char* name = claimed ? "usbfs" : driverBound ? "usblp"
                                                               : nullptr;
            if (name != nullptr) std::snprintf(driver->driver, sizeof driver->driver, "%s", name);
            g_object_unref(data);
            return name != nullptr ? Complete(client, 0, 0) : Complete(client, -1, ENODATA);
        }
        case USBDEVFS_IOCTL: {
            UMockdevIoctlData* data = Resolve(arg, 0, sizeof(usbdevfs_ioctl));
            if (data == nullptr) return Complete(client, -1, EFAULT);
            const auto* command = reinterpret_cast<const usbdevfs_ioctl*>(data->data);
            // Copied out first, since command points into data, which is released on the next
            // line.
            const int code = command->ioctl_code;
            g_object_unref(data);
            if (code == static_cast<int>(USBDEVFS_DISCONNECT)) {
                if (!driverBound) return Complete(client, -1, ENODATA);
                driverBound = false;
                ++detaches;
                return Complete(client, 0, 0);
            }
            if (code == static_cast<int>(USBDEVFS_CONNECT)) {
                // The kernel driver can come back only after the client has released the
                // interface.
                if (claimed) return Complete(client, -1, EBUSY);
                driverBound = true;
                ++attaches;
                return Complete(client, 0, 0);
            }
            return Complete(client, -1, ENOTTY);
        }
        case USBDEVFS_CLAIMINTERFACE: {
            UMockdevIoctlData* data = Resolve(arg, 0, sizeof(unsigned int));
            if (data == nullptr) return Complete(client, -1, EFAULT);
            unsigned int number = 0;
            std::memcpy(&number, data->data, sizeof number);
            g_object_unref(data);
            if (number != 0) return Complete(client, -1, EINVAL);
            // As on a real system, usblp has to be detached before the interface can be claimed.
            if (claimedElsewhere || driverBound) return Complete(client, -1, EBUSY);
            // A repeated claim succeeds but is not counted again and keeps the running session. A
            // new claim starts a new session and drops replies left over from the previous one.
            if (!claimed) {
                claimed = true;
                ++claims;
                transferLog.push_back({UsbTransfer::Kind::Claim, 0, 0, {}});
                session = printer.openSession();
                replies.clear();
            }
            changed.notify_all();
            return Complete(client, 0, 0);
        }
        case USBDEVFS_RELEASEINTERFACE:
            if (!claimed) return Complete(client, -1, EINVAL);
            claimed = false;
            // The session is flushed but kept; the next claim replaces it.
            if (session) session->flush();
            changed.notify_all();
            return Complete(client, 0, 0);
        // Accepted without any effect: queued transfers, replies and the claim stay as they are,
        // even on a reset.
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESET:
            return Complete(client, 0, 0);
        case USBDEVFS_SUBMITURB:
            return Submit(client, arg);
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY:
            return Reap(client, arg, guard);
        case USBDEVFS_DISCARDURB: {
            uint64_t address = 0;
            std::memcpy(&address, arg->data, sizeof address);
            for (Urb& urb : urbs) {
                // Skipping transfers already cancelled makes a second cancel fail with EINVAL, as
                // does naming one that has been reaped.
                if (urb.clientAddress == address && !urb.discarded) {
                    urb.discarded = true;
                    return Complete(client, 0, 0);
                }
            }
            return Complete(client, -1, EINVAL);
        }
        default:
            return Complete(client, -1, ENOTTY);
    }
}

// The kernel's printer driver: one stream for the life of the device, whoever opens the node.
void FakeUsbPrinter::State::ServeUsblp()
{
    auto usblpSession = printer.openSession();
    std::vector<uint8_t> buffer(4096);
    for (;;) {
        pollfd entries[2] = {{masterFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        if (poll(entries, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before any data, so a stop request wins over bytes still waiting in the
        // terminal.
        if (entries[1].revents != 0) return;
        if ((entries[0].revents & POLLIN) == 0) {
            // Nobody has the node open (a hang-up): wait for the next opener.
            if (entries[0].revents & (POLLHUP | POLLERR)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const ssize_t count = read(masterFd, buffer.data(), buffer.size());
        if (count <= 0) continue;
        {
            // The lock covers only the shared log. The session belongs to this thread alone, and
            // holding the lock through the answer delay would block the ioctl side.
            std::lock_guard guard(lock);
            received.insert(received.end(), buffer.begin(), buffer.begin() + count);
        }
        const std::vector<uint8_t> reply = usblpSession->receive(buffer.data(), static_cast<size_t>(count));
        if (reply.empty()) continue;
        // The printer's answer time, cut short when the cable goes.
        const int delay = AnswerMs();
        pollfd wake{wakeFds[0], POLLIN, 0};
        // The poll serves as a sleep that a stop request can interrupt; a reply not yet written is
        // then dropped.
        if (delay > 0 && poll(&wake, 1, delay) > 0) return;
        size_t written = 0;
        while (written < reply.size()) {
            // The terminal may take just part of a reply, so the rest is offered again. When it is
            // full the loop waits up to 10 ms for room; any other error drops what is left.
            const ssize_t sent = write(masterFd, reply.data() + written, reply.size() - written);
            if (sent > 0) {
                written += static_cast<size_t>(sent);
            } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                break;
            } else {
                pollfd out{masterFd, POLLOUT, 0};
                poll(&out, 1, 10);
            }
        }
    }
}

FakeUsbPrinter::FakeUsbPrinter(virtualprinter::VirtualPrinter& printer, FakeUsbOptions options)
    : state_(std::make_unique<State>(printer, std::move(options)))
{
    State& s = *state_;
    const FakeUsbOptions& o = s.options;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
        s.hadRuntime = true;
        s.previousRuntime = runtime;
    }
    // mkdtemp replaces the X's in place, so the string holds the real folder name afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "fake-usb-locks-XXXXXX").string();
    if (mkdtemp(folder.data()) != nullptr) {
        s.lockRuntime = folder;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    // This sets what GETDRIVER and CLAIMINTERFACE see, while the usblp option decides whether the
    // /dev/usb/lp0 node exists. The two are independent here.
    s.driverBound = o.kernelDriverBound;
    s.testbed = umockdev_testbed_new();
    char name[64];
    // Bus 1 gives "1-1", and the interface below becomes "1-1:1.0", that is configuration 1,
    // interface 0.
    std::snprintf(name, sizeof name, "%d-1", o.busNumber);
    s.devicePath = "/sys/devices/pci0000:00/0000:00:14.0/usb" + std::to_string(o.busNumber) + "/" + name;
    s.interfacePath = s.devicePath + "/" + name + ":1.0";
    s.lpPath = s.interfacePath + "/usbmisc/lp0";
    char node[64];
    // The padding to three digits matters: BUSNUM and DEVNUM are cut from this text at offsets 8
    // and 12, so "bus/usb/001/002" gives "001" and "002".
    std::snprintf(node, sizeof node, "bus/usb/%03d/%03d", o.busNumber, o.deviceNumber);
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x", o.vendorId);
    const std::string vendor = ids;
    std::snprintf(ids, sizeof ids, "%04x", o.productId);
    const std::string product = ids;

    // Parents first: each device's folder must exist before its children's.
    std::string devices = "P: " + s.devicePath.substr(4) + "\nN: " + node + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n" +
                          "E: DEVNAME=/dev/" + node + "\nE: DRIVER=usb\nE: BUSNUM=" + std::string(node + 8, 3) +
                          "\nE: DEVNUM=" + std::string(node + 12, 3) + "\nE: PRODUCT=" + vendor + "/" + product + "/100\n" +
                          "A: busnum=" + std::to_string(o.busNumber) + "\nA: devnum=" + std::to_string(o.deviceNumber) +
                          "\nA: idVendor=" + vendor + "\nA: idProduct=" + product +
                          "\nA: bConfigurationValue=1\nA: bNumConfigurations=1\nA: bNumInterfaces= 1\n" +
                          "A: bDeviceClass=00\nA: speed=12\nA: manufacturer=" + o.manufacturer + "\nA: product=" + o.product +
                          "\nA: serial=" + o.serial + "\nH: descriptors=" + Hex(Descriptors(o)) + "\n\n";
    // The P: lines name a device without the leading "/sys", which substr(4) removes. A blank line
    // ends each record.
    devices += "P: " + s.interfacePath.substr(4) +
               "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: INTERFACE=7/1/2\n"
               "A: bInterfaceClass=07\nA: bInterfaceSubClass=01\nA: bInterfaceProtocol=02\n"
               "A: bInterfaceNumber=00\nA: bAlternateSetting= 0\nA: bNumEndpoints=02\n";
    // Still part of the interface's record, so it has to come before the blank line added next.
    if (o.usblp) devices += "E: DRIVER=usblp\nA: ieee1284_id=" + o.ieee1284Id + "\n";
    devices += "\n";
    if (o.usblp) devices += "P: " + s.lpPath.substr(4) + "\nN: usb/lp0\nE: SUBSYSTEM=usbmisc\nE: DEVNAME=/dev/usb/lp0\n\n";

    GError* failure = nullptr;
    // A failed set-up does not throw: the reason is kept for ok() and error(), and the destructor
    // copes with whatever had been created by then.
    if (!umockdev_testbed_add_from_string(s.testbed, devices.c_str(), &failure)) {
        s.error = std::string("umockdev could not add the printer: ") + (failure ? failure->message : "?");
        g_clear_error(&failure);
        return;
    }
    s.handler = umockdev_ioctl_base_new();
    // Connected before the node is attached, so that no request can arrive without a handler.
    g_signal_connect(s.handler, "handle-ioctl", G_CALLBACK(OnIoctl), &s);
    if (!umockdev_testbed_attach_ioctl(s.testbed, ("/dev/" + std::string(node)).c_str(), s.handler, &failure)) {
        s.error = std::string("umockdev could not take the usbfs node: ") + (failure ? failure->message : "?");
        g_clear_error(&failure);
        return;
    }
    if (o.usblp) {
        s.masterFd = umockdev_testbed_get_dev_fd(s.testbed, "/dev/usb/lp0");
        if (s.masterFd < 0 || pipe2(s.wakeFds, O_CLOEXEC) != 0) {
            s.error = "umockdev gave no terminal for /dev/usb/lp0";
            return;
        }
        // In its default mode a terminal would echo bytes, hold input until a newline and
        // translate control characters, which would corrupt printer data.
        termios raw{};
        if (tcgetattr(s.masterFd, &raw) == 0) {
            cfmakeraw(&raw);
            tcsetattr(s.masterFd, TCSANOW, &raw);
        }
        // Started last, as the thread uses the terminal and the pipe without checking them.
        s.usblpThread = std::thread([&s] { s.ServeUsblp(); });
    }
}

FakeUsbPrinter::~FakeUsbPrinter()
{
    State& s = *state_;
    // The thread is joined first because it uses the printer, the pipe and the log, which are
    // taken down afterwards.
    if (s.usblpThread.joinable()) {
        const char stop = 0;
        (void)!write(s.wakeFds[1], &stop, 1);
        s.usblpThread.join();
    }
    for (int fd : s.wakeFds)
        if (fd >= 0) close(fd);
    if (s.handler != nullptr) {
        // After unplug() the device has already been removed from the testbed, so there is no node
        // left to detach from.
        if (!s.unplugged) umockdev_testbed_detach_ioctl(s.testbed, usbfsNode().c_str(), nullptr);
        g_object_unref(s.handler);
    }
    {
        std::lock_guard guard(s.lock);
        // Transfers the client never reaped still hold their references.
        for (Urb& urb : s.urbs) {
            g_object_unref(urb.buffer);
            g_object_unref(urb.urb);
        }
        s.urbs.clear();
    }
    if (s.testbed != nullptr) g_object_unref(s.testbed);
    if (s.hadRuntime)
        setenv("XDG_RUNTIME_DIR", s.previousRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    // The overload with an error code does not throw when removal fails, which a destructor must
    // not do.
    if (!s.lockRuntime.empty()) std::filesystem::remove_all(s.lockRuntime, ignored);
}

bool FakeUsbPrinter::Available(std::string* why)
{
    // The preload is what makes the testbed visible to libusb; a testbed alone is not enough.
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    // Looks for the preload library among the mappings of this process. If the list cannot be
    // opened, the answer is no.
    bool loaded = false;
    char line[512];
    while (maps != nullptr && !loaded && std::fgets(line, sizeof line, maps) != nullptr)
        loaded = std::strstr(line, "libumockdev-preload") != nullptr;
    if (maps != nullptr) std::fclose(maps);
    if (loaded) return true;
    if (why != nullptr) *why = "the USB printer is emulated with umockdev: run with LD_PRELOAD=libumockdev-preload.so.0";
    return false;
}

bool FakeUsbPrinter::ok() const
{
    return state_->error.empty();
}

std::string FakeUsbPrinter::error() const
{
    return state_->error;
}

std::string FakeUsbPrinter::portString() const
{
    char text[32];
    // Ids as four lower-case hex digits: vendor 0x1234 and product 0x00ab give "USB,1234:00ab".
    std::snprintf(text, sizeof text, "USB,%04x:%04x", state_->options.vendorId, state_->options.productId);
    return text;
}

std::string FakeUsbPrinter::usblpPortString() const
{
    return "USB," + usblpNode();
}

std::string FakeUsbPrinter::usbfsNode() const
{
    char text[32];
    // Must build the same path as the constructor, since the destructor detaches the handler by
    // this name.
    std::snprintf(text, sizeof text, "/dev/bus/usb/%03d/%03d", state_->options.busNumber, state_->options.deviceNumber);
    return text;
}

std::string FakeUsbPrinter::usblpNode() const
{
    return "/dev/usb/lp0";
}

std::string FakeUsbPrinter::sysfsDevice() const
{
    return state_->devicePath;
}

std::string FakeUsbPrinter::rootDirectory() const
{
    gchar* root = umockdev_testbed_get_root_dir(state_->testbed);
    std::string text = root != nullptr ? root : "";
    g_free(root);
    return text;
}

void FakeUsbPrinter::setStalled(bool stalled)
{
    std::lock_guard guard(state_->lock);
    // Affects OUT transfers submitted from now on; those already queued keep the state they were
    // given.
    state_->stalled = stalled;
}

void FakeUsbPrinter::setClaimedElsewhere(bool claimed)
{
    std::lock_guard guard(state_->lock);
    // Makes later claims fail with EBUSY but does not take away a claim already held.
    state_->claimedElsewhere = claimed;
}

// Pulls the cable: marks the state and wakes waiting reaps, stops the usblp thread, announces and
// removes the devices, then closes the terminal. Queued transfers stay for the client to reap with
// -ESHUTDOWN. A second call does nothing.
void FakeUsbPrinter::unplug()
{
    State& s = *state_;
    {
        // The lock is given up at the end of this block, before the join below: the usblp thread
        // takes it to log bytes, and joining while holding it could deadlock.
        std::lock_guard guard(s.lock);
        if (s.unplugged) return;
        s.unplugged = true;
        s.claimed = false;
        s.changed.notify_all();
    }
    if (s.usblpThread.joinable()) {
        const char stop = 0;
        (void)!write(s.wakeFds[1], &stop, 1);
        s.usblpThread.join();
    }
    // Children go before their parents, the reverse of the order in which they were added.
    if (s.options.usblp) umockdev_testbed_uevent(s.testbed, s.lpPath.c_str(), "remove");
    umockdev_testbed_uevent(s.testbed, s.interfacePath.c_str(), "remove");
    umockdev_testbed_uevent(s.testbed, s.devicePath.c_str(), "remove");
    if (s.options.usblp) umockdev_testbed_remove_device(s.testbed, s.lpPath.c_str());
    umockdev_testbed_remove_device(s.testbed, s.interfacePath.c_str());
    if (s.masterFd >= 0) {
        // The usblp node ends with the device: its reads and writes fail from now on.
        close(s.masterFd);
        // Closed only after the join, so the thread cannot be using the descriptor.
        s.masterFd = -1;
    }
}

// Returns true at once when a transfer of that direction is already queued, and false once the
// time is up. A cancelled transfer counts until it is reaped.
bool FakeUsbPrinter::waitForPendingTransfer(bool in, int timeoutMs)
{
    std::unique_lock guard(state_->lock);
    return state_->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        for (const Urb& urb : state_->urbs)
            if (urb.in == in) return true;
        return false;
    });
}

bool FakeUsbPrinter::interfaceClaimed() const
{
    std::lock_guard guard(state_->lock);
    return state_->claimed;
}

bool FakeUsbPrinter::kernelDriverBound() const
{
    std::lock_guard guard(state_->lock);
    return state_->driverBound;
}

int FakeUsbPrinter::kernelDriverDetaches() const
{
    std::lock_guard guard(state_->lock);
    return state_->detaches;
}

int FakeUsbPrinter::interfaceClaims() const
{
    std::lock_guard guard(state_->lock);
    return state_->claims;
}

int FakeUsbPrinter::kernelDriverAttaches() const
{
    std::lock_guard guard(state_->lock);
    return state_->attaches;
}

std::vector<int> FakeUsbPrinter::outTransferLengths() const
{
    std::lock_guard guard(state_->lock);
    return state_->outLengths;
}

std::vector<UsbTransfer> FakeUsbPrinter::transfers() const
{
    std::lock_guard guard(state_->lock);
    // A copy, in the order the transfers were reaped, with new claims in between. Transfers handed
    // back after an unplug are missing from it.
    return state_->transferLog;
}

std::vector<int> FakeUsbPrinter::inTransferLengths() const
{
    std::lock_guard guard(state_->lock);
    return state_->inLengths;
}

std::vector<uint8_t> FakeUsbPrinter::receivedBytes() const
{
    std::lock_guard guard(state_->lock);
    // Holds the bytes from both ways in, usbfs transfers and the usblp node, in the order they
    // arrived; those of stalled transfers are not included.
    return state_->received;
}
