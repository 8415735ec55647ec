/*
 * Sends a file to the printer block by block, each block accepted by an acknowledgement before the
 * next goes out, and queries or deletes stored files by key requests. RunBlockTransfer drives the
 * loop; SendDownloadBlock builds, writes, waits and has the answer checked. The DownloadTransfer
 * object is the shared state: the loop publishes blocksSent in it and watches cancel.
 * RunThreadedTransfer adds the closing queries and gives the port back, but the block functions do
 * not open it, so it must be open beforehand.
 */
#include "DownloadEngine.h"

#include <algorithm>
#include <cstring>

#include "AnswerTiming.h"
#include "Pause.h"
#include "PrinterCMD.h"
#include "CodePageText.h"
#include "Numbers.h"
#include "Checksums.h"
#include "FileAccess.h"
#include "IniTexts.h"
#include "UiServices.h"
#include "mdlGlobal.h"
#include "PrinterBinding.h"

namespace {

// A block starts with the magic, then the sequence number in bytes 4..7 and the payload length in
// 8..9; the payload begins at byte 10.
constexpr int HeaderSize = 10;
constexpr int AckReadAttempts = 5;
constexpr int AckReadPauseMs = 150;
constexpr int StartPauseMs = 100;
constexpr int StartReadAttempts = 2;
constexpr int StartReadPauseMs = 100;
// 11 polls of 50 ms make 550 ms of pauses before a delete is given up.
constexpr int DeletePolls = 11;
constexpr int DeletePollPauseMs = 50;
constexpr int CompletionPauseMs = 1000;

// The two drivers differ on the wire only in a short last block, where padding and checksum range
// matter; the rest is timing and how strictly an acknowledgement is judged.
struct DriverRules {
    uint8_t padding;
    bool sumWholePayload;  // checksum over 10 + P instead of 10 + L
    int firstPauseMs;      // before the first acknowledgement
    int laterPauseMs;
    bool completeOnLastByte;  // an acknowledgement also counts as complete when byte 11 is set
};

constexpr DriverRules Rules(DownloadDriver driver)
{
    return driver == DownloadDriver::Threaded ? DriverRules{0x00, false, 20, 20, false}
                                              : DriverRules{0xFF, true, 1000, 30, true};
}

void PutLittleEndian(QByteArray& bytes, int at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

int SlowestLinkMs(qint64 count)
{
    // Ten bits on a serial line for each byte (start, eight data, stop), times 1000 for
    // milliseconds. The division rounds up, so even one byte costs at least 1 ms; a negative count
    // costs nothing.
    const qint64 bits = std::max<qint64>(count, 0) * 10 * 1000;
    return static_cast<int>((bits + SlowestLinkBaud - 1) / SlowestLinkBaud);
}

int AnswerAllowanceMs(int fixedMs, qint64 bytesSent)
{
    return AnswerWaitMs(TsplBinding().PortString(), fixedMs) + SlowestLinkMs(bytesSent);
}

int DownloadBlockCount(qint64 totalBytes)
{
    // Rounds up: a full payload is one block, one byte more makes two, and an empty file gives 0.
    return static_cast<int>((std::max<qint64>(totalBytes, 0) + DownloadPayloadSize - 1) / DownloadPayloadSize);
}

QByteArray BuildDownloadBlock(const QByteArray& data, uint32_t sequence, DownloadDriver driver)
{
    const DriverRules rules = Rules(driver);
    const qint64 offset = static_cast<qint64>(sequence) * DownloadPayloadSize;
    // The last block takes what is left; a sequence past the end gives length 0 and a block of
    // padding, not a read beyond the data.
    const int length = static_cast<int>(std::clamp<qint64>(data.size() - offset, 0, DownloadPayloadSize));
    QByteArray block(DownloadBlockSize, static_cast<char>(rules.padding));
    std::memcpy(block.data(), DownloadMagic, sizeof DownloadMagic);
    PutLittleEndian(block, 4, sequence, 4);
    PutLittleEndian(block, 8, static_cast<uint32_t>(length), 2);
    if (length > 0) std::memcpy(block.data() + HeaderSize, data.constData() + offset, static_cast<size_t>(length));
    // With 100 bytes left, the threaded driver sums 110 bytes, while the other sums the header and
    // the whole payload area, 0xFF padding included.
    const int covered = HeaderSize + (rules.sumWholePayload ? DownloadPayloadSize : length);
    // The checksum sits behind the full payload area even when the payload is short, so its place
    // never moves.
    PutLittleEndian(block, HeaderSize + DownloadPayloadSize, Sum16(block, covered), 2);
    return block;
}

BlockResult CheckAcknowledgement(const QByteArray& block, const uint8_t ack[DownloadAckSize], int received,
                                 int32_t readResult, DownloadDriver driver)
{
    const bool complete = received == DownloadAckSize || (Rules(driver).completeOnLastByte && ack[11] != 0);
    if (!complete) return BlockResult::IoError;
    // The acknowledgement must echo the first 8 bytes of the block, sequence number included, so
    // an answer to block 4 cannot pass for block 5.
    if (std::memcmp(ack, block.constData(), 8) != 0) return BlockResult::IoError;
    // The read's own code says nothing about the printer's verdict: an error reported after the
    // bytes arrived must not turn a refusal or a garbled answer into an accepted block.
    static_cast<void>(readResult);
    // Bytes 8 and 9 are the printer's verdict, zero for accepted. They are tested before the sum,
    // so a refusal with a bad sum is an IoError.
    if (ack[8] != 0 || ack[9] != 0) return BlockResult::IoError;
    const QByteArray head(reinterpret_cast<const char*>(ack), 10);
    const uint16_t sum = Sum16(head, 10);
    // ChecksumError means that the acknowledgement's own sum, low byte first, does not match its
    // first 10 bytes.
    if (ack[10] != (sum & 0xFF) || ack[11] != (sum >> 8)) return BlockResult::ChecksumError;
    return BlockResult::Accepted;
}

BlockResult SendDownloadBlock(const QByteArray& data, uint32_t sequence, DownloadDriver driver,
                              const std::function<void()>& written)
{
    const QByteArray block = BuildDownloadBlock(data, sequence, driver);
    if (TsplBinding().Write(block.constData(), DownloadBlockSize) != 0) return BlockResult::WriteError;
    if (written) written();
    const DriverRules rules = Rules(driver);
    // The pause after the block is part of the acknowledgement's deadline, not a fixed cost.
    int leadMs = sequence == 0 ? rules.firstPauseMs : rules.laterPauseMs;
    if (TsplBinding().AnswerDriven()) {
        // A late acknowledgement is no failure while the printer may still be taking the block:
        // the whole wait (the lead and the reads after it) is the block's allowance.
        const int readsMs = AckReadAttempts * AckReadPauseMs;
        // ReadExact adds the 750 ms of read pauses itself, so they are taken off again: an
        // allowance of 900 ms leaves a lead of 150, one of 600 leaves 0.
        leadMs = std::max(AnswerAllowanceMs(leadMs + readsMs, DownloadBlockSize) - readsMs, 0);
    }
    // Must start zeroed: after a short read byte 11 is still tested, and only a byte that arrived
    // may set it.
    uint8_t ack[DownloadAckSize] = {};
    int32_t received = 0;
    const int32_t result =
        TsplBinding().ReadExact(ack, DownloadAckSize, &received, AckReadPauseMs, AckReadAttempts, leadMs);
    return CheckAcknowledgement(block, ack, received, result, driver);
}

bool AwaitDownloadStart()
{
    char reply[2] = {};
    int32_t received = 0;
    // The result code is not used; only the two bytes decide, and the comparison is
    // case-sensitive.
    TsplBinding().ReadExact(reply, 2, &received, StartReadPauseMs, StartReadAttempts, StartPauseMs);
    return received == 2 && reply[0] == 'O' && reply[1] == 'K';
}

// Nothing sent is not enough by itself; LastResult must also hold an error. It is shared state, so
// ask before another operation changes it.
bool KeyRequestOpenFailed(int sent) { return sent == 0 && LastResult != 0; }

// ---- Storage queries ----

QString StoragePrefix(bool ram) { return ram ? QStringLiteral("R_") : QStringLiteral("E_"); }

bool SpaceAnswer::sane() const
{
    const QString digits = remaining.trimmed();
    // Digits only: no sign, no blank inside, nothing a number parser would forgive.
    if (digits.isEmpty() || digits.size() > 13) return false;
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    // At most 13 digits reach this line, which always fit 64 bits, so the conversion cannot
    // overflow before the limit is checked.
    return digits.toLongLong() <= MaximumFreeSpace;
}

// 0 stands for a full storage as well as for an unusable figure; FreeSpaceRefusal tells the two
// apart.
qint64 SpaceAnswer::freeBytes() const { return sane() ? remaining.trimmed().toLongLong() : 0; }

QString FreeSpaceRefusal(const SpaceAnswer& answer)
{
    // An empty text means there is nothing to refuse, which includes a query that got no answer.
    if (!answer.answered() || answer.sane()) return {};
    return LangText(QStringLiteral("_ErrFreeSpace"))
        .replace(QLatin1String("{1}"), answer.remaining.trimmed())
        .replace(QLatin1String("{2}"), QString::number(MaximumFreeSpace));
}

SpaceAnswer QueryStorageSpace(int storageItem)
{
    const bool ram = storageItem == StorageItemRam;
    SpaceAnswer answer;
    answer.used = KeyGetVal(QString::fromLatin1(ram ? Key_use_capacity_ram : Key_use_capacity));
    answer.remaining = KeyGetVal(QString::fromLatin1(ram ? Key_remain_capacity_ram : Key_remain_capacity));
    return answer;
}

QString SpaceInfoText(const QString& spaceTemplate, const SpaceAnswer& answer)
{
    QString text = spaceTemplate;
    text.replace(QLatin1String("{0}"), FormatThousands(answer.remaining.trimmed()));
    text.replace(QLatin1String("{1}"), FormatThousands(answer.used.trimmed()));
    return text;
}

QList<StoredFileRow> ParseStoredFileList(const QString& reply)
{
    QList<StoredFileRow> rows;
    if (reply.isEmpty()) return rows;
    for (const QString& item : SplitText(reply, QStringLiteral(","))) {
        // A trailing or doubled comma must not become a nameless row.
        if (item.isEmpty()) continue;
        // "R_logo.bmp" becomes a RAM row named "logo.bmp"; an item with any other first letter
        // counts as flash. StoragePrefix puts the two characters back.
        rows.append({item.startsWith(u'R'), item.mid(2)});
    }
    return rows;
}

bool StoredNameSendable(const QString& prefixedName)
{
    if (FitsKeyRequestQuotes(prefixedName)) return true;
    ShowError(LangText(QStringLiteral("msgASCIIFileName")) + u'\n' + prefixedName);
    return false;
}

bool DeleteStoredFile(const QString& classKey, const QString& prefixedName)
{
    // Refuses silently, unlike StoredNameSendable, which tells the user; call that one first when
    // a message is wanted.
    if (!FitsKeyRequestQuotes(prefixedName)) return false;
    KeyDoArgs(QString::fromLatin1(Key_delete), classKey, prefixedName);
    for (int poll = 0; poll < DeletePolls; ++poll) {
        Pause(DeletePollPauseMs);
        if (KeyGetVal(QString()) == QLatin1String("OK")) return true;
    }
    // Running out of polls only says that no "OK" came in time, not that the file is still there.
    return false;
}

// ---- The threaded driver ----

TransferOutcome RunBlockTransfer(DownloadTransfer& transfer, DownloadDriver driver,
                                 const std::function<void(int blocksSent)>& written)
{
    // Every run starts at block 0. cancel is not cleared here, so a value left from an earlier run
    // ends this one before its first block.
    transfer.blocksSent = 0;
    while (transfer.blocksSent < transfer.blockCount) {
        // Looked at only between blocks: a block already being sent still gets its acknowledgement
        // read.
        if (transfer.cancel != 0) return TransferOutcome::Cancelled;
        const int sequence = transfer.blocksSent;
        // Counted once written, before the acknowledgement: the progress shows what went out.
        const BlockResult verdict = SendDownloadBlock(transfer.data, static_cast<uint32_t>(sequence), driver,
                                                      [&transfer, &written, sequence] {
                                                          // This is the only place where the loop advances.
                                                          // sequence was copied beforehand because blocksSent
                                                          // already changes while the block is being sent.
                                                          transfer.blocksSent = sequence + 1;
                                                          if (written) written(sequence + 1);
                                                      });
        if (verdict != BlockResult::Accepted) {
            // Tells whoever watches the transfer that it has stopped. A write error is reported as
            // IoError below.
            transfer.cancel = -1;
            return verdict == BlockResult::ChecksumError ? TransferOutcome::ChecksumError : TransferOutcome::IoError;
        }
    }
    return TransferOutcome::Completed;
}

TransferCompletion RunThreadedTransfer(DownloadTransfer& transfer, const std::function<void(int kilobytes)>& progress)
{
    TransferCompletion completion;
    completion.outcome = RunBlockTransfer(transfer, DownloadDriver::Threaded, [&progress](int blocksSent) {
        // Counts whole blocks, so a short last block is shown at full size.
        if (progress) progress(blocksSent * DownloadKilobytesPerBlock);
    });
    switch (completion.outcome) {
        case TransferOutcome::Cancelled:
            // A port held for the download is released, so the next download opens it afresh
            // instead of trusting a flag that outlived the port.
            if (PortHeld())
                ReleasePort();
            else
                ClosePrinterPort();
            break;
        case TransferOutcome::Completed:
            Pause(CompletionPauseMs);
            // Both queries need the port, so it is released only after them. If they fail the
            // outcome stays Completed, and the previous free space is kept when the space query
            // goes unanswered.
            completion.listReply = KeyGetVal(transfer.listKey);
            completion.space = QueryStorageSpace(transfer.storageItem);
            if (completion.space.answered()) transfer.freeSpace = completion.space.freeBytes();
            ReleasePort();
            break;
        default:
            // After an error nothing is asked: listReply and space stay at their defaults.
            ReleasePort();
            break;
    }
    return completion;
}
