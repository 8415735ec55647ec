#include "PrinterBinding.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>

#include "IniTexts.h"

#include "AnswerTiming.h"
#include "Pause.h"
#include "PortAccess.h"
#include "PortLock.h"
#include "UiServices.h"
#include "mdlGlobal.h"

namespace {

std::atomic<std::thread::id> portsOwner{};
#ifdef NDEBUG
std::atomic<bool> ownerViolationFatal{false};
#else
std::atomic<bool> ownerViolationFatal{true};
#endif

}  // namespace

PrinterPortLease::PrinterPortLease() : previous_(portsOwner.exchange(std::this_thread::get_id())) {}

PrinterPortLease::~PrinterPortLease() { portsOwner = previous_; }

std::thread::id PrinterPortsOwner() { return portsOwner.load(); }

void SetPortOwnerViolationFatal(bool fatal) { ownerViolationFatal = fatal; }

void ResetPrinterPortsOwner() { portsOwner = std::thread::id(); }

bool PrinterBinding::OwnedHere(const char* operation) const
{
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id owner = portsOwner.load();
    // The first thread to use a port owns the ports.
    if (owner == std::thread::id() && portsOwner.compare_exchange_strong(owner, self)) return true;
    if (owner == self) return true;
    const QByteArray what = QStringLiteral("%1 of %2 on %3 from a thread that does not own the printer ports")
                                .arg(QLatin1String(operation), QLatin1String(api_.libraryName), port_)
                                .toUtf8();
    if (ownerViolationFatal) qFatal("%s", what.constData());
    qWarning("%s", what.constData());
    return false;
}

PrinterBinding::PrinterBinding(PrinterLibraryApi api, bool retryOpenOnAlreadyOpen)
    : api_(api), retryOpenOnAlreadyOpen_(retryOpenOnAlreadyOpen)
{
}

PrinterBinding::~PrinterBinding()
{
    DestroyReplaced(handle_);
    ReleaseClaim();
}

void PrinterBinding::ReleaseClaim()
{
    if (claimed_.isEmpty()) return;
    ReleasePortClaim(claimed_);
    claimed_.clear();
}

void PrinterBinding::SetApi(const PrinterLibraryApi& api)
{
    DestroyReplaced(handle_);
    ReleaseClaim();
    api_ = api;
    handle_ = nullptr;
}

void PrinterBinding::DestroyReplaced(void* printer)
{
    if (printer && api_.destroy) api_.destroy(printer);
}

int32_t PrinterBinding::Create(const QString& model)
{
    void* replaced = handle_;
    handle_ = nullptr;
    // The object it replaces goes with its open port: its claim goes too.
    ReleaseClaim();
    if (!api_.create) return kLibraryMissing;
    const int32_t result = api_.create(&handle_, reinterpret_cast<const char16_t*>(model.utf16()));
    // Every selection creates a new object; the one it replaces would otherwise pile up.
    DestroyReplaced(replaced);
    return result;
}

void PrinterBinding::Release() {}

namespace {
// Every exchange's result passes here, so a failure text can later tell an unplugged printer.
int32_t Noted(int32_t result)
{
    NotePortResult(result);
    return result;
}
}  // namespace

int32_t PrinterBinding::Open(const QString& port)
{
    if (!handle_) return kNoPrinterObject;
    if (!api_.open) return kLibraryMissing;
    if (!OwnedHere("open")) return kNotPortOwner;
    // One claim per binding: an open over an open port (the TSPL library's 5) keeps the one
    // it has, an open of another port gives it back first.
    if (claimed_ != port) {
        ReleaseClaim();
        if (!ClaimPort(port)) return kPortClaimedElsewhere;
        claimed_ = port;
    }
    const auto* wide = reinterpret_cast<const char16_t*>(port.utf16());
    int32_t result = api_.open(handle_, wide);
    if (result == kPortAlreadyOpen && retryOpenOnAlreadyOpen_) {
        if (api_.close) api_.close(handle_);
        result = api_.open(handle_, wide);
    }
    port_ = port;
    continuesRequest_ = false;
    answerComplete_ = false;  // what a fresh connection holds is not known
    costlyDiscard_ = port.startsWith(QLatin1String("USB"), Qt::CaseInsensitive) && !port.contains(u'/');
    if (result == 0) NotePortOpened();
    // A port that did not open is nobody's: another program may have it at once.
    if (result != 0 && result != kPortAlreadyOpen) ReleaseClaim();
    return result;
}

int32_t PrinterBinding::Close()
{
    if (!api_.close) return kLibraryMissing;
    if (!OwnedHere("close")) return kNotPortOwner;
    const int32_t result = api_.close(handle_);
    ReleaseClaim();
    return result;
}

namespace {
// The libraries' answer for an end byte that did not come by the deadline.
constexpr int32_t kReadUntilTimedOut = -332;

int64_t SteadyMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}
}  // namespace

int32_t PrinterBinding::Write(const void* data, int32_t count)
{
    if (!api_.write) return kLibraryMissing;
    if (!OwnedHere("write")) return kNotPortOwner;
    // A failed discard is left to the write and the read that follow, which report it in
    // their own words.
    if (DiscardsBeforeRequest()) {
        int32_t dropped = 0;
        api_.discardInput(handle_, &dropped);
    }
    continuesRequest_ = true;
    const int32_t result = Noted(api_.write(handle_, data, count));
    requestSentMs_ = SteadyMs();
    return result;
}

int32_t PrinterBinding::Read(void* buffer, int32_t size, int32_t* received)
{
    if (received) *received = 0;
    continuesRequest_ = false;
    answerComplete_ = false;  // a read of whatever comes: nothing known of the answer
    if (!api_.read) return kLibraryMissing;
    if (!OwnedHere("read")) return kNotPortOwner;
    return Noted(api_.read(handle_, buffer, size, received));
}

int32_t PrinterBinding::ReadUntil(void* buffer, int32_t start, int32_t size, uint8_t begin, uint8_t end,
                                  int32_t* stored)
{
    if (stored) *stored = 0;
    continuesRequest_ = false;
    answerComplete_ = false;  // a read of whatever comes: nothing known of the answer
    if (!api_.readUntil) return kLibraryMissing;
    if (!OwnedHere("read")) return kNotPortOwner;
    return Noted(api_.readUntil(handle_, buffer, start, size, begin, end, stored));
}

bool PrinterBinding::DiscardsBeforeRequest() const
{
    if (continuesRequest_ || !api_.discardInput || !handle_) return false;
    // A stream is looked at for free; on libusb only when an answer may still be coming.
    return !costlyDiscard_ || !answerComplete_;
}

int PrinterBinding::AnswerWait(int pauseMs) const { return AnswerWaitMs(port_, pauseMs); }

void PrinterBinding::NoteWait(int32_t result, int32_t received, int waitedMs)
{
    // A read that failed (a connection that ended, an unplugged cable) tells nothing of the
    // printer's answer time; only a wait that ran out is silence.
    if (received > 0)
        NoteAnswer(port_, static_cast<int>(SteadyMs() - requestSentMs_));
    else if (result == 0 || result == kReadUntilTimedOut)
        NoteSilence(port_, waitedMs);
}

namespace {
// The pauses a library's end-byte read makes between its attempts (11 attempts, 20 ms after
// each that did not complete): the answer-driven form waits that long at most.
constexpr int kLibraryReadUntilPausesMs = 11 * 20;
}  // namespace

bool PrinterBinding::AnswerDriven() const { return api_.readWithin && api_.readUntilWithin && !PauseHooked(); }

int32_t PrinterBinding::ReadWithin(void* buffer, int32_t size, int32_t waitMs, int32_t* received)
{
    if (received) *received = 0;
    continuesRequest_ = false;
    answerComplete_ = false;  // a read of whatever comes: nothing known of the answer
    if (!api_.readWithin) return kLibraryMissing;
    if (!OwnedHere("read")) return kNotPortOwner;
    int32_t got = 0;
    const int32_t result = Noted(api_.readWithin(handle_, buffer, size, std::max(waitMs, 0), &got));
    // A library that reports more than it was asked for must not overrun the caller's buffer.
    if (received) *received = std::clamp(got, 0, std::max(size, 0));
    return result;
}

int32_t PrinterBinding::ReadExact(void* buffer, int32_t wanted, int32_t* received, int pauseMs, int attempts,
                                  int leadPauseMs)
{
    if (AnswerDriven()) {
        const int waitMs = AnswerWait(std::max(leadPauseMs, 0) + std::max(attempts, 0) * std::max(pauseMs, 0));
        int32_t got = 0;
        const int32_t result = ReadWithin(buffer, std::max(wanted, 0), waitMs, &got);
        NoteWait(result, got, waitMs);
        answerComplete_ = result == 0 && got == wanted;
        if (received) *received = got;
        return result;
    }
    if (leadPauseMs > 0) Pause(leadPauseMs);
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t total = 0;
    int32_t result = 0;
    std::vector<uint8_t> scratch(static_cast<size_t>(std::max(wanted, 0)));
    for (int attempt = 0; attempt < attempts && total < wanted; ++attempt) {
        int32_t got = 0;
        result = Read(scratch.data(), wanted - total, &got);
        // A library that reports more than it was asked for must not overrun the caller's buffer.
        got = std::clamp(got, 0, wanted - total);
        std::copy_n(scratch.data(), got, out + total);
        total += got;
        if (total == wanted) break;
        Pause(pauseMs);
    }
    if (received) *received = total;
    return result;
}

int32_t PrinterBinding::ReadAfter(int pauseMs, void* buffer, int32_t size, int32_t* received)
{
    if (AnswerDriven()) {
        const int waitMs = AnswerWait(pauseMs);
        int32_t got = 0;
        const int32_t result = ReadWithin(buffer, size, waitMs, &got);
        NoteWait(result, got, waitMs);
        if (received) *received = got;
        return result;
    }
    Pause(pauseMs);
    return Read(buffer, size, received);
}

int32_t PrinterBinding::ReadUntilAfter(int pauseMs, void* buffer, int32_t start, int32_t size, uint8_t begin,
                                       uint8_t end, int32_t* stored)
{
    if (AnswerDriven()) {
        if (stored) *stored = 0;
        continuesRequest_ = false;
        if (!OwnedHere("read")) return kNotPortOwner;
        const int waitMs = AnswerWait(pauseMs + kLibraryReadUntilPausesMs);
        int32_t got = 0;
        const int32_t result = Noted(api_.readUntilWithin(handle_, buffer, start, size, begin, end, waitMs, &got));
        // Bytes without their end byte are no answer to count on, but the printer is there.
        NoteWait(result, got, waitMs);
        answerComplete_ = result == 0;
        if (stored) *stored = got;
        return result;
    }
    // A library without the deadline read (Rendek) still ends its attempts on the end byte:
    // its first attempt waits for the answer, so the pause is left out there too.
    if (PauseHooked()) Pause(pauseMs);
    return ReadUntil(buffer, start, size, begin, end, stored);
}

int32_t PrinterBinding::SelfTest()
{
    if (!api_.selfTest) return kLibraryMissing;
    if (!OwnedHere("self test")) return kNotPortOwner;
    return api_.selfTest(handle_);
}

int32_t PrinterBinding::SerialNumber(char* buffer32)
{
    if (!api_.serialNumber) return kLibraryMissing;
    if (!OwnedHere("serial number")) return kNotPortOwner;
    return api_.serialNumber(handle_, buffer32);
}

void ShowCreateError(int32_t code)
{
    ShowError(LangText(QStringLiteral("_Err_CreatePrinter")) + QLatin1Char(':') + QString::number(code));
}

void ShowOpenError(int32_t code) { ShowError(OpenErrorText(code, CurPortString)); }

void ShowWriteError() { ShowError(WithUnpluggedWords(LangText(QStringLiteral("_Err_WriteData")))); }

QString ReadFailureText(const QString& portString)
{
    QString text = LangText(QStringLiteral("_Err_ReadData"));
    if (SilentRequests(portString) > 0) text += QStringLiteral(": ") + NoAnswerWords(LastSilentWaitMs(portString));
    return text;
}

void ShowReadError() { ShowError(WithUnpluggedWords(ReadFailureText(CurPortString))); }

void ShowOpenErrorCodeFirst(int32_t code) { ShowOpenError(code); }
