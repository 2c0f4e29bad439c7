// Packets a connection tester service (or anyone at its address) can send:
// the tester takes each whole, never reads past it, and ends up with one of
// its result codes; a test it ended leaves its peer shut down.
// Input: a phase byte (NAT-type detection or connect-back), then packets as a length byte and that many bytes.
#include "Runtime/Network/ConnectionTester.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    if (size == 0)
        return 0;
    // Nobody listens on the discard port of loopback: the connect attempt
    // stays in progress while the bytes are handled.
    const RakNet::SystemAddress address(0x0100007Fu, 9);
    ConnectionTester tester(address, 1 + data[0] % 2, 25000);
    RakNet::PeerInterface* peer = tester.GetPeer();
    for (size_t at = 1; at < size && peer->IsActive();)
    {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        ++at;
        if (length > 0)
        {
            RakNet::Packet* packet = peer->AllocatePacket(unsigned(length));
            std::memcpy(packet->data, data + at, length);
            packet->systemAddress = address;
            peer->PushBackPacket(packet, false);
        }
        at += length;
        const int result = tester.Update();
        switch (result)
        {
            case -1: case -2: case 2: case 3: case 5: case 6: case 7: case 8: break;
            default: std::abort();
        }
        if (!tester.IsTesting() && peer->IsActive())
            std::abort();
    }
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const std::vector<std::string> seeds = {
        std::string("\x01\x02\x6c\x03", 4),
        std::string("\x01\x02\x6c\x09", 4),
        std::string("\x02\x01\x0e\x01\xfe", 5),
        std::string("\x02\x01\x10\x01\x14", 5),
        std::string("\x02\x01\x12\x01\x13\x01\x16", 7),
        std::string("\x00\x03\x80\x01\x02\x01\x0f", 7),
    };
    return SaveFuzzSeeds(folder, seeds);
}
