// The parameter block exchanges: the whole 256-byte configuration
// image is read and written in one piece through the TSPL binding, whatever the printer's
// language; only the request bytes follow CurProtocol.
#include "ParameterBlock.h"

#include <algorithm>
#include <cstring>

#include "Pause.h"
#include "IniTexts.h"
#include "Checksums.h"
#include "PortAccess.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

namespace {

constexpr int32_t kBlockSize = 256;
constexpr int kReadRequestPauseMs = 200;  // printer gathers the block
constexpr int kAfterReadPauseMs = 50;
constexpr int kWriteRequestPauseMs = 20;  // printer gets ready for the block
constexpr int kReadPauseMs = 100;         // between tries of one read
constexpr int kReadAttempts = 2;

constexpr char kReadRequestTspl[] = "ZZZCR\n";
constexpr char kWriteRequestTspl[] = "ZZZCW ";
constexpr char kReadRequestOther[] =
    "\x12"
    "b";
constexpr char kWriteRequestOther[] =
    "\x12"
    "c";

// Opens CurPortString through the TSPL binding (which retries on 5); 0 and 5 mean open.
bool OpenBlockPort()
{
    LastResult = TsplBinding().Open(CurPortString);
    return LastResult == 0 || LastResult == kPortAlreadyOpen;
}

int32_t WriteBytes(const void* data, int32_t count)
{
    LastResult = TsplBinding().Write(data, count);
    return LastResult;
}

}  // namespace

uint16_t ParameterBlockChecksum(const ParameterBlock& block)
{
    return Sum16(QByteArray::fromRawData(reinterpret_cast<const char*>(block.data()), kBlockSize), kBlockSize - 2);
}

void SealParameterBlock(ParameterBlock& block)
{
    const uint16_t sum = ParameterBlockChecksum(block);
    block[254] = static_cast<uint8_t>(sum & 0xFF);
    block[255] = static_cast<uint8_t>(sum >> 8);
}

QByteArray ParameterBlockReadRequest(int32_t protocol)
{
    return protocol == ProtocolTspl ? QByteArray(kReadRequestTspl) : QByteArray(kReadRequestOther, 2);
}

QByteArray ParameterBlockWriteRequest(int32_t protocol)
{
    return protocol == ProtocolTspl ? QByteArray(kWriteRequestTspl) : QByteArray(kWriteRequestOther, 2);
}

ParameterBlockCheck CheckParameterBlock(const ParameterBlock& block)
{
    if (block[0] != ParameterBlockMagic) return ParameterBlockCheck::WrongMagic;
    const uint16_t sum = ParameterBlockChecksum(block);
    if (block[254] != (sum & 0xFF) || block[255] != (sum >> 8)) return ParameterBlockCheck::WrongChecksum;
    return ParameterBlockCheck::Ok;
}

bool ReadParameterBlock(ParameterBlock& destination, QString& resultText)
{
    resultText = QStringLiteral("OK");
    if (!OpenBlockPort()) {
        resultText = OpenErrorText(LastResult, CurPortString);
        return false;
    }
    PrinterBinding& binding = TsplBinding();
    ParameterBlock received{};
    const QByteArray request = ParameterBlockReadRequest(CurProtocol);
    if (WriteBytes(request.constData(), static_cast<int32_t>(request.size())) != 0) {
        resultText = WithUnpluggedWords(LangText(QStringLiteral("_Err_WriteData")));
        binding.Close();
        return false;
    }
    // The pause after the request is the first read's deadline: a printer that has the block
    // ready ends the wait at once.
    int32_t total = 0;
    LastResult = binding.ReadExact(received.data(), kBlockSize, &total, kReadPauseMs, kReadAttempts,
                                   kReadRequestPauseMs);
    total = std::clamp(total, 0, kBlockSize);
    // The pause after the read precedes only the completion read; a whole block needs neither.
    if (total == kBlockSize && !binding.AnswerDriven()) Pause(kAfterReadPauseMs);
    // A slow printer may still be sending: fetch the rest and put it behind what came. Any
    // shortfall counts, also when the bytes that did come already reach into the checksum.
    // A printer that sent nothing within the whole answer deadline is not sending: a second
    // deadline would only double the cost of a silent printer.
    if (total < kBlockSize && (total > 0 || !binding.AnswerDriven())) {
        ParameterBlock rest{};
        int32_t more = 0;
        LastResult = binding.ReadExact(rest.data(), kBlockSize - total, &more, kReadPauseMs, kReadAttempts,
                                       kAfterReadPauseMs);
        more = std::clamp(more, 0, kBlockSize - total);
        std::memcpy(received.data() + total, rest.data(), static_cast<size_t>(more));
    }
    switch (CheckParameterBlock(received)) {
        case ParameterBlockCheck::WrongMagic:
            // Nothing or no block: a silent printer's words name the deadline.
            resultText = WithUnpluggedWords(total == 0 ? ReadFailureText(CurPortString)
                                                       : LangText(QStringLiteral("_Err_ReadData")));
            binding.Close();
            return false;
        case ParameterBlockCheck::WrongChecksum:
            resultText = LangText(QStringLiteral("_Err_CheckSum"));
            binding.Close();
            return false;
        case ParameterBlockCheck::Ok:
            break;
    }
    destination = received;
    binding.Close();
    return true;
}

bool WriteParameterBlock(ParameterBlock block, QString& resultText)
{
    resultText = QStringLiteral("OK");
    if (!OpenBlockPort()) {
        resultText = OpenErrorText(LastResult, CurPortString);
        return false;
    }
    PrinterBinding& binding = TsplBinding();
    const QByteArray request = ParameterBlockWriteRequest(CurProtocol);
    SealParameterBlock(block);
    bool written = WriteBytes(request.constData(), static_cast<int32_t>(request.size())) == 0;
    if (written) {
        Pause(kWriteRequestPauseMs);
        written = WriteBytes(block.data(), kBlockSize) == 0;
    }
    binding.Close();
    if (!written) resultText = WithUnpluggedWords(LangText(QStringLiteral("_Err_ParaSet")));
    return written;
}
