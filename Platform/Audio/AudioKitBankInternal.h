#pragma once
// The reader's side of the bank layout of AudioKitBank.h.

#include "Platform/Audio/AudioKit.h"

#include <cstddef>
#include <cstdint>

namespace FMOD
{
namespace kit
{
struct BankEntry
{
    uint32_t format = 0;
    uint32_t channels = 0;
    uint32_t frequency = 0;
    uint64_t frames = 0;
    uint64_t offset = 0; // from the data offset
    uint64_t size = 0;
};

// Checks the 32-byte header against the bytes available from the bank's
// start; FMOD_ERR_FORMAT when it is no bank, FMOD_ERR_VERSION for another
// version, FMOD_ERR_FILE_BAD when its numbers disagree.
FMOD_RESULT ReadBankHeader(const uint8_t* header, size_t size, uint64_t available, uint32_t* count, uint64_t* dataOffset, uint64_t* dataSize);
// One 40-byte entry, checked against the data size.
FMOD_RESULT ReadBankEntry(const uint8_t* entry, uint64_t dataSize, BankEntry& out);
}
}
