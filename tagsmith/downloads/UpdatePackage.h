// Update packages for printers that take their firmware and resources as a package of entries.
//
// A package is a run of entries, each a 76-byte header (4 bytes passed on as they are, data
// size S, type, 32-byte name, 32-byte version; numbers 32-bit little-endian) followed by S
// bytes of data. After do "dfu" the printer answers each header with one status byte, takes
// the data in raw chunks of 1024 bytes, and ends with one status byte for the whole package.
//
// The walk never reads past the end of the package: an entry whose size runs past the end, or
// a package that ends inside a header, is refused before anything is sent. The steps block
// and run off the window thread; a command line calls Step until it answers a final outcome.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

#include "UpdateLink.h"

inline constexpr int PackageHeaderSize = 76;
inline constexpr int PackageChunkSize = 1024;
inline constexpr int PackageHeaderPauseMs = 100;
inline constexpr int PackageFinalReads = 101;
inline constexpr int PackageFinalPauseMs = 1000;

struct PackageEntryInfo {
    qint64 headerOffset = 0;
    uint32_t size = 0;
    uint32_t type = 0;
    QString name;
    QString version;
};

enum class PackageDamage {
    None,
    Empty,      // no byte at all
    HeaderCut,  // the package ends inside the header of entry `entry`
    DataCut,    // entry `entry` declares more data than follows its header
};

struct PackageLayout {
    QList<PackageEntryInfo> entries;  // every whole entry before any damage
    qint64 stepCount = 0;             // over the entries: 1 + S / 1024 rounded up
    PackageDamage damage = PackageDamage::None;
    int entry = 0;         // 1-based number of the damaged entry
    qint64 available = 0;  // bytes there for the damaged header or data
    bool Sendable() const { return damage == PackageDamage::None; }
};

// Walks the entries from offset 0.
PackageLayout WalkPackage(const QByteArray& package);
// The language text that refuses a damaged package, naming the entry; empty when sendable.
QString PackageDamageText(const PackageLayout& layout);

// The text of a status byte the printer answered; a status without a text of its own names
// its number.
QString PackageStatusText(uint8_t status);

enum class PackageOutcome {
    Continue,    // step done, more to send
    Success,     // the final status 0 within the first 100 reads
    WriteError,  // "FormGDL_ErrIO"
    NoStatus,    // nothing answered, or the final 0 only at the 101st read: "_Err_ReadData"
    Refused,     // a header or the package refused with `status`
    Cancelled,
};

struct PackageStep {
    PackageOutcome outcome = PackageOutcome::Continue;
    uint8_t status = 0;
    bool finalPhase = false;  // the step was the final poll
};

class PackageUpdate {
public:
    // package must be sendable (WalkPackage); the port is open when the first step runs.
    PackageUpdate(QByteArray package, UpdateLink& link);

    // One step: a header with its status, one chunk of data, or the final poll.
    PackageStep Step();

    qint64 StepsDone() const { return stepsDone_; }
    // The next step is the final poll.
    bool AtFinalPhase() const { return offset_ >= package_.size(); }

private:
    PackageStep SendHeader();
    PackageStep SendChunk();
    PackageStep PollFinalStatus();

    QByteArray package_;
    UpdateLink& link_;
    qint64 offset_ = 0;
    bool headerPhase_ = true;
    qint64 entryEnd_ = 0;
    qint64 stepsDone_ = 0;
};
