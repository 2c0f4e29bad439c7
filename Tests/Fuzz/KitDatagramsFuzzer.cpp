// Datagrams and packets any sender can put on a peer's socket: the datagram
// parser keeps every payload inside the datagram, the RPC message parser keeps
// the argument bits inside the packet, the dispatcher hands a handler only
// those bits, and bit-stream reads over the same bytes never read past them.
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/DatagramFormat.h"
#include "Platform/RakNet/MessageIdentifiers.h"
#include "Platform/RakNet/PeerInterface.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Feeds the same bytes to four readers in turn: the datagram parser, the RPC message parser, a
// peer's RPC dispatcher and a plain BitStream. The steps do not depend on each other, so bytes one
// parser refuses still reach the rest. ReadArguments is the handler registered with the peer and
// runs when a packet calls "a". A broken bound ends in abort.
void ReadArguments(RakNet::RPCParameters* parameters)
{
    // Bits are rounded up to whole bytes: 48 bits give 6 bytes, 49 would give 7.
    RakNet::BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8, false);
    uint32_t value = 0;
    char text[64];
    // Ends once neither read succeeds, which relies on a successful read moving the offset
    // forward.
    while (in.Read(value) || in.ReadCompressedString(text, sizeof(text)))
    {
    }
    if (in.GetReadOffset() > in.GetNumberOfBitsUsed())
        std::abort();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RakNet::DatagramView view;
    if (RakNet::ParseDatagram(data, size, &view) && view.kind == RakNet::DatagramKind::kData)
    {
        // A data payload has to end exactly where the datagram does, so trailing bytes belong to
        // it.
        if (view.payload < data || view.payload + view.payloadLength != data + size)
            std::abort();
        if (view.channel >= RakNet::kOrderingChannels || view.reliability > 3)
            std::abort();
    }
    // Stands outside the block above, so it also covers the other kinds and a failed parse.
    if (view.password.size() > size)
        std::abort();

    RakNet::RPCMessageView rpc;
    if (RakNet::ParseRPCMessage(data, size, &rpc))
    {
        // Unlike a datagram payload, the arguments may stop short of the packet's end.
        if (rpc.arguments < data || rpc.arguments + (rpc.argumentBits + 7) / 8 > data + size)
            std::abort();
        if (rpc.name.empty() || rpc.name.size() > RakNet::kMaxRPCNameLength)
            std::abort();
    }

    // Built on the first input and kept for all later ones, so "a" is registered once per process.
    static RakNet::PeerInterface* peer = [] {
        RakNet::PeerInterface* p = RakNet::PeerFactory::GetInstance();
        p->RegisterRPC("a", ReadArguments);
        return p;
    }();
    const char* error = peer->HandleRPCPacket(data, int(size), RakNet::SystemAddress("127.0.0.1", 1));
    // Null passes, but an error that is returned must have some text.
    if (error && !*error)
        std::abort();

    RakNet::BitStream stream(data, size, false);
    bool bit = false;
    uint8_t bits[5];
    uint64_t wide = 0;
    char text[32];
    std::string longText;
    // The loop goes on after a failed read, so reading is also tried from whatever position a
    // failure leaves.
    for (size_t step = 0; step < 64; ++step)
    {
        bool read = false;
        switch (step % 5)
        {
            case 0: read = stream.ReadBit(bit); break;
            // Asks for 1 to 37 bits; step 36 reaches the maximum, which just needs all 5 bytes of
            // bits.
            case 1: read = stream.ReadBits(bits, 1 + step % 37); break;
            case 2: read = stream.Read(wide); break;
            case 3: read = stream.ReadCompressedString(text, sizeof(text)) && std::strlen(text) < sizeof(text); break;
            case 4: read = stream.ReadCompressedString(longText); break;
        }
        if (stream.GetReadOffset() > size * 8)
            std::abort();
        (void)read;
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using namespace RakNet;
    std::vector<std::string> seeds;
    auto add = [&seeds](const std::vector<uint8_t>& bytes) { seeds.emplace_back(bytes.begin(), bytes.end()); };
    add(WriteConnectRequest(NetGUID(12345), "secret"));
    add(WriteConnectReply(kIdInvalidPassword, NetGUID(7)));
    add(WriteUnconnectedPing(99, true));
    add(WriteUnconnectedPong(99, NetGUID(8)));
    add(WriteAck(41));
    DataHeader header;
    header.reliability = 3;
    header.channel = 4;
    header.reliableNumber = 9;
    header.orderIndex = 2;
    const uint8_t payload[] = {200, 1, 2, 3};
    add(WriteData(header, payload, sizeof(payload)));
    // The same header is changed step by step, so fields set earlier carry over: this one is part
    // 1 of a split into 2, still on channel 4.
    header.split = true;
    header.splitId = 3;
    header.splitIndex = 1;
    header.splitCount = 2;
    add(WriteData(header, payload, sizeof(payload)));
    header.split = false;
    header.reliability = 1;
    header.system = true;
    add(WriteData(header, payload, 1));
    BitStream rpc;
    rpc.Write(uint8_t(kIdRPC));
    rpc.Write(uint8_t(1));
    rpc.Write(uint64_t(5));
    // Has to match the name registered above for the handler to run.
    rpc.WriteCompressedString("a");
    // The argument length in bits: 32 for the first value below and 16 for the second.
    rpc.Write(uint32_t(48));
    rpc.Write(uint32_t(0xDEADBEEF));
    rpc.Write(uint16_t(0));
    add(std::vector<uint8_t>(rpc.GetData(), rpc.GetData() + rpc.GetNumberOfBytesUsed()));
    return SaveFuzzSeeds(folder, seeds);
}
