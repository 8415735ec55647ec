// What the two printer updates (firmware packets and update packages) share: waits and reads
// that a cancel cuts short, and the note that a failed update leaves the printer waiting in its
// update mode.
//
// No widgets here: a command line can run an update by calling the steps one after another.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "DownloadEngine.h"

// Replaces the waits of the updates (tests record them instead of waiting); null restores the
// real, cancellable wait. A hooked wait still answers false once the update is cancelled.
void SetUpdatePauseHook(std::function<void(int milliseconds)> hook);

// The waits and reads of one update. Cancel may come from any thread; it ends a wait at once
// and stops a collection before its next read.
class UpdateLink {
public:
    // Waits milliseconds; false (at once, or as soon as it comes) when cancelled.
    bool Wait(int milliseconds);
    void Cancel();
    bool Cancelled() const { return cancelled_; }
    // Clears a cancel for the next start.
    void Reset() { cancelled_ = false; }

    // Collects wanted bytes through the TSPL binding with at most attempts reads, each asking
    // for the bytes still missing and followed by a wait of pauseMs when they are not all there
    // (the last one too), after a wait of leadMs. Answer-driven (AnswerDriven), the waits are one
    // deadline that ends when the bytes are there, in slices short enough for a cancel to cut:
    // the port's answer deadline (never shorter than the waits) and the time the bytesSent
    // bytes of the request take on the slowest link (AnswerAllowanceMs). Answers the bytes
    // stored; lastResult gets the code of the last read.
    int Collect(uint8_t* buffer, int wanted, int pauseMs, int attempts, int32_t* lastResult = nullptr,
                int leadMs = 0, qint64 bytesSent = 0);
    // True when the waits before reads become deadlines: the TSPL binding reads with a deadline
    // and no hook records the waits.
    bool AnswerDriven() const;

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};

// The firmware version the printer reports now, on the TSPL binding's open port: the key
// "version" for the types that give it as a key, else the version request's bytes as dotted
// numbers ("1.2.0", a beta byte as ".Beta3"). Empty when the printer gave none that fits.
QString ReadPrinterVersion();
// "Firmware version: 1.2.0 → 1.3.1", a version not read named as such.
QString VersionChangeText(const QString& before, const QString& after);

// The message of a failure after the printer entered its update mode: the failure's own text,
// then that the printer waits in its update mode and the update can be started again.
QString WithUpdateModeNote(const QString& text);
// The note alone, for an update the user stopped.
QString UpdateModeNote();
