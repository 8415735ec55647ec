/*
 * Drives whole transfers from one blocking loop each: wait a tick, send one step, report it, and
 * stop at the first result that does not allow another. A wait that returns false means a cancel,
 * and nothing more is sent after it.
 */
#include "TransferPacing.h"

TransferOutcome RunFontLibraryTransfer(const QByteArray& data, UpdateLink& link,
                                       const std::function<void(int)>& written)
{
    const int blocks = DownloadBlockCount(data.size());
    for (int block = 0; block < blocks; ++block) {
        if (!link.Wait(TransferTickMs)) return TransferOutcome::Cancelled;
        const BlockResult result =
            SendDownloadBlock(data, static_cast<uint32_t>(block), DownloadDriver::Timer, [&written, block] {
                // The index counts from 0 and the report from 1, so block 0 is reported as 1.
                if (written) written(block + 1);
            });
        if (result == BlockResult::ChecksumError) return TransferOutcome::ChecksumError;
        if (result != BlockResult::Accepted) return TransferOutcome::IoError;
    }
    return TransferOutcome::Completed;
}

FirmwareStep RunFirmwareUpdate(FirmwareUpdate& update, UpdateLink& link, const std::function<void(int)>& written)
{
    FirmwareStep step = update.EnterUpdateMode();
    // A failed switch into update mode skips the loop, and its step is returned as it is.
    while (step.failure == FirmwareFailure::None && !update.Finished()) {
        if (!link.Wait(TransferTickMs)) {
            // A fresh step drops what the last packet's result still carried.
            step = FirmwareStep{};
            step.failure = FirmwareFailure::Cancelled;
            return step;
        }
        step = update.SendNextPacket([&written, &update] {
            if (written) written(update.PacketIndex());
        });
    }
    return step;
}

PackageStep RunPackageUpdate(PackageUpdate& update, UpdateLink& link, const std::function<void(qint64)>& progress)
{
    PackageStep step;
    // The outcome is known only after a step, so at least one runs unless the wait is cancelled.
    do {
        if (!link.Wait(TransferTickMs)) return {PackageOutcome::Cancelled};
        step = update.Step();
        if (progress) progress(update.StepsDone());
    } while (step.outcome == PackageOutcome::Continue);
    return step;
}
