// What the two printer updates (firmware packets and update packages) share: waits and reads
// that a cancel cuts short, the step runner that keeps every exchange off the window thread,
// and the note that a failed update leaves the printer waiting in its update mode.
//
// No widgets here: a command line can run an update by calling the steps one after another.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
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
    // deadline that ends when the bytes are there, in slices short enough for a cancel to cut.
    // Answers the bytes stored; lastResult gets the code of the last read.
    int Collect(uint8_t* buffer, int wanted, int pauseMs, int attempts, int32_t* lastResult = nullptr,
                int leadMs = 0);
    // True when the waits before reads become deadlines: the TSPL binding reads with a deadline
    // and no hook records the waits.
    bool AnswerDriven() const;

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
};

// The message of a failure after the printer entered its update mode: the failure's own text,
// then that the printer waits in its update mode and the update can be started again.
QString WithUpdateModeNote(const QString& text);
// The note alone, for an update the user stopped.
QString UpdateModeNote();

// Runs one blocking step of an update on a worker thread and hands its result to done on the
// context's thread. One step at a time; the owner waits for a running step before it goes.
template <typename Result>
class UpdateStepRunner {
public:
    ~UpdateStepRunner() { Wait(); }

    void Run(QObject* context, std::function<Result()> step, std::function<void(Result)> done)
    {
        Wait();
        worker_.reset(QThread::create([context, step = std::move(step), done = std::move(done)] {
            Result result = step();
            PostToWindow(context, [done, result] { done(result); });
        }));
        worker_->start();
    }
    bool Running() const { return worker_ && worker_->isRunning(); }
    // Waits for the step in flight, if any; its result still arrives as a queued call.
    void Wait()
    {
        if (worker_) worker_->wait();
    }

private:
    std::unique_ptr<QThread> worker_;
};
