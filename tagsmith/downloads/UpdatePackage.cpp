/*
 * Checks an update package and sends it to the printer step by step. WalkPackage goes through the
 * entries first and reports the damage or the number of steps; a sendable package then goes to
 * PackageUpdate, whose Step is called again as long as it answers Continue. Each call sends one
 * header and waits for its status, sends one chunk, or, once the offset has reached the end of the
 * package, polls for the final status. The offset, the end of the current entry and the header
 * flag carry the position from one call to the next, while the UpdateLink supplies waits and reads
 * that a cancel can end.
 */
#include "UpdatePackage.h"

#include <algorithm>
#include <array>

#include "IniTexts.h"
#include "CodePageText.h"
#include "PrinterBinding.h"

namespace {

// Positions inside the entry header. The fields join without gaps: the name starts at 12 and takes
// 32 bytes, the version starts at 44 and takes 32, which ends at the 76 bytes of
// PackageHeaderSize.
constexpr int SizeOffset = 4;
constexpr int TypeOffset = 8;
constexpr int NameOffset = 12;
constexpr int VersionOffset = 44;
constexpr int TextFieldSize = 32;
constexpr int StatusReads = 5;
constexpr int StatusReadPauseMs = 150;

// Keys of the status bytes 1 to 6; the storage key ends with a blank in the language file's
// naming, which the reader trims.
constexpr std::array<const char*, 7> StatusKeys = {
    nullptr,
    "FormGDL_err_Type",
    "FormGDL_err_Head",
    "FormGDL_err_Crc",
    "FormGDL_err_Storage ",
    "FormGDL_err_StorageCheck",
    "FormGDL_err_Name",
};

uint32_t Get32(const QByteArray& bytes, qint64 at)
{
    uint32_t value = 0;
    // Goes from the highest byte down, so the bytes 10 04 00 00 (hex) give 0x0410 = 1040. The cast
    // to uint8_t keeps a byte of 0x80 or more from being sign-extended into the higher bits. The
    // caller makes sure that four bytes are there.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

QString TextField(const QByteArray& bytes, qint64 at)
{
    QString text;
    BytesRangeToText(bytes, static_cast<int>(at), TextFieldSize, text);
    return text;
}

}  // namespace

PackageLayout WalkPackage(const QByteArray& package)
{
    PackageLayout layout;
    const qint64 size = package.size();
    if (size == 0) {
        layout.damage = PackageDamage::Empty;
        return layout;
    }
    qint64 offset = 0;
    while (offset < size) {
        const int number = static_cast<int>(layout.entries.size()) + 1;
        const qint64 left = size - offset;
        // Bytes left over after the last whole entry end up here too: 10 trailing bytes are
        // reported as a cut header with 10 available.
        if (left < PackageHeaderSize) {
            layout.damage = PackageDamage::HeaderCut;
            layout.entry = number;
            layout.available = left;
            return layout;
        }
        PackageEntryInfo entry;
        entry.headerOffset = offset;
        entry.size = Get32(package, offset + SizeOffset);
        entry.type = Get32(package, offset + TypeOffset);
        entry.name = TextField(package, offset + NameOffset);
        entry.version = TextField(package, offset + VersionOffset);
        const qint64 dataLeft = left - PackageHeaderSize;
        // Compared as 64-bit numbers, so a declared size near the 32-bit limit cannot wrap round
        // and pass. A size equal to dataLeft is fine and makes this the last entry.
        if (entry.size > dataLeft) {
            layout.damage = PackageDamage::DataCut;
            layout.entry = number;
            layout.available = dataLeft;
            layout.entries.append(entry);  // named in the message, never sent
            return layout;
        }
        // One step for the header plus the chunks rounded up: 2500 bytes of data give 1 + 3 = 4,
        // an entry without data gives 1. PackageUpdate counts its steps the same way, so StepsDone
        // reaches this number when the last entry is through.
        layout.stepCount += 1 + (static_cast<qint64>(entry.size) + PackageChunkSize - 1) / PackageChunkSize;
        offset += PackageHeaderSize + entry.size;
        layout.entries.append(entry);
    }
    return layout;
}

QString PackageDamageText(const PackageLayout& layout)
{
    QString text;
    switch (layout.damage) {
        case PackageDamage::None:
            return text;
        case PackageDamage::Empty:
            return LangText(QStringLiteral("FormGDL_ErrPackageEmpty"));
        case PackageDamage::HeaderCut:
            text = LangText(QStringLiteral("FormGDL_ErrHeaderCut"));
            text.replace(QLatin1String("{3}"), QString::number(PackageHeaderSize));
            break;
        case PackageDamage::DataCut: {
            // The list cannot be empty here, because WalkPackage appends the damaged entry before
            // it returns DataCut.
            const PackageEntryInfo& entry = layout.entries.last();
            text = LangText(QStringLiteral("FormGDL_ErrDataCut"));
            text.replace(QLatin1String("{3}"), QString::number(entry.size));
            text.replace(QLatin1String("{4}"), entry.name);
            break;
        }
    }
    text.replace(QLatin1String("{1}"), QString::number(layout.entry));
    text.replace(QLatin1String("{2}"), QString::number(layout.available));
    return text;
}

QString PackageStatusText(uint8_t status)
{
    // Index 0 holds a null pointer and stands for success, so the lower bound matters as much as
    // the upper one.
    if (status > 0 && status < StatusKeys.size()) return LangText(QString::fromLatin1(StatusKeys[status]));
    return LangTextWith(QStringLiteral("FormGDL_err_Status"), QString::number(status));
}

PackageUpdate::PackageUpdate(QByteArray package, UpdateLink& link)
    : package_(std::move(package)), link_(link)
{
}

PackageStep PackageUpdate::Step()
{
    if (link_.Cancelled()) return {PackageOutcome::Cancelled};
    // Tested before the header flag, which is also set once the last entry is done; in the other
    // order the end of the package would be taken for a header.
    if (AtFinalPhase()) return PollFinalStatus();
    return headerPhase_ ? SendHeader() : SendChunk();
}

PackageStep PackageUpdate::SendHeader()
{
    const qint64 size = package_.size();
    // A header cut short or a size past the end never gets here (WalkPackage); the bounds
    // still hold if it did.
    if (size - offset_ < PackageHeaderSize) return {PackageOutcome::WriteError};
    const uint32_t dataSize = Get32(package_, offset_ + SizeOffset);
    const qint64 header = offset_;
    // The position moves on before the write, so a failed or refused header is not sent again by a
    // further Step.
    offset_ += PackageHeaderSize;
    entryEnd_ = std::min<qint64>(offset_ + dataSize, size);
    headerPhase_ = false;
    if (TsplBinding().Write(package_.constData() + header, PackageHeaderSize) != 0) return {PackageOutcome::WriteError};
    // Answer-driven, the pause after a header is part of its status byte's deadline.
    const bool answerDriven = link_.AnswerDriven();
    if (!answerDriven && !link_.Wait(PackageHeaderPauseMs)) return {PackageOutcome::Cancelled};
    uint8_t status = 0;
    // The code of the last read is not asked for: the number of bytes received alone decides
    // between a status and NoStatus.
    const int received =
        link_.Collect(&status, 1, StatusReadPauseMs, StatusReads, nullptr, answerDriven ? PackageHeaderPauseMs : 0);
    // Comes before the count is looked at, since a cancelled collection may also return 0 bytes
    // and would otherwise be reported as NoStatus.
    if (link_.Cancelled()) return {PackageOutcome::Cancelled};
    if (received < 1) return {PackageOutcome::NoStatus};
    if (status != 0) return {PackageOutcome::Refused, status};
    ++stepsDone_;
    // An entry without data is only its header.
    if (offset_ >= entryEnd_) headerPhase_ = true;
    return {};
}

PackageStep PackageUpdate::SendChunk()
{
    // An entry of 2500 bytes goes out as 1024, 1024 and 452. Stopping at entryEnd_ keeps a chunk
    // from running into the next header, which needs its own status exchange.
    const int length = static_cast<int>(std::min<qint64>(PackageChunkSize, entryEnd_ - offset_));
    if (TsplBinding().Write(package_.constData() + offset_, length) != 0) return {PackageOutcome::WriteError};
    offset_ += length;
    ++stepsDone_;
    if (offset_ >= entryEnd_) headerPhase_ = true;
    return {};
}

PackageStep PackageUpdate::PollFinalStatus()
{
    PackageStep step;
    step.finalPhase = true;
    if (link_.AnswerDriven()) {
        // One deadline as long as the polls before the last, which ends on the status byte (a
        // poll read it up to a poll's time later) and which a cancel cuts.
        uint8_t status = 0;
        // One read fewer than the polling loop, which gives a deadline of at least 100 × 1000 ms.
        const int received = link_.Collect(&status, 1, PackageFinalPauseMs, PackageFinalReads - 1);
        if (link_.Cancelled()) {
            step.outcome = PackageOutcome::Cancelled;
        } else if (received < 1) {
            step.outcome = PackageOutcome::NoStatus;
        } else if (status != 0) {
            step.outcome = PackageOutcome::Refused;
            step.status = status;
        } else {
            step.outcome = PackageOutcome::Success;
        }
        return step;
    }
    for (int read = 1; read <= PackageFinalReads; ++read) {
        if (link_.Cancelled()) break;
        uint8_t status = 0;
        int32_t received = 0;
        // The return code is not used; a read that delivers no byte counts as an empty poll and
        // the loop goes on.
        TsplBinding().Read(&status, 1, &received);
        if (received > 0) {
            if (status != 0) {
                step.outcome = PackageOutcome::Refused;
                step.status = status;
            } else {
                // The printer's 0 counts only while the poll still has time left.
                step.outcome = read < PackageFinalReads ? PackageOutcome::Success : PackageOutcome::NoStatus;
            }
            return step;
        }
        if (!link_.Wait(PackageFinalPauseMs)) break;
    }
    // Reached after the last empty read as well as after a cancel, so the flag has to tell the two
    // apart.
    step.outcome = link_.Cancelled() ? PackageOutcome::Cancelled : PackageOutcome::NoStatus;
    return step;
}
