// The program's side of the printer libraries: one binding per library, each owning one
// printer-object slot, and the TSPL binding through which most exchanges go.
#pragma once

#include <QString>
#include <cstdint>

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
    int32_t (*selfTest)(void* printer) = nullptr;                 // TSPL library only
    int32_t (*serialNumber)(void* printer, char* buffer) = nullptr;  // TSPL library only; 32 bytes
};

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
    // once more when the first open answers 5.
    int32_t Open(const QString& port);
    int32_t Close();
    int32_t Write(const void* data, int32_t count);
    int32_t Read(void* buffer, int32_t size, int32_t* received);
    int32_t ReadUntil(void* buffer, int32_t start, int32_t size, uint8_t begin, uint8_t end,
                      int32_t* stored);
    // Reads wanted bytes in at most attempts reads, each asking only for the bytes still missing
    // and followed by a pause of pauseMs when the bytes are not all there yet (the last one too).
    // received gets the bytes stored; the result is the code of the last read.
    int32_t ReadExact(void* buffer, int32_t wanted, int32_t* received, int pauseMs, int attempts);
    int32_t SelfTest();
    int32_t SerialNumber(char* buffer32);

    void* Handle() const { return handle_; }
    const PrinterLibraryApi& Api() const { return api_; }
    // Points the binding at another library (tests); the slot is emptied, its object destroyed.
    void SetApi(const PrinterLibraryApi& api);

private:
    void DestroyReplaced(void* printer);

    PrinterLibraryApi api_;
    bool retryOpenOnAlreadyOpen_;
    void* handle_ = nullptr;
};

// The TSPL binding (Tarvek): every printer selection creates its printer object.
PrinterBinding& TsplBinding();

// The library functions of Tarvek, loaded at first use. libraryName is empty when it could not
// be loaded; every operation then answers kLibraryMissing.
PrinterLibraryApi TarvekApi();

// Messages built from result codes, shown through the UI services with the error caption.
void ShowCreateError(int32_t code);  // "_Err_CreatePrinter" + ":" + code
void ShowOpenError(int32_t code);    // "_Err_OpenPort" + ":" + code
void ShowWriteError();               // "_Err_WriteData"
void ShowReadError();                // "_Err_ReadData"
// The version gate and the block write put the code first: code + ":" + "_Err_OpenPort".
void ShowOpenErrorCodeFirst(int32_t code);

// ---- Protocol detection and the firmware version gate ----

// Protocol of the current printer type (0 ESC, 1 TSPL, 3 CPCL, 4 ZPL, 5 EPL). Two-language
// types are asked: key-protocol types ("GDS") by key "ppl", the others by the language probe
// 1B 1B 08 through the TSPL binding. Single-language types come from the protocol table
// "ProtocolType.ini", in the order CPCL, TSPL, ESC, ZPL; unlisted types are TSPL. The caller
// has opened the port and stores the answer in CurProtocol.
int32_t DetectProtocol();
// The probe's answer for a read result and the bytes it received: the first byte when the
// read answered 0 and a byte arrived, else ESC (0).
int32_t ProtocolFromProbeReply(int32_t readResult, const uint8_t* data, int32_t received);
// The key reply of "ppl": "tsc" 1, "zpl" 4, "epl" 5 (any case); anything else 4.
int32_t ProtocolFromLanguageKey(const QString& reply);

// True when the printer's firmware is at least required ("1.0.0", "1.03.0"). Opens and closes
// the port through the TSPL binding itself; an open that fails shows code + ":" + the open
// text and answers false; a failed request, a failed read or a reply of fewer than 3 bytes
// answers false.
bool VersionGate(const QString& required);
// The comparison of the gate: the 3 version bytes (major, minor, revision) against the dotted
// required parts, numerically and in that order; missing required parts count as 0, parts
// after the third are ignored, a part that is not a decimal number counts as 0.
bool VersionAtLeast(const uint8_t* version, int32_t received, const QString& required);

// Code of the last write or read of detection and the version gate; they keep it here and
// leave LastResult alone.
int32_t DetectionResult();

// ---- The parameter block ----

#include <array>

// The printer's whole configuration image: magic 0x78 at byte 0, model settings in 1..253,
// the 16-bit byte sum of bytes 0..253 in bytes 254 (low) and 255 (high).
using ParameterBlock = std::array<uint8_t, 256>;
inline constexpr uint8_t ParameterBlockMagic = 0x78;

// Byte sum of bytes 0..253, kept modulo 65536.
uint16_t ParameterBlockChecksum(const ParameterBlock& block);
// Writes the checksum into bytes 254 and 255.
void SealParameterBlock(ParameterBlock& block);
// Request bytes for CurProtocol: "ZZZCR\n" / "ZZZCW " for TSPL (1), 12 62 / 12 63 otherwise.
QByteArray ParameterBlockReadRequest(int32_t protocol);
QByteArray ParameterBlockWriteRequest(int32_t protocol);

enum class ParameterBlockCheck { Ok, WrongMagic, WrongChecksum };
// Magic first, then checksum: a reply wrong in both is WrongMagic.
ParameterBlockCheck CheckParameterBlock(const ParameterBlock& block);

// Reads the block through the TSPL binding. resultText is "OK" on success, else the language
// text of "_Err_OpenPort", "_Err_WriteData", "_Err_ReadData" (wrong magic, also silence) or
// "_Err_CheckSum". destination changes only on success. Returns resultText == "OK".
bool ReadParameterBlock(ParameterBlock& destination, QString& resultText);
// Writes the request, pauses 20 ms and writes the block with a fresh checksum. The block is a
// copy: the caller's checksum bytes stay as they were read. An open failure is shown at once
// (code first). True when both writes succeeded.
bool WriteParameterBlock(ParameterBlock block);
