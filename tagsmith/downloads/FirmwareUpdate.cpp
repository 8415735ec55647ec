/*
 * Switches a printer into its update mode, learns the packet length it wants, and then feeds it
 * the file one acknowledged packet at a time. EnterUpdateMode has to succeed first, because it
 * stores the packet length in the plan that decides where each packet starts, how long it is and
 * when the last one has gone. SendNextPacket then moves the shared packet index forward by one per
 * call. Both report through a FirmwareStep rather than showing a message, and FirmwareFailureText
 * turns a failed step into text.
 */
#include "FirmwareUpdate.h"

#include <algorithm>
#include <cstring>

#include "Checksums.h"
#include "DownloadEngine.h"
#include "IniTexts.h"
#include "PortAccess.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "mdlGlobal.h"

namespace {

// Collecting an acknowledgement: up to 5 reads 150 ms apart; after the last packet up to 30
// such collections 500 ms apart.
constexpr int AckReads = 5;
constexpr int AckReadPauseMs = 150;
constexpr int LastAckAttempts = 30;
constexpr int LastAckPauseMs = 500;
constexpr int PackLengthSize = 4;
constexpr char OtaKey[] = "\"ota\"";

// Overwrites four bytes in place, lowest first, so bytes must already reach at + 4.
void PutLittleEndian(QByteArray& bytes, int at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An already open port counts as success, since the caller only needs a usable port.
bool Opened(int32_t result) { return result == 0 || result == kPortAlreadyOpen; }

}  // namespace

QByteArray FirmwarePacketLine()
{
    return QByteArray(KeyRequestPrefix, KeyRequestPrefixLength) + KeyOperationDo + OtaKey + KeyLineEnd;
}

// The resize makes room for three 4-byte fields behind the 17-byte line, at 17, 21 and 25, and all
// twelve bytes are then written. The CRC is taken from the file's data, not from the header.
// offset and length must lie inside the file, which FirmwarePlan::Length ensures for the caller
// here.
QByteArray BuildFirmwarePacket(const QByteArray& file, qint64 offset, int length)
{
    QByteArray packet = FirmwarePacketLine();
    packet.resize(FirmwarePacketHeaderSize);
    PutLittleEndian(packet, 17, static_cast<uint32_t>(offset));
    PutLittleEndian(packet, 21, static_cast<uint32_t>(length));
    PutLittleEndian(packet, 25, Crc32Zero(file, static_cast<int>(offset), length));
    packet.append(file.constData() + offset, length);
    return packet;
}

int FirmwarePlan::PacketCount() const
{
    // Avoids dividing by zero before the printer has reported a length. PacketsToSend then answers
    // 1, so Finished stays false until a packet has gone out.
    if (packetLength == 0) return 0;
    return static_cast<int>((fileSize + packetLength - 1) / packetLength);
}

// The last packet carries only the rest: 10000 bytes in packets of 4096 leave 1808 for index 2. An
// index past the end gives a negative remainder, which the clamp turns into 0.
int FirmwarePlan::Length(int index) const
{
    return static_cast<int>(std::clamp<qint64>(fileSize - Offset(index), 0, packetLength));
}

// Rounding up per packet can bring the sum above FileKilobytes: 10000 bytes in packets of 1500
// count 6 × 2 + 1 = 13, against 10 for the file.
qint64 FirmwarePlan::KilobytesAfter(int packets) const
{
    qint64 kilobytes = 0;
    for (int index = 0; index < packets; ++index) kilobytes += (Length(index) + 1023) / 1024;
    return kilobytes;
}

uint32_t EchoedOffset(const uint8_t* ack)
{
    // Each byte is widened before its shift, as ack[6] promoted to a signed int could overflow
    // when moved up 24 bits.
    return static_cast<uint32_t>(ack[3]) | (static_cast<uint32_t>(ack[4]) << 8) | (static_cast<uint32_t>(ack[5]) << 16) |
           (static_cast<uint32_t>(ack[6]) << 24);
}

FirmwareAck CheckFirmwareAck(const uint8_t* ack, int received, uint32_t offset)
{
    if (received < FirmwareAckSize) return FirmwareAck::Missing;
    if (std::memcmp(ack, FirmwareAckPrefix, sizeof FirmwareAckPrefix) != 0) return FirmwareAck::WrongPrefix;
    // Checked ahead of the status, so a refusal that echoes another offset is reported as
    // WrongOffset, not as Refused.
    if (EchoedOffset(ack) != offset) return FirmwareAck::WrongOffset;
    return ack[7] == 0 ? FirmwareAck::Accepted : FirmwareAck::Refused;
}

QString FirmwareFailureText(const FirmwareStep& step, const QString& portString)
{
    switch (step.failure) {
        case FirmwareFailure::Reopen:
        case FirmwareFailure::PackLengthOpen:
            return OpenErrorText(step.code, portString);
        case FirmwareFailure::PackLengthRange:
            return LangText(QStringLiteral("FormDFU_ErrPackLength"))
                .replace(QLatin1String("{1}"), QString::number(step.value))
                .replace(QLatin1String("{2}"), QString::number(MinimumPacketLength))
                .replace(QLatin1String("{3}"), QString::number(MaximumPacketLength));
        case FirmwareFailure::AckOffset:
            return LangText(QStringLiteral("FormDFU_ErrAckOffset"))
                .replace(QLatin1String("{1}"), QString::number(step.offset))
                .replace(QLatin1String("{2}"), QString::number(step.value));
        // None and Cancelled land here too, so the text only means something for a real failure.
        default:
            return LangText(QStringLiteral("FormDownloadFont_ErrIO"));
    }
}

// link is kept as a reference and must outlive this object. The size is read from file_, because
// the parameter has been moved from by then.
FirmwareUpdate::FirmwareUpdate(QByteArray file, QString portString, UpdateLink& link)
    : file_(std::move(file)), portString_(std::move(portString)), link_(link)
{
    plan_.fileSize = file_.size();
}

FirmwareStep FirmwareUpdate::Fail(FirmwareFailure failure, int32_t code)
{
    FirmwareStep step;
    step.failure = failure;
    step.code = code;
    return step;
}

FirmwareStep FirmwareUpdate::EnterUpdateMode()
{
    packetIndex_ = 0;
    if (link_.Cancelled()) return Fail(FirmwareFailure::Cancelled);
    if (TsplBinding().Write(UpdateModeRequest, sizeof UpdateModeRequest) != 0) return Fail(FirmwareFailure::RequestWrite);
    // Set before the wait, so a cancel during the pause already counts as leaving the printer in
    // update mode.
    inUpdateMode_ = true;
    if (!link_.Wait(UpdateModePauseMs)) return Fail(FirmwareFailure::Cancelled);
    int32_t opened = TsplBinding().Open(portString_);
    if (!Opened(opened)) return Fail(FirmwareFailure::Reopen, opened);
    FirmwareStep asked = AskPacketLength();
    if (asked.failure != FirmwareFailure::None) return asked;
    if (link_.Cancelled()) return Fail(FirmwareFailure::Cancelled);
    // AskPacketLength has closed and released the port, and the packets need it open again.
    opened = TsplBinding().Open(portString_);
    if (!Opened(opened)) return Fail(FirmwareFailure::Reopen, opened);
    return {};
}

FirmwareStep FirmwareUpdate::AskPacketLength()
{
    const int32_t opened = ProtocolOpen(portString_);
    LastResult = opened;
    if (!Opened(opened)) return Fail(FirmwareFailure::PackLengthOpen, opened);
    const QByteArray request = KeyRequestGetVal(QString::fromLatin1(Key_pack_length));
    const int32_t written = ProtocolWrite(request.constData(), static_cast<int32_t>(request.size()));
    LastResult = written;
    uint8_t answer[PackLengthSize + 1] = {};
    int32_t received = 0;
    // Starting from the write's result makes a failed write look like a failed read below, without
    // attempting one.
    int32_t read = written;
    if (written == 0 && link_.AnswerDriven()) {
        read = ProtocolReadAfter(KeyReplyPauseMs, answer, PackLengthSize, &received);
        LastResult = read;
    } else if (written == 0 && link_.Wait(KeyReplyPauseMs)) {
        read = ProtocolRead(answer, PackLengthSize, &received);
        LastResult = read;
    }
    // Runs after a failed write, a failed read or a cancelled wait alike, so once the open
    // succeeded no path leaves before the port is closed.
    ProtocolClose();
    ProtocolRelease();
    if (link_.Cancelled()) return Fail(FirmwareFailure::Cancelled);
    received = std::clamp(received, 0, PackLengthSize);
    FirmwareStep step;
    // -1 marks a failed exchange, while 0 to 3 means the printer's answer came up short.
    step.received = read != 0 ? -1 : received;
    if (step.received != PackLengthSize) {
        step.failure = FirmwareFailure::PackLength;
        return step;
    }
    const uint32_t length = static_cast<uint32_t>(answer[0]) | (static_cast<uint32_t>(answer[1]) << 8) |
                            (static_cast<uint32_t>(answer[2]) << 16) | (static_cast<uint32_t>(answer[3]) << 24);
    // The length cuts the whole file: one the printer cannot mean is refused before any packet.
    if (length < MinimumPacketLength || length > MaximumPacketLength) {
        step.failure = FirmwareFailure::PackLengthRange;
        step.value = length;
        return step;
    }
    plan_.packetLength = length;
    return step;
}

FirmwareStep FirmwareUpdate::SendNextPacket(const std::function<void()>& written)
{
    if (link_.Cancelled()) return Fail(FirmwareFailure::Cancelled);
    // Never a packet without a packet length the printer reported and the range allows.
    if (plan_.packetLength == 0) return Fail(FirmwareFailure::PackLength);
    const int index = packetIndex_;
    const qint64 offset = plan_.Offset(index);
    const QByteArray packet = BuildFirmwarePacket(file_, offset, plan_.Length(index));
    if (TsplBinding().Write(packet.constData(), static_cast<int32_t>(packet.size())) != 0)
        return Fail(FirmwareFailure::PacketWrite);
    // Counts packets written, not accepted. From here Finished means that the packet just sent was
    // the last, and a further call after a bad acknowledgement would send the following packet,
    // not repeat this one. A failed write leaves the index alone.
    ++packetIndex_;
    if (written) written();
    // Answer-driven, the pause after a packet is part of its acknowledgement's deadline.
    const bool answerDriven = link_.AnswerDriven();
    const int leadMs = answerDriven ? FirmwarePacketPauseMs : 0;
    if (!answerDriven && !link_.Wait(FirmwarePacketPauseMs)) return Fail(FirmwareFailure::Cancelled);

    uint8_t ack[FirmwareAckSize] = {};
    int received = 0;
    if (Finished() && answerDriven) {
        // The printer stores the image before it answers the last packet: all its attempts and
        // the waits between them are one deadline.
        const int waitMs = LastAckAttempts * AckReads * AckReadPauseMs + (LastAckAttempts - 1) * LastAckPauseMs;
        received = link_.Collect(ack, FirmwareAckSize, waitMs, 1, nullptr, leadMs, packet.size());
    } else if (Finished()) {
        // The printer stores the image before it answers the last packet.
        for (int attempt = 0; attempt < LastAckAttempts && received < FirmwareAckSize; ++attempt) {
            if (attempt > 0 && !link_.Wait(LastAckPauseMs)) break;
            // Partial answers add up across attempts: after 3 bytes, the next collection asks for
            // the other 5 and stores them behind the first.
            received += link_.Collect(ack + received, FirmwareAckSize - received, AckReadPauseMs, AckReads);
        }
    } else {
        received = link_.Collect(ack, FirmwareAckSize, AckReadPauseMs, AckReads, nullptr, leadMs, packet.size());
    }
    // A cancel wins even over an acknowledgement that has arrived complete.
    if (link_.Cancelled()) return Fail(FirmwareFailure::Cancelled);

    FirmwareStep step;
    step.received = received;
    const FirmwareAck verdict = CheckFirmwareAck(ack, received, static_cast<uint32_t>(offset));
    if (verdict == FirmwareAck::WrongOffset) {
        step.failure = FirmwareFailure::AckOffset;
        step.value = EchoedOffset(ack);
        step.offset = offset;
        return step;
    }
    if (verdict != FirmwareAck::Accepted) {
        step.failure = FirmwareFailure::Acknowledgement;
        // Byte 7 is a status only if all 8 bytes came; a shorter answer reports 0.
        step.status = received == FirmwareAckSize ? ack[7] : 0;
        return step;
    }
    step.finished = Finished();
    return step;
}
