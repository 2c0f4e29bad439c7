// Bytes as arriving bits: view IDs read one after another until the stream
// runs short, then every packer read in plain and in delta mode against a
// previous state taken from the input. Byte 0 trims up to 7 bits off the end
// and picks the maximum delta; byte 1 is the previous state's length. Last,
// values made of the same bytes are written against that state and read
// back with it: the reader must rebuild the writer's state byte for byte.
#include "Platform/RakNet/BitStream.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
RakNet::BitStream StreamOf(const uint8_t* data, size_t size, unsigned trim)
{
    RakNet::BitStream stream(data, size, true);
    const size_t bits = size * 8;
    stream.SetWriteOffset(bits > trim ? bits - trim : 0);
    return stream;
}

// A read ID that fits a form is written again and reads back the same.
void CheckRewrite(const NetworkViewID& id)
{
    RakNet::BitStream again;
    id.Write(again);
    if (again.GetNumberOfBitsUsed() == 0)
        return;
    NetworkViewID reread;
    if (!reread.Read(again) || reread != id)
        abort();
}

struct Values
{
    bool flag = false;
    uint8_t small = 0;
    uint32_t word = 0;
    float number = 0;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    NetworkViewID viewID;
    uint8_t bytes[9] = {};

    void Serialize(BitstreamPacker& packer, float maxDelta)
    {
        packer.Serialize(flag);
        packer.Serialize(small);
        packer.Serialize(word);
        packer.Serialize(number, maxDelta);
        packer.Serialize(position, maxDelta);
        packer.Serialize(rotation, maxDelta);
        packer.Serialize(viewID);
        packer.Serialize(bytes, int(sizeof(bytes)));
    }
};

void ReadEverything(BitstreamPacker& packer, float maxDelta)
{
    Values values;
    for (int round = 0; round < 3; ++round)
        values.Serialize(packer, maxDelta);
}

// Values from the bytes (zeros past their end); the view ID kept to a form
// the writer can encode, as any sender's own IDs are.
Values ValuesFrom(const uint8_t* data, size_t size)
{
    uint8_t raw[64] = {};
    memcpy(raw, data, std::min(size, sizeof(raw)));
    Values v;
    v.flag = raw[0] & 1;
    v.small = raw[1];
    memcpy(&v.word, raw + 2, 4);
    memcpy(&v.number, raw + 6, 4);
    memcpy(&v.position, raw + 10, 12);
    memcpy(&v.rotation, raw + 22, 16);
    memcpy(&v.viewID.id, raw + 38, 4);
    v.viewID.isSceneID = raw[42] & 1;
    v.viewID.levelPrefix = v.viewID.isSceneID ? raw[43] : 0;
    v.viewID.id &= v.viewID.isSceneID ? 0x3FFF : 0x1FFFFFFF;
    memcpy(v.bytes, raw + 44, 9);
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned trim = data[0] & 7;
    const float maxDelta = float(data[0] >> 3) * 0.125f;
    const size_t previousLength = std::min<size_t>(data[1], size - 2);
    const uint8_t* previous = data + 2;
    const uint8_t* bits = previous + previousLength;
    const size_t bitBytes = size - 2 - previousLength;

    {
        RakNet::BitStream stream = StreamOf(bits, bitBytes, trim);
        NetworkViewID id;
        size_t before = stream.GetReadOffset();
        while (id.Read(stream))
        {
            const size_t used = stream.GetReadOffset() - before;
            if (used != 16 && used != 32 && used != 64)
                abort();
            CheckRewrite(id);
            before = stream.GetReadOffset();
        }
        if (id != NetworkViewID())
            abort();
    }
    {
        RakNet::BitStream stream = StreamOf(bits, bitBytes, trim);
        BitstreamPacker plain(stream, true);
        ReadEverything(plain, maxDelta);
    }
    {
        RakNet::BitStream stream = StreamOf(bits, bitBytes, trim);
        dynamic_array<uint8_t> state(kMemTempAlloc);
        BitstreamPacker delta(stream, &state, previous, int(previousLength), true);
        ReadEverything(delta, maxDelta);
        // Every value is recorded whatever the stream held: 3 rounds of 1+1+4+8*4+12+4+9 bytes.
        if (state.size() != 3 * 63)
            abort();
    }
    {
        Values sent = ValuesFrom(bits, bitBytes);
        RakNet::BitStream stream;
        dynamic_array<uint8_t> sentState(kMemTempAlloc);
        BitstreamPacker writer(stream, &sentState, previous, int(previousLength), false);
        sent.Serialize(writer, maxDelta);
        Values received;
        dynamic_array<uint8_t> receivedState(kMemTempAlloc);
        BitstreamPacker reader(stream, &receivedState, previous, int(previousLength), true);
        received.Serialize(reader, maxDelta);
        if (reader.HasReadOutOfBounds() || stream.GetNumberOfUnreadBits() != 0 || sentState.size() != receivedState.size() ||
            memcmp(sentState.data(), receivedState.data(), sentState.size()) != 0)
            abort();
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    std::vector<std::string> seeds;
    const auto add = [&seeds](uint8_t head, const std::string& previous, const RakNet::BitStream& stream) {
        std::string seed;
        seed.push_back(char(head));
        seed.push_back(char(previous.size()));
        seed += previous;
        seed.append(reinterpret_cast<const char*>(stream.GetData()), stream.GetNumberOfBytesUsed());
        seeds.push_back(seed);
    };
    {
        RakNet::BitStream stream;
        const NetworkViewID ids[] = {{3, 1000, true}, {16, 1000, true}, {0, 16383, false}, {0, 16384, false}};
        for (const NetworkViewID& id : ids)
            id.Write(stream);
        add(0, "", stream);
    }
    {
        RakNet::BitStream stream;
        stream.Write1();
        stream.Write1();
        stream.Write0();
        for (int i = 0; i < 61; ++i)
            stream.Write0();
        add(1, "", stream);
    }
    {
        RakNet::BitStream stream;
        dynamic_array<uint8_t> state(kMemTempAlloc);
        BitstreamPacker writer(stream, &state, nullptr, 0, false);
        bool flag = true;
        uint8_t small = 7;
        uint32_t word = 0xDEADBEEF;
        float number = 1.5f;
        Vector3f position(1, 2, 3);
        Quaternionf rotation(0, 0, 0, 1);
        NetworkViewID viewID{2, 40, true};
        uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        for (int round = 0; round < 3; ++round)
        {
            writer.Serialize(flag);
            writer.Serialize(small);
            writer.Serialize(word);
            writer.Serialize(number, 0.0f);
            writer.Serialize(position, 0.0f);
            writer.Serialize(rotation, 0.0f);
            writer.Serialize(viewID);
            writer.Serialize(bytes, 9);
        }
        add(0x10, std::string(reinterpret_cast<const char*>(state.data()), std::min<size_t>(state.size(), 255)), stream);
        add(0x03, "", stream);
    }
    return SaveFuzzSeeds(folder, seeds);
}
