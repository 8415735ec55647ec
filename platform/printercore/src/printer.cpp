// The printer object and its port: one implementation for every printer library.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include "printercore.h"

namespace printercore {

namespace {

// Every printer object handed out and not yet freed. A handle is looked up here before it is
// touched, so a destroyed, doubly destroyed or made-up handle is refused instead of read or
// freed again (the size tag alone cannot tell: it lives in the freed memory).
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_set<const void*>& LivePrinters()
{
    static auto* live = new std::unordered_set<const void*>;  // never freed: handles may be checked during exit
    return *live;
}

}  // namespace

PrinterObject* AsPrinter(void* handle)
{
    if (handle == nullptr) return nullptr;
    {
        std::lock_guard guard(RegistryLock());
        if (LivePrinters().count(handle) == 0) return nullptr;
    }
    auto* printer = static_cast<PrinterObject*>(handle);
    return printer->sizeTag == kSizeTag ? printer : nullptr;
}

PrinterObject* NewPrinter(void* commandContext)
{
    auto* printer = new (std::nothrow) PrinterObject;
    if (printer == nullptr) return nullptr;
    printer->commandContext = commandContext;
    try {
        std::lock_guard guard(RegistryLock());
        LivePrinters().insert(printer);
    } catch (...) {  // no memory for the registry entry
        delete printer;
        return nullptr;
    }
    return printer;
}

void ReleasePort(PrinterObject* printer)
{
    if (printer == nullptr) return;
    if (printer->port != nullptr) zemo_io_port_destroy(printer->port);
    printer->port = nullptr;
    printer->openFlag = 0;
    printer->sizeTag = 0;
}

void DeletePrinter(PrinterObject* printer)
{
    if (printer == nullptr) return;
    {
        std::lock_guard guard(RegistryLock());
        if (LivePrinters().erase(printer) == 0) return;  // not (or no longer) one of ours
    }
    ReleasePort(printer);
    printer->commandContext = nullptr;
    delete printer;
}

int32_t Open(PrinterObject* printer, const char* portString)
{
    if (printer == nullptr) return kInvalidHandle;
    if (portString == nullptr) return kParameterError;
    if (printer->port != nullptr) {
        zemo_io_port_destroy(printer->port);
        printer->port = nullptr;
    }
    printer->openFlag = 0;
    void* port = nullptr;
    const int32_t created = zemo_io_port_creator(&port, portString);
    printer->port = static_cast<zemo_io_port*>(port);
    if (created != kOk) return created;
    if (printer->port == nullptr) return kParameterError;
    const int32_t result = printer->port->open(printer->port);
    if (result == kOk) printer->openFlag = 1;
    return result;
}

int32_t OpenW(PrinterObject* printer, const char16_t* portString)
{
    if (printer == nullptr) return kInvalidHandle;
    std::string converted;
    if (portString == nullptr || Utf16ToAnsi(portString, converted) != kOk) return kParameterError;
    // The converted string and its terminator must fit the 255-byte area.
    if (converted.size() + 1 > static_cast<size_t>(kMaxPortString)) return kParameterError;
    // A converted string with an embedded zero would silently name another port.
    if (converted.find('\0') != std::string::npos) return kParameterError;
    return Open(printer, converted.c_str());
}

static bool IsOpen(const PrinterObject* printer)
{
    return printer->openFlag != 0 && printer->port != nullptr;
}

int32_t Close(PrinterObject* printer)
{
    if (printer == nullptr) return kInvalidHandle;
    if (!IsOpen(printer)) return kPortNotOpen;
    printer->openFlag = 0;
    printer->port->close(printer->port);
    return kOk;
}

int32_t Write(PrinterObject* printer, const void* data, int32_t count)
{
    if (printer == nullptr) return kInvalidHandle;
    if (count < 0 || (data == nullptr && count != 0)) return kParameterError;
    if (!IsOpen(printer)) return kPortNotOpen;
    int32_t transferred = 0;
    return printer->port->write(printer->port, data, 0, count, &transferred);
}

int32_t Read(PrinterObject* printer, void* buffer, int32_t size, int32_t* received)
{
    if (received != nullptr) *received = 0;
    if (printer == nullptr) return kInvalidHandle;
    if (size < 0 || (buffer == nullptr && size != 0) || received == nullptr)
        return kParameterError;
    if (!IsOpen(printer)) return kPortNotOpen;
    int32_t transferred = 0;
    const int32_t result = printer->port->read(printer->port, buffer, 0, size, &transferred);
    // Never report more than the buffer holds, whatever the transport claims.
    *received = std::clamp(transferred, 0, size);
    return result;
}

namespace {

// Stores received bytes from the begin byte on (every byte when begin is 0) until the end byte
// is stored or the capacity is full.
class EndByteCollector {
public:
    EndByteCollector(uint8_t* target, int32_t capacity, uint8_t begin, uint8_t end)
        : target_(target), capacity_(capacity), begin_(begin), end_(end), collecting_(begin == 0)
    {
    }
    // Walks one read's bytes; true once finished, with result() kOk (end byte stored) or
    // kBufferTooSmall (full without it: the end byte could never be stored).
    bool Take(const uint8_t* bytes, int32_t received)
    {
        for (int32_t i = 0; i < received; ++i) {
            if (!collecting_) {
                collecting_ = bytes[i] == begin_;
                continue;
            }
            target_[count_++] = bytes[i];
            if (bytes[i] == end_) {
                result_ = kOk;
                return true;
            }
            if (count_ == capacity_) {
                result_ = kBufferTooSmall;
                return true;
            }
        }
        return false;
    }
    int32_t count() const { return count_; }
    int32_t result() const { return result_; }

private:
    uint8_t* target_;
    int32_t capacity_;
    uint8_t begin_;
    uint8_t end_;
    bool collecting_;
    int32_t count_ = 0;
    int32_t result_ = kReadTimeout;
};

// Checks shared by both end-byte reads; kOk when the read may go ahead.
int32_t CheckEndByteRead(PrinterObject* printer, const void* buffer, int32_t start, int32_t size,
                         const int32_t* stored)
{
    if (printer == nullptr) return kInvalidHandle;
    if (buffer == nullptr || stored == nullptr || start < 0 || size < start) return kParameterError;
    if (!IsOpen(printer)) return kPortNotOpen;
    if (size == start) return kBufferTooSmall;
    return kOk;
}

}  // namespace

int32_t ReadUntil(PrinterObject* printer, void* buffer, int32_t start, int32_t size, uint8_t begin,
                  uint8_t end, int32_t* stored)
{
    if (stored != nullptr) *stored = 0;
    const int32_t checked = CheckEndByteRead(printer, buffer, start, size, stored);
    if (checked != kOk) return checked;

    const int32_t capacity = size - start;
    std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[capacity]);
    if (!area) return kOutOfMemory;

    EndByteCollector collector(static_cast<uint8_t*>(buffer) + start, capacity, begin, end);
    int32_t result = kReadTimeout;
    for (int32_t attempt = 0; attempt < kReadUntilAttempts; ++attempt) {
        int32_t received = 0;
        const int32_t read = printer->port->read_eof(printer->port, area.get(), 0, capacity, &received);
        if (read != kOk) {
            result = read;
            break;
        }
        if (collector.Take(area.get(), std::clamp(received, 0, capacity))) {
            result = collector.result();
            break;
        }
        Pause(kReadUntilPauseMs);
    }
    *stored = collector.count();
    return result;
}

int32_t ReadWithin(PrinterObject* printer, void* buffer, int32_t size, int32_t waitMs,
                   int32_t* received)
{
    if (received != nullptr) *received = 0;
    if (printer == nullptr) return kInvalidHandle;
    if (size < 0 || waitMs < 0 || (buffer == nullptr && size != 0) || received == nullptr)
        return kParameterError;
    if (!IsOpen(printer)) return kPortNotOpen;
    int32_t transferred = 0;
    const int32_t result = zemo_io_read_until(printer->port, buffer, size, waitMs, -1, &transferred);
    *received = std::clamp(transferred, 0, size);
    return result;
}

int32_t ReadUntilWithin(PrinterObject* printer, void* buffer, int32_t start, int32_t size,
                        uint8_t begin, uint8_t end, int32_t waitMs, int32_t* stored)
{
    if (stored != nullptr) *stored = 0;
    if (waitMs < 0) return kParameterError;
    const int32_t checked = CheckEndByteRead(printer, buffer, start, size, stored);
    if (checked != kOk) return checked;

    const int32_t capacity = size - start;
    std::unique_ptr<uint8_t[]> area(new (std::nothrow) uint8_t[capacity]);
    if (!area) return kOutOfMemory;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    EndByteCollector collector(static_cast<uint8_t*>(buffer) + start, capacity, begin, end);
    int32_t result = kReadTimeout;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int32_t leftMs = static_cast<int32_t>(std::max<int64_t>(left.count(), 0));
        int32_t received = 0;
        // An end byte before the begin byte also ends this read; the walk then goes on waiting.
        const int32_t read = zemo_io_read_until(printer->port, area.get(), capacity, leftMs, end, &received);
        if (collector.Take(area.get(), std::clamp(received, 0, capacity))) {
            result = collector.result();
            break;
        }
        if (read != kOk) {
            result = read;
            break;
        }
        if (leftMs == 0) break;
    }
    *stored = collector.count();
    return result;
}

int32_t DiscardInput(PrinterObject* printer, int32_t* discarded)
{
    if (discarded != nullptr) *discarded = 0;
    if (printer == nullptr) return kInvalidHandle;
    if (!IsOpen(printer)) return kPortNotOpen;
    return zemo_io_discard_input(printer->port, discarded);
}

}  // namespace printercore
