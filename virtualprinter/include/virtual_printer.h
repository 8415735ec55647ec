// A virtual label printer: a stateful peer that speaks the printer's wire formats.
//
// VirtualPrinter holds the printer's state (parameter block, key store, counters) and turns
// received bytes into replies. It parses a byte stream: at each position an ordered table of
// request handlers is asked whether the bytes there start a request; an incomplete request
// waits for more bytes, and bytes that no handler claims are print data in the printer's
// language. Every exchange is recorded in a transcript.
//
// TcpServer, MemPeer and PtyServer put a VirtualPrinter behind a TCP socket, an in-process
// MEM,<name> port of zemoio, or a pseudo terminal. Each connection gets its own Session, so a
// half-received request of one connection never mixes with the bytes of another.
#ifndef VIRTUALPRINTER_VIRTUAL_PRINTER_H
#define VIRTUALPRINTER_VIRTUAL_PRINTER_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace virtualprinter {

constexpr size_t kBlockSize = 256;
constexpr uint8_t kBlockMagic = 0x78;
constexpr size_t kStatusSize = 20;

using Block = std::array<uint8_t, kBlockSize>;

// 16-bit byte sum of bytes 0..253 of a block.
uint16_t BlockChecksum(const Block& block);
// Writes the checksum into bytes 254 (low) and 255 (high).
void SealBlock(Block& block);
// Magic byte and checksum both right.
bool BlockIsValid(const Block& block);
// Magic 0x78, zero settings, valid checksum.
Block DefaultBlock();

// A fault of one key: no reply at all, a reply that is no value of the key, or an empty reply
// (only the zero byte for a text key, no byte for a numbered key).
enum class KeyFault { Silent,
                      Garbage,
                      Empty };

// Faults of a firmware update (packets after 1D 75 55 AA) or an update package (after
// do "dfu"). Each strikes once, at the packet or header whose index is Faults::updateAt (or at
// the last one for kUpdateAtLast), and then clears itself:
//   WrongCrc  the packet's CRC counts as wrong (status 1); in a package the final status is 3
//   Status    the acknowledgement or header answer carries Faults::updateStatus; at the last
//             step of a package the final status does
//   Silence   no answer to that packet or header; at the last step no final status
//   Drop      the connection ends at that packet or header
enum class UpdateFault { None,
                         WrongCrc,
                         Status,
                         Silence,
                         Drop };
constexpr uint32_t kUpdateAtLast = 0xFFFFFFFFu;

// Download faults: each strikes once, at the download start (NoOk) or at the block whose
// sequence number is Faults::downloadBlock, and then clears itself.
enum class DownloadFault { None,
                           NoOk,
                           WrongEcho,
                           Status,
                           AckChecksum,
                           Silence,
                           Drop };

// Fault injection. Faults act on replies and connections, never on the printer's state.
struct Faults {
    bool silence = false;               // record requests, send no reply at all
    int shortReply = -1;                // >= 0: send only the first N bytes of each reply
    bool corruptBlockChecksum = false;  // block reads carry a wrong checksum
    int delayMs = 0;                    // servers wait this long before sending a reply
    int pieceBytes = 0;                 // > 0: servers send a reply in pieces of this many bytes
    int pieceGapMs = 0;                 // ... with this long a gap between two pieces
    int dropAfterRequests = -1;         // >= 0: a connection is closed once it has had N requests
    DownloadFault download = DownloadFault::None;
    uint32_t downloadBlock = 0;
    UpdateFault update = UpdateFault::None;
    uint32_t updateAt = 0;
    uint8_t updateStatus = 0;
    std::map<std::string, KeyFault> keyFaults;       // getval of these text keys
    std::map<uint16_t, KeyFault> numberedKeyFaults;  // getkey of these numbered keys

    // Late replies, as a slow or busy printer sends them: the reply to a chosen request starts
    // this many ms after the printer took the request, in place of delayMs, and the printer takes
    // no further request of that connection until it has gone out (one request at a time), so
    // requests sent meanwhile are answered after it, in order. The reply is never dropped.
    int lateMs = 0;                            // for the requests in lateRequests
    std::set<int> lateRequests;                // request numbers, counted from 1 per connection
    std::map<std::string, int> lateKeys;       // getval of these text keys: ms late
    std::map<uint16_t, int> lateNumberedKeys;  // getkey of these numbered keys: ms late
    // >= 0: the printer answers only the first N requests that have a reply, counted over all
    // connections from the moment the faults are set; after that it takes and acts on every
    // request as before but sends nothing.
    int answerFirst = -1;
    // Not empty: after each reply the printer sends these bytes strayAfterMs after the reply's
    // last byte (noise, a late echo), before it takes the connection's next request.
    std::vector<uint8_t> stray;
    int strayAfterMs = 0;
};

// What the printer sends for the requests it took from one lot of bytes, in order.
struct Outgoing {
    enum class Kind { Reply,  // at the usual time (delayMs, pieces)
                      Late,   // ms after the request was taken, in place of delayMs
                      Stray   // ms after the send before it
    };
    Kind kind = Kind::Reply;
    std::vector<uint8_t> bytes;
    int ms = 0;
};
struct Answers {
    std::vector<Outgoing> sends;
    // The printer stopped after a late reply or stray bytes: requests still waiting are taken
    // once these sends are out (Session::take with no bytes).
    bool held = false;
    // Every byte of the sends, in order.
    std::vector<uint8_t> bytes() const;
};

// The line between the tool and the printer, so a bench can reproduce a real one. A serial line
// of baudRate carries each byte in ten bit times (8N1), in both directions: the printer takes a
// request's bytes no faster and its reply's bytes reach the tool no faster. answerMs is the
// printer's own time between a request and the start of its reply. The servers on TCP and on a
// pseudo terminal keep both; the MEM peer keeps only the answer time.
struct LinkModel {
    int baudRate = 0;  // 0: as fast as the transport
    int answerMs = 0;

    bool paced() const { return baudRate > 0; }
    // Time the line needs for `bytes` bytes (zero when it is not paced).
    int64_t wireNanoseconds(size_t bytes) const
    {
        return baudRate > 0 ? static_cast<int64_t>(bytes) * 10'000'000'000LL / baudRate : 0;
    }
};

// "serial:<baud>" (50 to 4000000) or "none"; false for anything else.
bool ParseLink(const std::string& text, LinkModel& link);

// What the printer is. The defaults describe a printer that answers every format.
struct Profile {
    std::string printerType = "VIRTUAL";
    std::string language = "any";              // "TSPL", "ESC", "CPCL", "ZPL", "EPL" or "any"
    bool keyProtocol = true;                   // answers the text key protocol and the byte frames
    bool answersProbe = true;                  // answers the language probe 1B 1B 08
    std::vector<uint8_t> version = {1, 0, 0};  // reply to the version request: 3 or 4 bytes
    std::string serialNumber = "VP25230001";
    uint32_t journey = 10000;  // journey counter, sent big-endian
    int dpi = 203;
    uint32_t packLength = 1024;        // firmware packet length reported by key "pack_length"
    uint32_t flashCapacity = 4096000;  // storage for downloads, reported by the capacity keys
    uint32_t ramCapacity = 1024000;
    std::string blockFile;                                  // when set: the block is loaded from and saved to this file
    Block block = DefaultBlock();                           // initial parameter block (used when blockFile is absent)
    std::map<std::string, std::string> keys;                // initial text keys, overriding the derived ones
    std::map<uint16_t, std::vector<uint8_t>> numberedKeys;  // initial byte-frame keys
    std::array<uint8_t, kStatusSize> status{};              // reply to getval "printer_status"
    // getval "bt_name" reports the stored name followed by "-" and the last four hex digits of
    // "bt_mac", as printers do that tell their Bluetooth devices apart that way.
    bool btNameSuffix = false;
    Faults faults;  // faults active from the start
    LinkModel link;
    // When set: every printed label is saved as a PNG in this folder (VirtualPrinter::saveLabels;
    // the program and the demo act on it, the command line's --labels wins).
    std::string labelsFolder;

    Profile();
};

// Reads a key=value profile file (blank lines and lines starting with '#' are ignored).
// Keys: type, language, key_protocol, probe, version (dotted, 3 or 4 parts), serial, journey,
// dpi, pack_length, flash_capacity, ram_capacity, block_file, block (hex bytes laid over the default block from offset 0),
// block.<offset> (hex bytes laid over from that offset), key.<name> (text key value),
// numkey.<number> (hex bytes), status (20 hex bytes), bt_name_suffix, fault.silence,
// fault.short_reply, fault.corrupt_checksum, fault.delay_ms, fault.piece_bytes,
// fault.piece_gap_ms, fault.drop_after, fault.late_ms, fault.late_requests (numbers separated by
// commas or blanks), fault.late_key.<name> and fault.late_numkey.<number> (ms), fault.answer_first,
// fault.stray (hex bytes), fault.stray_after_ms,
// fault.key.<name> and fault.numkey.<number> ("silent", "garbage" or "empty"), link ("serial:<baud>"
// or "none"), answer_ms (LinkModel) and labels (labelsFolder; a relative folder is taken from the
// profile file's folder). The block's checksum is computed
// after the overlays. Answers false with a message for a missing file or a bad line.
bool LoadProfile(const std::string& path, Profile& profile, std::string& error);
// Applies one profile line's key and value on top of a profile (the block's checksum is computed
// again); false for an unknown key or a bad value.
bool SetProfileKey(Profile& profile, const std::string& key, const std::string& value);
// Convenience: the profile from path, or the default profile when it cannot be read (the
// reason goes to *error when given).
Profile LoadProfile(const std::string& path, std::string* error = nullptr);

// A print job as the printer took it: the print data of one language ("tspl", "zpl", "epl",
// "cpcl", "esc") from its first byte to the line that prints it, or to the end of the
// connection. print_jobs.cpp.
struct PrintJob {
    std::string language;
    std::vector<uint8_t> bytes;
};

struct TranscriptEntry {
    enum class Direction { In,
                           Out };
    Direction direction = Direction::In;
    // "probe", "version", "getval", "block-read", "zzz", "print-tspl", ...; "stray" for the
    // stray bytes of Faults::stray (out).
    std::string kind;
    std::vector<uint8_t> bytes;
    // > 0: a late reply, sent this many ms after its request was taken. The transcript file
    // writes its kind as "<kind>+late<ms>ms".
    int lateMs = 0;
};

class PrinterState;  // internal

class VirtualPrinter {
public:
    // One connection's byte stream. Holds the bytes of a request that has not fully arrived
    // and the connection's request count for the dropped-connection and late-request faults.
    // A request is what one handler takes as a whole: a key line (getval, setval, do), a
    // numbered-key frame, a block read, a block write with its 256 bytes, a fixed command
    // (version, probe, serial number, ...), a download block, a firmware packet, a package
    // header, or all the data of one package entry. Print data is none. A session must not
    // outlive its printer; calls on one session must not overlap (different sessions may).
    class Session {
    public:
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        // Feeds received bytes; answers the reply bytes (after faults), late replies and
        // stray bytes included, all at once.
        std::vector<uint8_t> receive(const uint8_t* data, size_t size);
        // Feeds received bytes (none: goes on with those still waiting after a held answer);
        // answers what the printer sends and when. Servers use this.
        Answers take(const uint8_t* data, size_t size);
        // True once the dropped-connection fault has struck; further input is ignored.
        bool dropped() const { return dropped_; }
        // Records bytes still waiting for the rest of a request as print data and forgets them.
        void flush();

    private:
        friend class VirtualPrinter;
        explicit Session(VirtualPrinter& printer) : printer_(printer) {}
        VirtualPrinter& printer_;
        std::vector<uint8_t> pending_;
        int requests_ = 0;
        bool dropped_ = false;
    };

    VirtualPrinter();
    explicit VirtualPrinter(Profile profile);
    ~VirtualPrinter();
    VirtualPrinter(const VirtualPrinter&) = delete;
    VirtualPrinter& operator=(const VirtualPrinter&) = delete;

    std::unique_ptr<Session> openSession();

    // The printer's own session, for callers that feed one stream.
    std::vector<uint8_t> receive(const uint8_t* data, size_t size);
    std::vector<uint8_t> receive(const std::vector<uint8_t>& data)
    {
        return receive(data.data(), data.size());
    }
    // Starts the own session afresh (records a waiting partial request as print data).
    void resetStream();

    Profile profile() const;

    Block parameterBlock() const;
    void setParameterBlock(const Block& block);

    std::optional<std::string> key(const std::string& name) const;
    void setKey(const std::string& name, const std::string& value);
    std::map<std::string, std::string> keys() const;
    std::optional<std::vector<uint8_t>> numberedKey(uint16_t number) const;
    // How often do "reset_printer" has restarted the printer.
    int restartCount() const;

    // The language whose print data the printer expects ("TSPL", ..., or "any"); setval "ppl"
    // switches it on a two-language printer.
    std::string language() const;

    Faults faults() const;
    void setFaults(const Faults& faults);
    // The line the servers put between the printer and the tool (from the profile).
    LinkModel link() const;

    // Downloaded files by class ("bitmaps", "fonts", "userfont") and the name they were sent
    // under ("E_LOGO.GRF"; the encoding word for a user font library). downloads.cpp.
    std::optional<std::vector<uint8_t>> storedFile(const std::string& kind, const std::string& name) const;
    void putStoredFile(const std::string& kind, const std::string& name, std::vector<uint8_t> bytes);

    // Update mode (firmware_update.cpp): "none", "firmware" after 1D 75 55 AA, "package"
    // after do "dfu". A completed update leaves it and the printer reports the new version.
    std::string updateMode() const;
    // Entries of the last package taken whole, by name.
    std::optional<std::vector<uint8_t>> packageEntry(const std::string& name) const;
    // How many updates the printer has completed.
    int updatesCompleted() const;

    // The status word getval "printer_status" answers from now on.
    void setStatus(const std::array<uint8_t, kStatusSize>& status);
    // Every print job finished so far, in order; the transcript file gets a line
    // "job <language> <hex bytes>" for each.
    std::vector<PrintJob> printJobs() const;
    void clearPrintJobs();

    std::vector<TranscriptEntry> transcript() const;
    void clearTranscript();
    // Appends every entry from now on to path as a line "<in|out> <kind> <hex bytes>".
    bool openTranscriptFile(const std::string& path);

    // Saves every print job finished from now on as PNG pictures in folder (made when missing),
    // one per printed label, drawn at the profile's dpi with the pictures the printer stores:
    // "<UTC yyyymmdd-hhmmss.mmm>-<name>-job<NNNN>-<LLL>.png", so names sort in print order and
    // say which printer, job and label. Drawing runs on a thread of its own, never delaying a
    // reply; what could not be drawn goes to stderr and labelProblems(). The printer writes all
    // it has taken before it goes. False with the cause when the folder cannot be made.
    bool saveLabels(const std::string& folder, const std::string& name, std::string* error = nullptr);
    // Blocks until the pictures of every job finished so far are written.
    void waitForLabels();
    // The pictures written so far, and what could not be drawn or written, in order (the latest
    // 1000 of each).
    std::vector<std::string> labelFiles() const;
    std::vector<std::string> labelProblems() const;

private:
    Answers receiveOn(Session& session, const uint8_t* data, size_t size);
    std::vector<uint8_t> receiveAll(Session& session, const uint8_t* data, size_t size);
    void flushSession(Session& session);

    mutable std::mutex mutex_;
    std::unique_ptr<PrinterState> state_;
    std::unique_ptr<Session> ownSession_;
};

// A firmware image the virtual printer takes: body, then a 16-byte trailer "VPFW", the four
// version bytes, the body length (32-bit little-endian) and the CRC (register from 0, result
// inverted) of the body. The update is complete when the bytes received so far end in a
// trailer that fits them; other images are taken packet by packet but never applied.
std::vector<uint8_t> MakeFirmwareImage(const std::vector<uint8_t>& body,
                                       const std::vector<uint8_t>& version);

// Update packages: entries of a 76-byte header (entries in the package, data size, type,
// 32-byte name, 32-byte version text; numbers little-endian) followed by the data. The
// printer answers each header with one status byte and the whole package with one more.
constexpr size_t kPackageHeaderSize = 76;
struct PackageEntry {
    uint32_t type = 1;
    std::string name;
    std::string version;
    std::vector<uint8_t> data;
};
std::vector<uint8_t> MakePackage(const std::vector<PackageEntry>& entries);

// Serves a printer on TCP. Each accepted connection gets its own session; all run on one
// thread. Honours the pacing, late-reply, stray-byte and dropped-connection faults; while it
// sends a late reply or stray bytes, what the tool sends meanwhile waits in the socket.
class TcpServer {
public:
    explicit TcpServer(VirtualPrinter& printer);
    ~TcpServer();  // stops and joins
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Listens on host:port (port 0: any free port) and starts serving.
    bool Listen(const std::string& host, uint16_t port, std::string* error = nullptr);
    uint16_t port() const { return port_; }
    void Stop();

private:
    void Run();

    VirtualPrinter& printer_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::thread thread_;
};

// Puts a printer behind the zemoio port string "MEM,<name>". Every open of that port starts a
// session; replies are pushed back (after the delay fault, from a worker thread). While a late
// reply or stray bytes wait to go, bytes written are held and taken once they have gone; what a
// closed connection had still to send is never pushed into the next. With the
// dropped-connection fault the N-th reply can still be read; the next request makes the port's
// reads fail.
class MemPeer {
public:
    MemPeer(VirtualPrinter& printer, std::string name);
    ~MemPeer();  // unregisters
    MemPeer(const MemPeer&) = delete;
    MemPeer& operator=(const MemPeer&) = delete;

    bool registered() const { return registered_; }
    std::string portString() const { return "MEM," + name_; }

private:
    struct Impl;
    std::string name_;
    bool registered_ = false;
    std::unique_ptr<Impl> impl_;
};

// Serves a printer on a pseudo terminal, for serial-port tests. The server keeps the slave end
// open itself, so clients can open and close it freely; the whole terminal is one session (so
// the late-request numbers count from its start, or from a dropped-connection fault).
class PtyServer {
public:
    explicit PtyServer(VirtualPrinter& printer);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    bool Start(std::string* error = nullptr);
    void Stop();
    // Device path of the slave end, such as /dev/pts/3.
    std::string devicePath() const { return devicePath_; }
    std::string portString(int baudRate = 9600) const
    {
        return devicePath_ + ",BAUDRATE_" + std::to_string(baudRate);
    }

private:
    void Run();

    VirtualPrinter& printer_;
    int masterFd_ = -1;
    int slaveFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::string devicePath_;
    std::thread thread_;
};

}  // namespace virtualprinter

#endif
