#pragma once
// The kit's sound bank (sound type 8): sub-sounds of one file, each a run of
// 16-bit PCM or an Ogg Vorbis file kept as it is. All numbers little-endian.
//
//   header, 32 bytes
//     0  char[4]  magic "VSBK"
//     4  u32      version, 1
//     8  u32      sub-sound count, 1 .. 65536
//    12  u32      entry size, 40
//    16  u64      data offset: 32 + count * 40, where the data begins
//    24  u64      data size: bytes of data after the data offset
//   entries, 40 bytes each
//     0  u32      compression format: 0 PCM 16-bit, 1 Vorbis
//     4  u32      channels, 1 .. 8
//     8  u32      frames per second, 1000 .. 192000
//    12  u32      0
//    16  u64      frames
//    24  u64      offset of the sub-sound's bytes, from the data offset
//    32  u64      size of the sub-sound's bytes
//
// A reader refuses a bank whose numbers disagree: a wrong magic, version or
// entry size, a data offset other than the table's end, data past the file's
// (or the given range's) end, a sub-sound past the data, PCM whose size is
// not frames x channels x 2, or Vorbis whose stream has other channels,
// rate or frame count than its entry.

#include <cstdint>
#include <string>
#include <vector>

namespace audiokit
{
enum BankCompression : uint32_t
{
    kBankPCM16 = 0,
    kBankVorbis = 1,
};

constexpr char kBankMagic[4] = {'V', 'S', 'B', 'K'};
constexpr uint32_t kBankVersion = 1;
constexpr uint32_t kBankHeaderSize = 32;
constexpr uint32_t kBankEntrySize = 40;
constexpr uint32_t kBankMaxSubSounds = 65536;
constexpr uint32_t kBankMinRate = 1000;
constexpr uint32_t kBankMaxRate = 192000;

struct BankSubSound
{
    BankCompression format = kBankPCM16;
    uint32_t channels = 1;
    uint32_t frequency = 48000;
    // Frames of the sub-sound. For PCM it must match the data; for Vorbis it
    // is the stream's frame count (`ReadVorbisInfo` gives it).
    uint64_t frames = 0;
    // PCM: interleaved little-endian int16; Vorbis: the Ogg file's bytes.
    std::vector<uint8_t> data;
};

// Builds a bank of the sub-sounds in order. False, with a reason in `error`,
// when a sub-sound is inconsistent (no data, channels or rate out of range,
// PCM of the wrong size, Vorbis whose stream disagrees with the entry).
bool WriteSoundBank(const std::vector<BankSubSound>& subSounds, std::vector<uint8_t>& out, std::string* error = nullptr);

// Channels, rate and frame count of an Ogg Vorbis file in memory; false when
// it is not one.
bool ReadVorbisInfo(const uint8_t* data, size_t size, uint32_t* channels, uint32_t* frequency, uint64_t* frames);
}
