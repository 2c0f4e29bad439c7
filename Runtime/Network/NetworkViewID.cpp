/*
 * Encodes view IDs as bit fields behind a short prefix and decodes them again. The first bit picks
 * the 16-bit or the longer form; in the written forms the last prefix bit tells allocated from
 * scene IDs. Write and Read must agree on each width and on the order of the fields, because
 * nothing in the stream describes them.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Platform/RakNet/BitStream.h"

#include <cstdio>

namespace
{
// The low `bits` bits of a value, least significant byte first.
void WriteLowBits(RakNet::BitStream& stream, uint32_t value, int bits)
{
    // Splitting by shifts fixes the byte order whatever the host's is. With 10 bits and the value
    // 700 (0x2BC), 0xBC goes out whole, then the low two bits of 0x02.
    uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    stream.WriteBits(bytes, size_t(bits), true);
}

uint32_t ReadLowBits(RakNet::BitStream& stream, int bits)
{
    // Bytes beyond the requested bits stay 0, so they add nothing to the result.
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, size_t(bits), true);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
} // namespace

void NetworkViewID::Write(RakNet::BitStream& stream) const
{
    if (isSceneID)
    {
        // Both fields must fit: ID 700 with prefix 3 takes 2 + 4 + 10 = 16 bits, but with prefix
        // 20 it takes the 32-bit form.
        if (id <= kShortSceneViewIDLimit && levelPrefix <= kShortSceneLevelPrefixLimit)
        {
            stream.Write0();
            stream.Write0();
            WriteLowBits(stream, levelPrefix, 4);
            WriteLowBits(stream, id, 10);
        }
        else if (id <= kLongSceneViewIDLimit && levelPrefix <= kLongSceneLevelPrefixLimit)
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            WriteLowBits(stream, levelPrefix, 15);
            WriteLowBits(stream, id, 14);
        }
        return;
    }
    // The level prefix is not sent for an allocated ID; Read leaves it 0.
    if (id <= kShortAllocatedViewIDLimit)
    {
        stream.Write0();
        stream.Write1();
        WriteLowBits(stream, id, 14);
    }
    else if (id <= kLongAllocatedViewIDLimit)
    {
        stream.Write1();
        stream.Write0();
        stream.Write1();
        WriteLowBits(stream, id, 29);
    }
}

bool NetworkViewID::Read(RakNet::BitStream& stream)
{
    *this = NetworkViewID();
    // The shortest form is 16 bits long.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = false, widest = false, allocated = false;
    stream.ReadBit(longForm);
    if (longForm)
    {
        stream.ReadBit(widest);
        // Two bits are already consumed, so a 32-bit form has 30 left and a 64-bit one 62.
        if (stream.GetNumberOfUnreadBits() < (widest ? 62u : 30u))
            return false;
    }
    stream.ReadBit(allocated);
    isSceneID = !allocated;
    if (widest)
    {
        // No writer makes this form; its 61 remaining bits are stepped over so
        // whatever follows is read from its own place.
        stream.IgnoreBits(61);
        return true;
    }
    if (!longForm)
    {
        if (allocated)
            id = ReadLowBits(stream, 14);
        else
        {
            levelPrefix = ReadLowBits(stream, 4);
            id = ReadLowBits(stream, 10);
        }
    }
    else if (allocated)
        id = ReadLowBits(stream, 29);
    else
    {
        levelPrefix = ReadLowBits(stream, 15);
        id = ReadLowBits(stream, 14);
    }
    return true;
}

core::string NetworkViewID::ToString() const
{
    char buffer[128];
    if (isSceneID)
        snprintf(buffer, sizeof(buffer), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        snprintf(buffer, sizeof(buffer), "AllocatedID: %u", id);
    return core::string(buffer);
}
