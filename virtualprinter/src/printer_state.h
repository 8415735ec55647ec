// Internal state of the virtual printer and the request handler table.
#ifndef VIRTUALPRINTER_PRINTER_STATE_H
#define VIRTUALPRINTER_PRINTER_STATE_H

#include "virtual_printer.h"

#include <cstdio>
#include <span>
#include <string_view>

namespace virtualprinter {

using Bytes = std::span<const uint8_t>;

struct Storage;  // downloaded files and the download under way (downloads.cpp)

struct UpdateState;  // update mode, firmware image and package under way (firmware_update.cpp)

struct PrintJobs;  // print jobs being gathered and finished (print_jobs.cpp)

struct LabelWriter;  // finished jobs drawn into PNG files off the serving thread (label_files.cpp)

class PrinterState {
public:
    explicit PrinterState(Profile profile);
    ~PrinterState();

    Profile profile;
    Faults faults;
    Block block{};
    std::string language;  // current print language, upper case or "any"
    std::map<std::string, std::string> keys;
    std::map<uint16_t, std::vector<uint8_t>> numberedKeys;
    std::vector<TranscriptEntry> transcript;
    std::FILE* transcriptFile = nullptr;
    std::shared_ptr<PrintJobs> printJobs;
    std::shared_ptr<Storage> storage;
    std::shared_ptr<UpdateState> update;
    std::shared_ptr<LabelWriter> labels;  // set while labels are saved
    int restarts = 0;
    int answered = 0;  // replies sent since the faults were set (Faults::answerFirst)

    void Record(TranscriptEntry::Direction direction, std::string kind, Bytes bytes, int lateMs = 0);
    // Stores a written block and, when the profile names a file, saves it there.
    void StoreBlock(const Block& written);
    // Protocol code of the current language: the probe's answer.
    uint8_t ProtocolCode() const;
};

// What a handler makes of the bytes at the current stream position.
enum class Match {
    No,        // these bytes do not start a request of this handler
    NeedMore,  // they start one that has not fully arrived
    Yes,       // a complete request of `length` bytes, already applied to the state
};

struct Outcome {
    Match match = Match::No;
    size_t length = 0;
    std::string kind;
    bool replies = false;  // the request has a reply (even an empty one)
    std::vector<uint8_t> reply;
    bool dropConnection = false;  // the connection ends after this request
    int lateMs = 0;               // > 0: the reply is late (the per-key late faults)
    // False for a piece of a request whose bytes are taken as they come (package data before
    // the end of its entry): the request is counted once, with its last piece.
    bool counts = true;

    static Outcome No() { return {}; }
    static Outcome NeedMore()
    {
        Outcome outcome;
        outcome.match = Match::NeedMore;
        return outcome;
    }
    static Outcome Request(size_t length, std::string kind)
    {
        Outcome outcome;
        outcome.match = Match::Yes;
        outcome.length = length;
        outcome.kind = std::move(kind);
        return outcome;
    }
    static Outcome Answer(size_t length, std::string kind, std::vector<uint8_t> reply)
    {
        Outcome outcome = Request(length, std::move(kind));
        outcome.replies = true;
        outcome.reply = std::move(reply);
        return outcome;
    }
};

// A request handler: looks at the bytes from the current position to the end of what has
// arrived. It must change the state only when it answers Match::Yes.
using Handler = Outcome (*)(PrinterState& state, Bytes bytes);

struct HandlerEntry {
    const char* name;
    Handler handle;
};

// The ordered handler table; the first handler that does not answer Match::No decides.
std::span<const HandlerEntry> RequestHandlers();

// Handlers, one family per source file.
Outcome HandleFixedCommand(PrinterState& state, Bytes bytes);  // fixed_commands.cpp
Outcome HandleBlockRequest(PrinterState& state, Bytes bytes);  // block_requests.cpp
Outcome HandleKeyRequest(PrinterState& state, Bytes bytes);    // key_requests.cpp
// downloads.cpp: blocks of a download under way; the do requests on stored files (download,
// userfont_download, delete, print), answering true when it took the request; the storage
// set up from the profile (capacity keys, file lists).
Outcome HandleDownloadBlock(PrinterState& state, Bytes bytes);
bool HandleStorageDo(PrinterState& state, const std::vector<std::string>& arguments, Outcome& outcome);
void InitStorage(PrinterState& state);

// The settings of the key-based setting dialogs (key_settings.cpp). Accept*: false when the
// printer does not take the value (nothing is stored); the value may come back normalised.
bool AcceptKeyValue(const std::string& name, std::string& value);
bool AcceptNumberedKeyValue(uint16_t number, const std::vector<uint8_t>& value);
// The text a getval reports for a stored key value.
std::string ReportedKeyValue(const PrinterState& state, const std::string& name,
                             const std::string& stored);
// Per-key faults on a getval or getkey outcome.
void ApplyKeyFault(const PrinterState& state, const std::string& name, Outcome& outcome);
void ApplyNumberedKeyFault(const PrinterState& state, uint16_t number, size_t length,
                           Outcome& outcome);
// do "reset_printer": the printer restarts with what it has stored.
void Restart(PrinterState& state);

// firmware_update.cpp: the update-mode request, firmware packets, do "dfu" and the package
// stream that follows it. Ahead of every other handler, since package data is raw bytes.
Outcome HandleUpdateRequest(PrinterState& state, Bytes bytes);

// print_jobs.cpp: a run of print data of a session added to its job; the session's end
// finishes its job.
void NotePrintRun(PrinterState& state, const void* session, const std::string& kind, Bytes run);
void EndPrintJob(PrinterState& state, const void* session);

// label_files.cpp: a finished job queued to be drawn when labels are saved.
void QueueLabels(PrinterState& state, const PrintJob& job);
// downloads.cpp: the stored pictures by name, each also under its name without the "R_"/"E_"
// memory prefix, as print jobs name them.
std::map<std::string, std::vector<uint8_t>> StoredPictures(const PrinterState& state);

// Kind of a run of print data ("print-tspl", ...); guesses the language for "any".
std::string PrintDataKind(const std::string& language, Bytes data);  // print_data.cpp

// How `bytes` relate to `literal`: No, NeedMore (a proper prefix), or Yes with its length.
Outcome MatchLiteral(Bytes bytes, std::string_view literal, std::string kind);
bool StartsWith(Bytes bytes, std::string_view literal);

}  // namespace virtualprinter

#endif
