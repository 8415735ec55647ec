// Firmware update over the ordinary printer port, for printers that update themselves.
//
// The printer is switched into its update mode with 1D 75 55 AA, given 4 s, and asked for its
// packet length (getval "pack_length", 4 bytes little-endian). The file then goes out in
// packets: the request line do "ota", offset, length and CRC (32-bit little-endian each) and
// the data. Each packet is followed by 1 s and an 8-byte answer 1B 1C 26 .. .. .. .. status;
// the answer to the last packet may take much longer, while the printer stores the image.
//
// The steps block and run off the window thread; every wait goes through an UpdateLink, so
// a cancel ends them at once. A command line runs EnterUpdateMode and then SendNextPacket
// until Finished.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "UpdateLink.h"

inline constexpr uint8_t UpdateModeRequest[4] = {0x1D, 0x75, 0x55, 0xAA};
inline constexpr int UpdateModePauseMs = 4000;
inline constexpr int FirmwarePacketPauseMs = 1000;
inline constexpr int FirmwarePacketLineSize = 17;    // prefix, do "ota", line end
inline constexpr int FirmwarePacketHeaderSize = 29;  // the line, offset, length, CRC
inline constexpr int FirmwareAckSize = 8;
inline constexpr uint8_t FirmwareAckPrefix[3] = {0x1B, 0x1C, 0x26};
// The packet lengths a printer may report. Below, the second after every packet makes an update
// last hours; above, one packet holds more than an update buffer of a printer does (a garbage
// answer such as FF FF 00 00 would send a whole file as one packet).
inline constexpr uint32_t MinimumPacketLength = 128;
inline constexpr uint32_t MaximumPacketLength = 16 * 1024;
// No firmware of a label printer is smaller: a shorter file is no firmware image.
inline constexpr qint64 MinimumFirmwareSize = 1024;

// The request line that starts every packet: 1B 1C "& V1 do \"ota\"" 0D 0A.
QByteArray FirmwarePacketLine();
// The packet of length bytes of file from offset; length may be 0 (an empty file).
QByteArray BuildFirmwarePacket(const QByteArray& file, qint64 offset, int length);

// How a file of fileSize bytes goes out in packets of packetLength bytes.
struct FirmwarePlan {
    qint64 fileSize = 0;
    uint32_t packetLength = 0;

    // The file size divided by the packet length, rounded up; 0 for an empty file.
    int PacketCount() const;
    // Packets actually written: an empty file still sends one packet of length 0.
    int PacketsToSend() const { return PacketCount() > 0 ? PacketCount() : 1; }
    qint64 Offset(int index) const { return static_cast<qint64>(index) * packetLength; }
    int Length(int index) const;
    // The file size in kilobytes, rounded up.
    qint64 FileKilobytes() const { return (fileSize + 1023) / 1024; }
    // Kilobytes counted after the first `packets` packets: each packet's length in kilobytes,
    // rounded up (10000 bytes in packets of 4096 count 4 + 4 + 2).
    qint64 KilobytesAfter(int packets) const;
};

enum class FirmwareAck { Accepted,
                         Missing,
                         WrongPrefix,
                         WrongOffset,
                         Refused };
// Fewer than 8 bytes, then the prefix 1B 1C 26, then the offset the printer echoes in bytes 3
// to 6 (little-endian) against the packet's, then the status in byte 7 (0 accepted). An answer
// echoing another offset answers another packet: never taken as this one's progress.
FirmwareAck CheckFirmwareAck(const uint8_t* ack, int received, uint32_t offset);
// The offset bytes 3 to 6 of an 8-byte acknowledgement echo.
uint32_t EchoedOffset(const uint8_t* ack);

enum class FirmwareFailure {
    None,
    RequestWrite,     // the update-mode request could not be written (printer not switched)
    Reopen,           // the port would not open again (code: the open's)
    PackLengthOpen,   // the port would not open for the packet-length request (code: the open's)
    PackLength,       // the answer to "pack_length" was not 4 bytes
    PackLengthRange,  // the packet length is outside MinimumPacketLength..MaximumPacketLength (value)
    PacketWrite,      // a packet could not be written
    Acknowledgement,  // a packet's answer was missing, malformed or refused it
    AckOffset,        // a packet's answer echoed another offset (value; offset: the packet's)
    Cancelled,
};

struct FirmwareStep {
    FirmwareFailure failure = FirmwareFailure::None;
    int32_t code = 0;       // library code of a failed open
    int received = 0;       // bytes of the packet-length answer or the acknowledgement
    uint8_t status = 0;     // status byte of a refusing acknowledgement
    uint32_t value = 0;     // the packet length out of range, or the offset a wrong answer echoed
    qint64 offset = 0;      // the offset of the packet whose answer echoed another
    bool finished = false;  // the last packet was accepted
};

// The message of a failed step: the open error for a port that would not open again, the
// packet length or echoed offset named for those, else "FormDownloadFont_ErrIO". Without the
// note of the update mode.
QString FirmwareFailureText(const FirmwareStep& step, const QString& portString);

class FirmwareUpdate {
public:
    // portString: where the port is opened again (the current printer's, taken at the start).
    FirmwareUpdate(QByteArray file, QString portString, UpdateLink& link);

    // Update-mode request, 4 s, open again, packet length, open again. Expects the TSPL
    // binding's port open.
    FirmwareStep EnterUpdateMode();
    // One packet: build and write it, 1 s, its acknowledgement. written runs (on the calling
    // thread) once the packet went out.
    FirmwareStep SendNextPacket(const std::function<void()>& written = {});

    // True once the update-mode request went out: from then on a failure leaves the printer
    // waiting in its update mode.
    bool InUpdateMode() const { return inUpdateMode_; }
    bool Finished() const { return packetIndex_ >= plan_.PacketsToSend(); }
    int PacketIndex() const { return packetIndex_; }
    const FirmwarePlan& Plan() const { return plan_; }

private:
    FirmwareStep Fail(FirmwareFailure failure, int32_t code = 0);
    // The packet-length request through the protocol-switched operations, opening and closing
    // the port around it as the key requests do, but without showing anything.
    FirmwareStep AskPacketLength();

    QByteArray file_;
    QString portString_;
    UpdateLink& link_;
    FirmwarePlan plan_;
    int packetIndex_ = 0;
    bool inUpdateMode_ = false;
};
