// The program's side of the printer libraries: one binding per library (Tarvek for TSPL, Rendek
// for CPCL, Olmira for ESC), each owning one printer-object slot, and the operations that pick
// the binding of the current protocol.
#pragma once

#include <QString>
#include <cstdint>
#include <thread>

// The operations of one printer library, as function pointers, so a binding can be pointed at
// a recording library in tests. Wide texts are UTF-16.
struct PrinterLibraryApi {
    const char* libraryName = "";
    int32_t (*create)(void** printer, const char16_t* model) = nullptr;
    int32_t (*destroy)(void* printer) = nullptr;
    int32_t (*open)(void* printer, const char16_t* port) = nullptr;
    int32_t (*close)(void* printer) = nullptr;
    int32_t (*write)(void* printer, const void* data, int32_t count) = nullptr;
    int32_t (*read)(void* printer, void* buffer, int32_t size, int32_t* received) = nullptr;
    int32_t (*readUntil)(void* printer, void* buffer, int32_t start, int32_t size, uint8_t begin,
                         uint8_t end, int32_t* stored) = nullptr;
    int32_t (*selfTest)(void* printer) = nullptr;                    // TSPL library only
    int32_t (*serialNumber)(void* printer, char* buffer) = nullptr;  // TSPL library only; 32 bytes
    // Reads with a deadline (optional): one wait of at most waitMs that ends as soon as size
    // bytes, or the end byte, have come.
    int32_t (*readWithin)(void* printer, void* buffer, int32_t size, int32_t waitMs, int32_t* received) = nullptr;
    int32_t (*readUntilWithin)(void* printer, void* buffer, int32_t start, int32_t size, uint8_t begin,
                               uint8_t end, int32_t waitMs, int32_t* stored) = nullptr;
    // Reads away what waits on the input without waiting (optional).
    int32_t (*discardInput)(void* printer, int32_t* discarded) = nullptr;
};

// The printer ports have one owner at a time: the thread that first uses them (the window
// thread, the command line's main thread), or a worker they are handed to for a step
// (PrinterPortLease). An operation from any other thread is refused with kNotPortOwner, without
// touching the port, and reported: fatal in debug builds and in the tests, a warning otherwise.
inline constexpr int32_t kNotPortOwner = -13;
// Takes the ports for the calling thread for its lifetime and gives them back to the thread
// that had them: a worker's step, the key dialogs' read before their window. Leases nest.
class PrinterPortLease {
public:
    PrinterPortLease();
    ~PrinterPortLease();
    PrinterPortLease(const PrinterPortLease&) = delete;
    PrinterPortLease& operator=(const PrinterPortLease&) = delete;

private:
    std::thread::id previous_;
};
// The thread that owns the ports now (none before their first use).
std::thread::id PrinterPortsOwner();
// Whether a use from another thread ends the program (debug builds, tests) or is only refused.
void SetPortOwnerViolationFatal(bool fatal);
// Forgets the owner (tests: the next use makes its thread the owner).
void ResetPrinterPortsOwner();

// Answer of every operation when the library itself could not be loaded.
constexpr int32_t kLibraryMissing = -11;
// Answer of an open while the slot holds no printer object.
constexpr int32_t kNoPrinterObject = -6;
// Answer of an open on a port that is already open (TSPL library).
constexpr int32_t kPortAlreadyOpen = 5;

class PrinterBinding {
public:
    PrinterBinding(PrinterLibraryApi api, bool retryOpenOnAlreadyOpen);
    // Destroys the printer object the slot holds.
    ~PrinterBinding();
    PrinterBinding(const PrinterBinding&) = delete;
    PrinterBinding& operator=(const PrinterBinding&) = delete;

    // Sets the slot to null, then creates a printer object for model in it. The object the
    // slot held before is never used again and is destroyed.
    int32_t Create(const QString& model);
    // Ends a key exchange; the printer object and its slot stay as they are, because every
    // later exchange opens the port again on the same object.
    void Release();
    // -6 without calling the library when the slot is null. The TSPL binding closes and opens
    // once more when the first open answers 5. The port is claimed for this program first
    // (PortLock), until the close: kPortClaimedElsewhere, without opening, while another program
    // holds the printer after the claim's wait.
    int32_t Open(const QString& port);
    int32_t Close();
    // The first write after an open or a read starts a request: whatever still waits on the
    // input then (a reply that came after its deadline, noise) is read away first, so that it
    // is never taken for this request's answer. Writes that follow one another (the parts of
    // one request, the blocks of a transfer) go straight out.
    int32_t Write(const void* data, int32_t count);
    int32_t Read(void* buffer, int32_t size, int32_t* received);
    int32_t ReadUntil(void* buffer, int32_t start, int32_t size, uint8_t begin, uint8_t end,
                      int32_t* stored);
    // Reads wanted bytes in at most attempts reads, each asking only for the bytes still missing
    // and followed by a pause of pauseMs when the bytes are not all there yet (the last one too),
    // the first read preceded by a pause of leadPauseMs. Answer-driven (see AnswerDriven), the
    // pauses are one wait that ends when the bytes are there, of at most leadPauseMs +
    // attempts × pauseMs or the port's answer deadline (AnswerWaitMs), whichever is longer; so
    // are the waits of ReadAfter and ReadUntilAfter. Each such wait tells the answer timing
    // what it found. received gets the bytes stored; the result is the code of the last read (0
    // for a wait that ended without a failure).
    int32_t ReadExact(void* buffer, int32_t wanted, int32_t* received, int pauseMs, int attempts,
                      int leadPauseMs = 0);
    // "Pause pauseMs, then read up to size bytes": answer-driven, one wait that ends once size
    // bytes have come, or when the pause would have ended, with what came by then.
    int32_t ReadAfter(int pauseMs, void* buffer, int32_t size, int32_t* received);
    // "Pause pauseMs, then read until the end byte": answer-driven, one wait of at most the
    // pause and the library's own pauses between its attempts, ending when the end byte is
    // stored. Codes as ReadUntil (the library's timeout code when the end byte never came).
    int32_t ReadUntilAfter(int pauseMs, void* buffer, int32_t start, int32_t size, uint8_t begin,
                           uint8_t end, int32_t* stored);
    // Tells the binding that the answer a caller collected with its own reads came whole.
    void NoteAnswerComplete() { answerComplete_ = true; }
    // One wait of at most waitMs for up to size bytes; kLibraryMissing without readWithin.
    int32_t ReadWithin(void* buffer, int32_t size, int32_t waitMs, int32_t* received);
    // True when the pauses before reads become deadlines: the library reads with a deadline and
    // no pause hook records the pauses (scripted tests keep the fixed timeline).
    bool AnswerDriven() const;
    int32_t SelfTest();
    int32_t SerialNumber(char* buffer32);

    // The port string of the latest open.
    const QString& PortString() const { return port_; }
    void* Handle() const { return handle_; }
    const PrinterLibraryApi& Api() const { return api_; }
    // Points the binding at another library (tests); the slot is emptied, its object destroyed.
    void SetApi(const PrinterLibraryApi& api);

private:
    void DestroyReplaced(void* printer);
    // Whether the calling thread may use the port now; reports the use otherwise.
    bool OwnedHere(const char* operation) const;
    // The answer deadline for a wait whose fixed timeline is pauseMs.
    int AnswerWait(int pauseMs) const;
    // What a wait for an answer found: bytes (an answer) or none by the deadline.
    void NoteWait(int32_t result, int32_t received, int waitedMs);
    // Whether the input is read away before this request.
    bool DiscardsBeforeRequest() const;

    PrinterLibraryApi api_;
    bool retryOpenOnAlreadyOpen_;
    void* handle_ = nullptr;
    QString port_;
    // The port this binding holds a claim of, between an open and its close; empty for none.
    QString claimed_;
    void ReleaseClaim();
    // Whether the latest operation was a write: the next write continues the same request.
    bool continuesRequest_ = false;
    // Whether the latest wait for an answer took the whole answer it waited for, so that
    // nothing of it can still be coming. Only then may a port whose look at the input costs a
    // transfer (libusb) skip the look before the next request.
    bool answerComplete_ = false;
    // The port is a libusb one: reading its input costs a transfer of 1 ms and more.
    bool costlyDiscard_ = false;
    // When the latest request's last byte went out (steady clock, ms).
    int64_t requestSentMs_ = 0;
};

// The TSPL binding (Tarvek): every printer selection creates its printer object.
PrinterBinding& TsplBinding();

// The library functions of Tarvek, loaded at first use. libraryName is empty when it could not
// be loaded; every operation then answers kLibraryMissing.
PrinterLibraryApi TarvekApi();

// Messages built from result codes, shown through the UI services with the error caption.
void ShowCreateError(int32_t code);  // "_Err_CreatePrinter" + ":" + code
// The open error of CurPortString in words (OpenErrorText): "_Err_OpenPort", the port, the
// cause and the code in brackets.
void ShowOpenError(int32_t code);
void ShowWriteError();  // "_Err_WriteData"
void ShowReadError();   // ReadFailureText of CurPortString
// "_Err_ReadData", and when the latest wait for an answer on portString found none, the words
// for that ("no answer within 1500 ms; a slow printer may need --timeout").
QString ReadFailureText(const QString& portString);
// The version gate's and the block write's open error: the same one text as every other open
// error, so one failure never reads as two.
void ShowOpenErrorCodeFirst(int32_t code);

// ---- The CPCL binding (Rendek) and the protocol-switched operations, which pick the binding
// of the current protocol: 0 the ESC binding, 3 the CPCL binding, every other code the TSPL one.
PrinterBinding& CpclBinding();
PrinterLibraryApi RendekApi();

// The binding for CurProtocol.
PrinterBinding& ProtocolBinding();

int32_t ProtocolCreate(const QString& model);
void ProtocolRelease();
int32_t ProtocolOpen(const QString& port);
int32_t ProtocolClose();
int32_t ProtocolWrite(const void* data, int32_t count);
int32_t ProtocolRead(void* buffer, int32_t size, int32_t* received);
int32_t ProtocolReadAfter(int pauseMs, void* buffer, int32_t size, int32_t* received);
int32_t ProtocolReadUntilAfter(int pauseMs, void* buffer, int32_t start, int32_t size, uint8_t begin,
                               uint8_t end, int32_t* stored);

// ---- The ESC binding (Olmira): used by the protocol-switched operations for protocol 0 and
// always by the command test.
PrinterBinding& EscBinding();
PrinterLibraryApi OlmiraApi();
