// The checksums of the printer exchanges.
#pragma once

#include <QByteArray>
#include <cstdint>

// CRC-32 (reflected 0xEDB88320) with the register starting at 0 and the result inverted.
// The range is cut to the array.
uint32_t Crc32Zero(const QByteArray& bytes, int start, int count);
// Byte sum modulo 65536 of the first count bytes (cut to the array).
uint16_t Sum16(const QByteArray& bytes, int count);
