/*
 * Computes the two checksums over a byte array: a table-driven CRC-32, whose 256-entry table is
 * built at compile time, and a 16-bit byte sum.
 */
#include "Checksums.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();
}  // namespace

uint32_t Crc32Zero(const QByteArray& bytes, int start, int count)
{
    // An empty or out-of-range request skips the loop and gives 0xFFFFFFFF, the inverted start
    // value.
    uint32_t crc = 0;
    if (start >= 0 && count > 0 && start < bytes.size()) {
        // On 64-bit builds the sum is taken in 64 bits, so a large start plus count cannot
        // overflow before the cut.
        qsizetype end = std::min<qsizetype>(bytes.size(), static_cast<qsizetype>(start) + count);
        for (qsizetype i = start; i < end; ++i)
            crc = CrcTable[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

uint16_t Sum16(const QByteArray& bytes, int count)
{
    uint32_t sum = 0;
    qsizetype n = std::clamp<qsizetype>(count, 0, bytes.size());
    for (qsizetype i = 0; i < n; ++i) sum = (sum + static_cast<unsigned char>(bytes[i])) & 0xFFFF;
    return static_cast<uint16_t>(sum);
}
