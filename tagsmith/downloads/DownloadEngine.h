// The block transfer that puts fonts, pictures and font libraries into the printer's storage.
//
// After a start request that the printer answers with "OK", the file goes out in blocks of
// 1024 payload bytes, each framed by the magic DD CC BB AA, its sequence number, its length and
// a 16-bit byte sum; the printer answers every block with 12 bytes (echoed header, status,
// checksum). Two drivers run it: the threaded one (fonts, pictures) pads with 0x00 and sums
// header and real payload; the timer one (font libraries) pads with 0xFF and sums the whole
// payload area, and waits longer after the first block.
//
// All block traffic goes through the TSPL binding. The threaded transfer below runs off the
// window thread (a StepWorker step in the dialogs): it never touches a widget or shows a
// message, and tells its progress through a callback on its own thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

inline constexpr int DownloadPayloadSize = 1024;
inline constexpr int DownloadKilobytesPerBlock = DownloadPayloadSize / 1024;
inline constexpr int DownloadBlockSize = DownloadPayloadSize + 12;
inline constexpr int DownloadAckSize = 12;
inline constexpr uint8_t DownloadMagic[4] = {0xDD, 0xCC, 0xBB, 0xAA};

// A printer on a serial line behind a network bridge takes the bytes no faster than this line
// carries them (8N1: ten bit times a byte), and answers only once it has them all.
inline constexpr int SlowestLinkBaud = 9600;
// The time count bytes take on that line, rounded up to a millisecond.
int SlowestLinkMs(qint64 count);
// The wait for the answer to a request of bytesSent bytes whose fixed timeline waits fixedMs:
// the port's answer deadline (AnswerWaitMs, never less than fixedMs) plus the time the bytes
// take on the slowest line, while the printer is still taking them.
int AnswerAllowanceMs(int fixedMs, qint64 bytesSent);

enum class DownloadDriver { Threaded,
                            Timer };

// Blocks needed for totalBytes: rounded up, 0 for an empty file.
int DownloadBlockCount(qint64 totalBytes);
// Block number sequence of data, DownloadBlockSize bytes, framed by the driver's rules.
QByteArray BuildDownloadBlock(const QByteArray& data, uint32_t sequence, DownloadDriver driver);

enum class BlockResult { Accepted,
                         WriteError,
                         IoError,
                         ChecksumError };

// Verdict on an acknowledgement. received bytes arrived into ack (zero beyond them);
// readResult is the code of the collecting read. Echo first, then status, then checksum. A
// complete acknowledgement is judged by its bytes whatever the read reported: a status other
// than 0 is a refusal even when the collecting read ended in an error.
BlockResult CheckAcknowledgement(const QByteArray& block, const uint8_t ack[DownloadAckSize], int received,
                                 int32_t readResult, DownloadDriver driver);
// Writes block sequence of data, waits the driver's pause and collects the acknowledgement
// (up to 5 reads 150 ms apart; answer-driven, within AnswerAllowanceMs of the block). written
// runs (on the calling thread) once the write went out.
BlockResult SendDownloadBlock(const QByteArray& data, uint32_t sequence, DownloadDriver driver,
                              const std::function<void()>& written = {});
// The printer's answer to a start request: after 100 ms, two bytes "OK" within two reads
// 100 ms apart. Anything else answers false.
bool AwaitDownloadStart();
// Whether a KeyDo… request that answered sent (its result) failed at its own open: that failure
// has been shown and nothing was sent, so waiting for an answer would only add a second message.
bool KeyRequestOpenFailed(int sent);

// ---- Storage queries (key protocol, on a port the caller holds) ----

// Storage selector item 0 is RAM, item 1 flash.
inline constexpr int StorageItemRam = 0;
inline constexpr int StorageItemFlash = 1;
// "R_" for RAM, "E_" for flash: the prefix of the names a download or a command sends.
QString StoragePrefix(bool ram);

// The most free space a printer's storage may report (a terabyte): a larger answer is garbage.
inline constexpr qint64 MaximumFreeSpace = qint64(1) << 40;

struct SpaceAnswer {
    QString remaining;  // the printer's answers as they came
    QString used;
    bool answered() const { return !remaining.isEmpty() && !used.isEmpty(); }
    // The remaining capacity is a whole number of bytes from 0 to MaximumFreeSpace.
    bool sane() const;
    // The remaining capacity as a number; 0 when it is not a sane one.
    qint64 freeBytes() const;
};
// The refusal of an answered space that is not sane, naming the printer's answer; empty
// otherwise. A download compares its size with the free space: no guess stands in for it.
QString FreeSpaceRefusal(const SpaceAnswer& answer);
// "use_capacity" / "remain_capacity", or their "_ram" forms for item 0.
SpaceAnswer QueryStorageSpace(int storageItem);
// spaceTemplate with "{0}" := remaining, "{1}" := used, both through FormatThousands.
QString SpaceInfoText(const QString& spaceTemplate, const SpaceAnswer& answer);

struct StoredFileRow {
    bool ram = false;  // the item began with "R"
    QString name;      // the item from its third character on
};
// The rows of a stored-file list answer "E:LOGO.GRF,R:FONT.TTF".
QList<StoredFileRow> ParseStoredFileList(const QString& reply);

// Whether a stored file's name can go into a request (FitsKeyRequestQuotes). A name another
// tool stored with a double quote or a control character would make the request one about
// another file: the file-name error naming it is shown and the answer is false.
bool StoredNameSendable(const QString& prefixedName);
// Deletes a stored file: do "delete" with the class key and the prefixed name, then up to 11
// polls (50 ms, then a read of any waiting answer) until the answer is "OK". True for "OK";
// false at once, with nothing sent, for a name that cannot go into the request.
bool DeleteStoredFile(const QString& classKey, const QString& prefixedName);

// ---- The threaded driver ----

// What a threaded transfer shares between its dialog and the step that runs it.
struct DownloadTransfer {
    QByteArray data;
    int blockCount = 0;
    QString listKey;  // stored-file list refreshed on completion: "fonts" or "bitmaps"
    int storageItem = StorageItemFlash;
    std::atomic<int> blocksSent{0};
    std::atomic<int> cancel{0};  // -1 asks the transfer to stop; set by the engine after an error
    std::atomic<qint64> freeSpace{0};

    void Reset(QByteArray bytes)
    {
        data = std::move(bytes);
        blockCount = DownloadBlockCount(data.size());
        blocksSent = 0;
        cancel = 0;
    }
};

enum class TransferOutcome { Completed,
                             Cancelled,
                             IoError,
                             ChecksumError };

// Sends every block of the transfer, stopping before a block when cancel is set and at the
// first failed block (cancel is then set). written gets the blocks sent each time one has gone
// out. Does not release the port.
TransferOutcome RunBlockTransfer(DownloadTransfer& transfer, DownloadDriver driver,
                                 const std::function<void(int blocksSent)>& written = {});

struct TransferCompletion {
    TransferOutcome outcome = TransferOutcome::Completed;
    QString listReply;  // completion only
    SpaceAnswer space;  // completion only
};
// The threaded transfer with its end: on completion it waits 1000 ms, reads the stored-file list
// and the space answers and releases the port; on an error it releases the port; on cancel it
// closes the port. progress gets the kilobytes sent each time a block has gone out.
TransferCompletion RunThreadedTransfer(DownloadTransfer& transfer, const std::function<void(int kilobytes)>& progress = {});
