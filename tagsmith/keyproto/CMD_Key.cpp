/*
 * Builds the byte frames that read and write numbered printer keys, sends them and decodes the
 * replies. The setters encode a value, wrap it with KeyFrameSet and send it on a port that is
 * already open. KeyGetByte and KeyGetWord go through ReadFrameValue, which opens and closes the
 * port itself, while KeyGetString expects an open one. A frame that cannot be built travels as an
 * empty array, which SendFrame turns into -1 without touching LastResult.
 */
#include "CMD_Key.h"

#include <algorithm>

#include "PrinterCMD.h"
#include "mdlGlobal.h"
#include "PrinterBinding.h"

namespace {

// Prefix, operation word, "\r\n", then the placeholders that offsets 15 onward overwrite.
QByteArray FrameStart(const char* word, uint8_t kind, uint16_t keyNumber, uint8_t length)
{
    QByteArray frame = QByteArray(KeyRequestPrefix, KeyRequestPrefixLength) + word + KeyLineEnd + "0000";
    // The prefix, the six-letter word and the line end must fill offsets 0 to 14, or these writes
    // hit the wrong bytes. Key 405 is 0x0195, so offsets 16 and 17 get 95 and 01.
    frame[15] = static_cast<char>(kind);
    frame[16] = static_cast<char>(keyNumber & 0xFF);
    frame[17] = static_cast<char>(keyNumber >> 8);
    frame[18] = static_cast<char>(length);
    return frame;
}

int SendFrame(const QByteArray& frame)
{
    if (frame.isEmpty()) return -1;
    const int32_t result = ProtocolWrite(frame.constData(), static_cast<int32_t>(frame.size()));
    LastResult = result;
    return result == 0 ? 0 : -1;
}

// Open, read frame, 50 ms, one plain read of wanted bytes, close.
int ReadFrameValue(uint8_t kind, uint16_t keyNumber, int wanted, uint8_t* reply)
{
    if (!OpenPrinterPort()) return 0;
    if (SendFrame(KeyFrameGet(kind, keyNumber, wanted)) != 0) {
        ClosePrinterPort();
        return -1;
    }
    // Room for two bytes, so wanted must not exceed 2; the callers pass 1 and 2.
    uint8_t area[2] = {};
    int32_t received = 0;
    const int32_t result = ProtocolReadAfter(KeyReplyPauseMs, area, wanted, &received);
    LastResult = result;
    ClosePrinterPort();
    if (result != 0) return -1;
    // The reported count is bounded before it sizes the copy into the caller's two-byte buffer.
    received = std::clamp(received, 0, wanted);
    std::copy_n(area, received, reply);
    return received;
}

}  // namespace

QByteArray KeyFrameSet(uint8_t kind, uint16_t keyNumber, const QByteArray& value)
{
    if (value.size() > 255) return {};
    QByteArray frame = FrameStart(KeyFrameSetWord, kind, keyNumber, static_cast<uint8_t>(value.size()));
    return frame + value;
}

QByteArray KeyFrameGet(uint8_t kind, uint16_t keyNumber, int length)
{
    if (length < 0 || length > 255) return {};
    return FrameStart(KeyFrameGetWord, kind, keyNumber, static_cast<uint8_t>(length));
}

QByteArray KeyValueByte(uint8_t value) { return QByteArray(1, static_cast<char>(value)); }

QByteArray KeyValueWord(int16_t value)
{
    // As an example, -99 becomes 0xFF9D and is stored as 9D FF.
    const auto pattern = static_cast<uint16_t>(value);
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>(pattern & 0xFF);
    bytes[1] = static_cast<char>(pattern >> 8);
    return bytes;
}

QByteArray KeyValueText(const QString& text, int length)
{
    if (length < 0) return {};
    // The length counts bytes, not characters: 4 bytes of text for length 12 get 8 zero bytes.
    QByteArray bytes = KeyTextBytes(text).left(length);
    bytes.append(length - bytes.size(), '\0');
    return bytes;
}

bool KeyWordFromReply(const uint8_t* data, int32_t received, int16_t& value)
{
    if (!data || received < 1) return false;
    // The bytes 9D FF give back -99, but 9D alone gives 157, because the sign sits in the missing
    // byte.
    const uint16_t high = received >= 2 ? data[1] : 0;
    value = static_cast<int16_t>(static_cast<uint16_t>(data[0] | (high << 8)));
    return true;
}

int KeyFrameDo(const QString& key) { return KeyDo(key); }

int KeySetString(uint8_t kind, uint16_t keyNumber, const QString& text, int length)
{
    // Needed before KeyValueText, which turns a negative length into an empty value; that would go
    // out as a valid frame with length 0.
    if (length < 0 || length > 255) return -1;
    return SendFrame(KeyFrameSet(kind, keyNumber, KeyValueText(text, length)));
}

int KeySetByte(uint8_t kind, uint16_t keyNumber, uint8_t value)
{
    return SendFrame(KeyFrameSet(kind, keyNumber, KeyValueByte(value)));
}

int KeySetWord(uint8_t kind, uint16_t keyNumber, int16_t value)
{
    return SendFrame(KeyFrameSet(kind, keyNumber, KeyValueWord(value)));
}

QString KeyGetString(uint8_t kind, uint16_t keyNumber, int length)
{
    // A frame that cannot be built is not sent; the read still runs, as after a failed write,
    // and an empty text is what the caller sees when nothing answers.
    SendFrame(KeyFrameGet(kind, keyNumber, length));
    uint8_t buffer[KeyFrameTextBufferSize] = {};
    int32_t stored = 0;
    // The length argument only fills the request; the read is limited by KeyFrameTextCapacity. Its
    // code then replaces that of the write in LastResult, so a failed write does not show there.
    const int32_t result = ProtocolReadUntilAfter(KeyReplyPauseMs, buffer, 0, KeyFrameTextCapacity, 0, 0, &stored);
    LastResult = result;
    return KeyReplyText(buffer, KeyFrameTextCapacity, stored, result);
}

void KeyGetString(uint8_t kind, uint16_t keyNumber, int length, QString& text)
{
    text = KeyGetString(kind, keyNumber, length);
}

int KeyGetByte(uint8_t kind, uint16_t keyNumber, uint8_t& value)
{
    uint8_t reply[2] = {};
    const int received = ReadFrameValue(kind, keyNumber, 1, reply);
    if (received >= 1) value = reply[0];
    return received;
}

int KeyGetWord(uint8_t kind, uint16_t keyNumber, int16_t& value)
{
    uint8_t reply[2] = {};
    const int received = ReadFrameValue(kind, keyNumber, 2, reply);
    if (received > 0) KeyWordFromReply(reply, received, value);
    return received;
}
