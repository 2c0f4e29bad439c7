#pragma once
// Running CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320):
// CRCDone(CRCFeed(CRCBegin(), bytes, count)) is the standard checksum.

#include <cstddef>
#include <cstdint>

inline uint32_t CRCBegin() { return 0xFFFFFFFFu; }

uint32_t CRCFeed(uint32_t crc, const void* bytes, size_t count);

inline uint32_t CRCDone(uint32_t crc) { return ~crc; }
