/*
 * Writes and checks the kit's sound bank. WriteSoundBank checks each sub-sound first, then lays
 * down the header, the entry table and the data in one pass over a byte vector. ReadBankHeader and
 * ReadBankEntry take the same layout apart and refuse numbers that do not fit together, so a
 * change to a field must be made on both sides. Vorbis data is opened with the kit's own decoder,
 * through ReadVorbisInfo, to compare it with its entry.
 */
#include "Platform/Audio/AudioKitBank.h"
#include "Platform/Audio/AudioKitBankInternal.h"
#include "Platform/Audio/AudioKitCodecs.h"

#include <cstring>

namespace
{
// Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put64(std::vector<uint8_t>& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t Get64(const uint8_t* p)
{
    return static_cast<uint64_t>(Get32(p)) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

bool Fail(std::string* error, const std::string& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}
}

namespace audiokit
{
bool ReadVorbisInfo(const uint8_t* data, size_t size, uint32_t* channels, uint32_t* frequency, uint64_t* frames)
{
    using namespace FMOD::kit;
    FMOD::kit::DecoderFormat format;
    FMOD_RESULT result = FMOD_OK;
    // OpenDecoder takes over the memory source, so there is nothing to free when it returns null.
    // The 48000 is a rate for tracker modules and has no effect with this codec.
    Decoder* decoder = OpenDecoder(Codec::Sndfile, MemorySource(data, size), format, 48000, &result);
    if (decoder == nullptr)
        return false;
    // The decoder is needed only for the numbers it left in `format`, which stay valid after it is
    // gone.
    Delete(decoder);
    // The same codec also opens WAV, so a successful open alone does not prove Vorbis.
    if (format.type != FMOD_SOUND_TYPE_OGGVORBIS)
        return false;
    if (channels != nullptr)
        *channels = static_cast<uint32_t>(format.channels);
    if (frequency != nullptr)
        *frequency = static_cast<uint32_t>(format.rate);
    if (frames != nullptr)
        *frames = format.frames;
    return true;
}

bool WriteSoundBank(const std::vector<BankSubSound>& subSounds, std::vector<uint8_t>& out, std::string* error)
{
    // Cleared before the checks, and nothing is appended until all of them pass: a refused bank
    // leaves `out` empty.
    out.clear();
    if (subSounds.empty() || subSounds.size() > kBankMaxSubSounds)
        return Fail(error, "a bank holds 1 to 65536 sub-sounds");
    uint64_t dataSize = 0;
    for (size_t i = 0; i < subSounds.size(); ++i)
    {
        const BankSubSound& sub = subSounds[i];
        const std::string which = "sub-sound " + std::to_string(i) + ": ";
        if (sub.data.empty())
            return Fail(error, which + "no data");
        if (sub.channels < 1 || sub.channels > 8)
            return Fail(error, which + "channels out of 1 to 8");
        if (sub.frequency < kBankMinRate || sub.frequency > kBankMaxRate)
            return Fail(error, which + "rate out of 1000 to 192000");
        if (sub.format == kBankPCM16)
        {
            // For example, 100 stereo frames need 100 x 2 x 2 = 400 bytes.
            if (sub.data.size() != sub.frames * sub.channels * 2)
                return Fail(error, which + "PCM size is not frames x channels x 2");
        }
        else if (sub.format == kBankVorbis)
        {
            uint32_t channels = 0, rate = 0;
            uint64_t frames = 0;
            if (!ReadVorbisInfo(sub.data.data(), sub.data.size(), &channels, &rate, &frames))
                return Fail(error, which + "not an Ogg Vorbis file");
            if (channels != sub.channels || rate != sub.frequency || frames != sub.frames)
                return Fail(error, which + "the Vorbis stream disagrees with the entry");
        }
        else
            return Fail(error, which + "unknown compression format");
        dataSize += sub.data.size();
    }
    // Two sub-sounds put the data at 32 + 2 x 40 = 112. ReadBankHeader demands exactly this value.
    const uint64_t dataOffset = kBankHeaderSize + static_cast<uint64_t>(subSounds.size()) * kBankEntrySize;
    out.reserve(static_cast<size_t>(dataOffset + dataSize));
    out.insert(out.end(), kBankMagic, kBankMagic + 4);
    Put32(out, kBankVersion);
    Put32(out, static_cast<uint32_t>(subSounds.size()));
    Put32(out, kBankEntrySize);
    Put64(out, dataOffset);
    Put64(out, dataSize);
    // Running offset from the start of the data: sizes 400 and 250 give offsets 0 and 400.
    uint64_t at = 0;
    for (const BankSubSound& sub : subSounds)
    {
        Put32(out, sub.format);
        Put32(out, sub.channels);
        Put32(out, sub.frequency);
        // ReadBankEntry refuses an entry where this field is not 0.
        Put32(out, 0);
        Put64(out, sub.frames);
        Put64(out, at);
        Put64(out, sub.data.size());
        at += sub.data.size();
    }
    // Must keep the order of the loop above, with no padding, or the offsets in the table would
    // point at the wrong bytes.
    for (const BankSubSound& sub : subSounds)
        out.insert(out.end(), sub.data.begin(), sub.data.end());
    return true;
}
}

namespace FMOD
{
namespace kit
{
// The three outputs are set only on success.
FMOD_RESULT ReadBankHeader(const uint8_t* header, size_t size, uint64_t available, uint32_t* count, uint64_t* dataOffset, uint64_t* dataSize)
{
    using namespace audiokit;
    if (size < kBankHeaderSize || std::memcmp(header, kBankMagic, 4) != 0)
        return FMOD_ERR_FORMAT;
    if (Get32(header + 4) != kBankVersion)
        return FMOD_ERR_VERSION;
    const uint32_t n = Get32(header + 8);
    if (n < 1 || n > kBankMaxSubSounds || Get32(header + 12) != kBankEntrySize)
        return FMOD_ERR_FILE_BAD;
    const uint64_t offset = Get64(header + 16);
    const uint64_t bytes = Get64(header + 24);
    // `offset > available` has to come first: it keeps `available - offset` from wrapping round to
    // a huge number.
    if (offset != kBankHeaderSize + static_cast<uint64_t>(n) * kBankEntrySize || offset > available || bytes > available - offset)
        return FMOD_ERR_FILE_BAD;
    *count = n;
    *dataOffset = offset;
    *dataSize = bytes;
    return FMOD_OK;
}

// The caller must supply 40 readable bytes. `out` is filled before the checks, so after a failure
// it holds refused numbers and must not be used.
FMOD_RESULT ReadBankEntry(const uint8_t* entry, uint64_t dataSize, BankEntry& out)
{
    using namespace audiokit;
    out.format = Get32(entry);
    out.channels = Get32(entry + 4);
    out.frequency = Get32(entry + 8);
    out.frames = Get64(entry + 16);
    out.offset = Get64(entry + 24);
    out.size = Get64(entry + 32);
    if (out.format != kBankPCM16 && out.format != kBankVorbis)
        return FMOD_ERR_FORMAT;
    if (out.channels < 1 || out.channels > 8 || out.frequency < kBankMinRate || out.frequency > kBankMaxRate || Get32(entry + 12) != 0)
        return FMOD_ERR_FILE_BAD;
    // Subtracting instead of adding avoids overflow: with 1000 bytes of data, offset 900 and size
    // 200 fail because 200 > 100.
    if (out.size == 0 || out.offset > dataSize || out.size > dataSize - out.offset)
        return FMOD_ERR_FILE_BAD;
    // frames x channels x 2 without overflow: frames is at most size / 2.
    if (out.format == kBankPCM16 && (out.frames > out.size / 2 || out.frames * out.channels * 2 != out.size))
        return FMOD_ERR_FILE_BAD;
    return FMOD_OK;
}
}
}
