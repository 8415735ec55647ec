// The parameter block: the printer's whole configuration image, read and written in one piece
// through the TSPL binding whatever the printer's language.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// The printer's whole configuration image: magic 0x78 at byte 0, model settings in 1..253,
// the 16-bit byte sum of bytes 0..253 in bytes 254 (low) and 255 (high).
using ParameterBlock = std::array<uint8_t, 256>;
inline constexpr uint8_t ParameterBlockMagic = 0x78;

// Byte sum of bytes 0..253, kept modulo 65536.
uint16_t ParameterBlockChecksum(const ParameterBlock& block);
// Writes the checksum into bytes 254 and 255.
void SealParameterBlock(ParameterBlock& block);
// Request bytes for CurProtocol: "ZZZCR\n" / "ZZZCW " for TSPL (1), 12 62 / 12 63 otherwise.
QByteArray ParameterBlockReadRequest(int32_t protocol);
QByteArray ParameterBlockWriteRequest(int32_t protocol);

enum class ParameterBlockCheck { Ok,
                                 WrongMagic,
                                 WrongChecksum };
// Magic first, then checksum: a reply wrong in both is WrongMagic.
ParameterBlockCheck CheckParameterBlock(const ParameterBlock& block);

// Reads the block through the TSPL binding. resultText is "OK" on success, else the open error
// of the port in words (OpenErrorText) or the language text of "_Err_WriteData", "_Err_ReadData"
// (wrong magic, also silence) or "_Err_CheckSum". destination changes only on success. Returns resultText == "OK".
bool ReadParameterBlock(ParameterBlock& destination, QString& resultText);
// Writes the request, pauses 20 ms and writes the block with a fresh checksum. The block is a
// copy: the caller's checksum bytes stay as they were read. Shows nothing: resultText is "OK" on
// success, else the open error of the port in words (OpenErrorText) or the language text of
// "_Err_ParaSet", so the caller shows one message for one failure. True when both writes succeeded.
bool WriteParameterBlock(ParameterBlock block, QString& resultText);
