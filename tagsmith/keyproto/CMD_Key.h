// Numbered keys in byte frames: the key request prefix, "setkey" or "getkey", "\r\n", then a
// kind byte (always 1), the 16-bit key number (little-endian) and a length byte, followed by
// the value bytes of a write. A read frame is 19 bytes; a write frame 19 plus the value.
// Frames go through the protocol-switched operations; write and read codes go to LastResult.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

inline constexpr uint8_t KeyFrameKind = 1;
inline constexpr int KeyFrameHeaderSize = 19;
inline constexpr char KeyFrameSetWord[] = "setkey";
inline constexpr char KeyFrameGetWord[] = "getkey";

// Key numbers and the value each one carries.
inline constexpr uint16_t KeyNumberBluetoothName = 104;       // text, 12 bytes
inline constexpr uint16_t KeyNumberBluetoothPassword = 105;   // text, 4 bytes
inline constexpr uint16_t KeyNumberBaudRate = 108;            // byte: index into 4800 .. 115200
inline constexpr uint16_t KeyNumberPrintSpeed = 202;          // byte
inline constexpr uint16_t KeyNumberDensity = 203;             // byte 0..15
inline constexpr uint16_t KeyNumberPaperType = 206;           // byte: paper type index
inline constexpr uint16_t KeyNumberCutterOffset = 208;        // 16-bit signed
inline constexpr uint16_t KeyNumberPowerOnPositioning = 209;  // byte: 0 disabled, 1 enabled
inline constexpr uint16_t KeyNumberBuzzerVolume = 404;        // byte 0..3
inline constexpr uint16_t KeyNumberCommandProtocol = 405;     // byte: 0 ESC, 1 TSC
inline constexpr uint16_t KeyNumberBacklight = 414;           // byte 0..3

inline constexpr int KeyNumberBluetoothNameLength = 12;
inline constexpr int KeyNumberBluetoothPasswordLength = 4;

// Capacity of the text reply read (the reply area itself is 256 bytes).
inline constexpr int KeyFrameTextCapacity = 128;
inline constexpr int KeyFrameTextBufferSize = 256;

// Frames, byte for byte (pure). A length outside 0..255 does not fit the length byte: those
// builders answer an empty array.
QByteArray KeyFrameSet(uint8_t kind, uint16_t keyNumber, const QByteArray& value);
QByteArray KeyFrameGet(uint8_t kind, uint16_t keyNumber, int length);
// The value encodings.
QByteArray KeyValueByte(uint8_t value);
QByteArray KeyValueWord(int16_t value);  // two's-complement pattern, low byte first
// Text in the ANSI code page, cut to length bytes or filled up with zero bytes.
QByteArray KeyValueText(const QString& text, int length);
// A 16-bit value from the bytes of a reply: low byte first, a missing high byte counts as 0.
// False (value untouched) when no byte arrived.
bool KeyWordFromReply(const uint8_t* data, int32_t received, int16_t& value);

// The text request "do key" with port open and close around it (as KeyDo).
int KeyFrameDo(const QString& key);

// Write frames on the port the caller has opened: 0, or -1 when the write failed (or, for a
// length outside 0..255, when nothing could be sent).
int KeySetString(uint8_t kind, uint16_t keyNumber, const QString& text, int length);
int KeySetByte(uint8_t kind, uint16_t keyNumber, uint8_t value);
int KeySetWord(uint8_t kind, uint16_t keyNumber, int16_t value);

// Read frame for length bytes on the port the caller has opened, 50 ms, then a read up to a
// zero byte; the non-zero bytes as characters of the same code, empty on a read error.
QString KeyGetString(uint8_t kind, uint16_t keyNumber, int length);
void KeyGetString(uint8_t kind, uint16_t keyNumber, int length, QString& text);
// Read frames for 1 or 2 bytes with port open and close around them: bytes received (0 when
// nothing came, and 0 when the open failed), -1 when the frame could not be written or the read
// failed. The out value is set only when at least one byte arrived.
int KeyGetByte(uint8_t kind, uint16_t keyNumber, uint8_t& value);
int KeyGetWord(uint8_t kind, uint16_t keyNumber, int16_t& value);
