// Arbitrary bytes as printer replies: through the pure interpretation of key replies, frame
// values, the probe and version bytes and the parameter block check, and through the whole
// exchanges (KeyGetVal, KeyGetBytes, KeyGetString, KeyGetByte/Word, DetectProtocol's probe,
// VersionGate, ReadParameterBlock) behind a library that answers with the input, including
// result codes and received counts that do not fit the buffer.
//
// Input: byte 0 chooses the reply result (0 or an error) and whether the library overstates
// its counts; the rest is cut into reply pieces at every 0xA5 byte.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "CMD_Key.h"
#include "Pause.h"
#include "PrinterCMD.h"
#include "UiServices.h"
#include "mdlGlobal.h"
#include "PrinterBinding.h"
#include "Detection.h"
#include "ParameterBlock.h"
#include "ScriptedLibrary.h"
#include "TestState.h"

namespace {

// The reply pieces, each answered with result.
std::deque<ScriptedLibrary::Reply> Split(const uint8_t* data, size_t size, int32_t result)
{
    std::deque<ScriptedLibrary::Reply> pieces;
    std::vector<uint8_t> piece;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xA5) {
            pieces.push_back({piece, result});
            piece.clear();
        } else {
            piece.push_back(data[i]);
        }
    }
    pieces.push_back({piece, result});
    return pieces;
}

bool Setup()
{
    static RecordingUiServices ui;
    ResetTestState();
    SetUiServices(&ui);
    SetPauseHook([](int) {});
    TsplBinding().SetApi(ScriptedLibrary::Api());
    TsplBinding().Create(QStringLiteral("RX100"));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Setup();
    (void)ready;
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const uint8_t* reply = data + 1;
    const size_t length = size - 1;
    const auto count = static_cast<int32_t>(std::min<size_t>(length, 1 << 20));

    // Pure interpretation.
    (void)KeyReplyText(reply, count, count, mode & 1 ? -332 : 0);
    (void)KeyReplyText(reply, count, static_cast<int32_t>(mode) - 128, 0);
    (void)ProtocolFromLanguageKey(KeyReplyText(reply, count, count, 0));
    (void)ProtocolFromProbeReply(mode & 2 ? -331 : 0, reply, count);
    int16_t word = 0;
    (void)KeyWordFromReply(reply, count, word);
    (void)VersionAtLeast(reply, count, QString::fromLatin1(reinterpret_cast<const char*>(reply), std::min(count, 64)));
    ParameterBlock block{};
    std::memcpy(block.data(), reply, std::min<size_t>(length, block.size()));
    (void)CheckParameterBlock(block);

    // Whole exchanges fed with the reply pieces.
    // Every read answers with the result, the pieces used up too; the calls of the last input only.
    const int32_t result = (mode & 4) ? -331 : 0;
    CurProtocol = ProtocolTspl;
    CurPrinterType.clear();
    ScriptedLibrary::ClearCalls();
    ScriptedLibrary::Load({.replies = Split(reply, length, result), .readResult = result, .overstate = (mode & 8) != 0});
    switch ((mode >> 4) % 7) {
        case 0:
            (void)KeyGetVal(QString::fromLatin1(Key_ppl));
            break;
        case 1: {
            uint8_t buffer[4];
            (void)KeyGetBytes(QString::fromLatin1(Key_pack_length), buffer, sizeof buffer);
            break;
        }
        case 2:
            (void)KeyGetString(KeyFrameKind, KeyNumberBluetoothName, 12);
            break;
        case 3: {
            uint8_t value = 0;
            int16_t wordValue = 0;
            (void)KeyGetByte(KeyFrameKind, KeyNumberDensity, value);
            (void)KeyGetWord(KeyFrameKind, KeyNumberCutterOffset, wordValue);
            break;
        }
        case 4:
            (void)VersionGate(QStringLiteral("1.03.0"));
            break;
        case 5: {
            ParameterBlock destination{};
            QString text;
            (void)ReadParameterBlock(destination, text);
            break;
        }
        case 6:
            (void)DetectProtocol();
            break;
    }
    return 0;
}
