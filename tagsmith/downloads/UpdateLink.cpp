/*
 * Runs the pauses and answer reads of an update on one of two paths, chosen by AnswerDriven. With
 * a hook installed, or a binding that does not read with a deadline, Collect alternates reads and
 * Wait calls up to a number of attempts; otherwise it reads in short slices against one deadline.
 * Both paths look at the same atomic flag, which Cancel sets and which stays set until Reset. The
 * pause hook is shared by the whole process and has its own mutex, apart from the one each link
 * sleeps on.
 */
#include "UpdateLink.h"

#include <algorithm>
#include <chrono>

#include "Detection.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "PrinterInformation.h"
#include "TypeFunctions.h"
#include "mdlGlobal.h"

namespace {
std::mutex hookMutex;
std::function<void(int)>& Hook()
{
    static std::function<void(int)> hook;
    return hook;
}
}  // namespace

void SetUpdatePauseHook(std::function<void(int)> hook)
{
    std::lock_guard lock(hookMutex);
    Hook() = std::move(hook);
}

bool UpdateLink::Wait(int milliseconds)
{
    if (cancelled_) return false;
    // Copied under the lock and called after it is released, so a slow hook blocks no other thread
    // and a hook may itself call SetUpdatePauseHook without a deadlock.
    std::function<void(int)> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = Hook();
    }
    if (hook) {
        hook(milliseconds);
        return !cancelled_;
    }
    std::unique_lock lock(mutex_);
    // The predicate sends a spurious wake-up back to sleep, and a negative time counts as 0.
    wake_.wait_for(lock, std::chrono::milliseconds(std::max(milliseconds, 0)), [this] { return cancelled_.load(); });
    return !cancelled_;
}

void UpdateLink::Cancel()
{
    {
        // Under the lock, so a waiter between its check and its sleep cannot miss the wake.
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
}

bool UpdateLink::AnswerDriven() const
{
    std::lock_guard lock(hookMutex);
    return !Hook() && TsplBinding().AnswerDriven();
}

int UpdateLink::Collect(uint8_t* buffer, int wanted, int pauseMs, int attempts, int32_t* lastResult, int leadMs,
                        qint64 bytesSent)
{
    int stored = 0;
    int32_t result = 0;
    if (AnswerDriven()) {
        // A cancel is seen between slices, so it never waits longer than one slice.
        constexpr int kSliceMs = 50;
        using Clock = std::chrono::steady_clock;
        // The time the polling path would spend in waits: a lead of 100 ms and 5 attempts with 150
        // ms pauses give 100 + 750 = 850 ms.
        const int fixedMs = std::max(leadMs, 0) + std::max(attempts, 0) * std::max(pauseMs, 0);
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(AnswerAllowanceMs(fixedMs, bytesSent));
        while (stored < wanted && !cancelled_) {
            // Rounded up, so 0.4 ms left still counts as 1 and 0 means the deadline has really
            // passed. That last round reads once more with a slice of 0 before the loop ends.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            const int sliceMs = static_cast<int>(std::clamp<long long>(left, 0, kSliceMs));
            int32_t received = 0;
            result = TsplBinding().ReadWithin(buffer + stored, wanted - stored, sliceMs, &received);
            // The clamp keeps stored within the buffer whatever count the read reports.
            stored += std::clamp(received, 0, wanted - stored);
            if (result != 0 || left <= 0) break;
        }
        // The whole answer came: nothing of it can still be on its way to the next request.
        if (result == 0 && stored == wanted) TsplBinding().NoteAnswerComplete();
        if (lastResult) *lastResult = result;
        return stored;
    }
    if (leadMs > 0 && !Wait(leadMs)) {
        if (lastResult) *lastResult = result;
        return stored;
    }
    for (int attempt = 0; attempt < attempts && stored < wanted; ++attempt) {
        if (cancelled_) break;
        int32_t received = 0;
        result = TsplBinding().Read(buffer + stored, wanted - stored, &received);
        stored += std::clamp(received, 0, wanted - stored);
        if (stored < wanted && !Wait(pauseMs)) break;
    }
    if (lastResult) *lastResult = result;
    return stored;
}

QString ReadPrinterVersion()
{
    if (TypeListedTrailing(CurPrinterType, ParameterSetValue(QStringLiteral("GDS"))))
        return KeyGetVal(QString::fromLatin1(Key_version)).trimmed();
    QByteArray reply;
    // A failed request ends in the same empty text as an unread version, which VersionChangeText
    // then names as not read.
    if (RequestVersion(reply, ReplyTrailingWaitMs) != 0) return {};
    QString text = VersionText(reply, VersionReplyLength());
    // "V 1.2.0" as the information window shows it; beside another version the numbers say it.
    if (text.startsWith(QLatin1String("V "))) text.remove(0, 2);
    return text;
}

QString VersionChangeText(const QString& before, const QString& after)
{
    const QString notRead = LangText(QStringLiteral("_VersionNotRead"));
    return LangText(QStringLiteral("_VersionChange"))
        .replace(QLatin1String("{1}"), before.isEmpty() ? notRead : before)
        .replace(QLatin1String("{2}"), after.isEmpty() ? notRead : after);
}

QString UpdateModeNote() { return LangText(QStringLiteral("_UpdateModeWaiting")); }

QString WithUpdateModeNote(const QString& text) { return text + QStringLiteral("\n\n") + UpdateModeNote(); }
