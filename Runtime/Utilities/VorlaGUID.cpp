#include "Runtime/Utilities/VorlaGUID.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <sys/random.h>

void VorlaGUID::Init()
{
    uint8_t bytes[16];
    size_t filled = 0;
    while (filled < sizeof(bytes))
    {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got > 0)
            filled += (size_t)got;
        else if (got < 0 && errno != EINTR)
            break;
    }
    if (filled < sizeof(bytes))
    {
        // getrandom is missing (very old kernels): the C++ library's source.
        std::random_device device;
        for (; filled < sizeof(bytes); ++filled)
            bytes[filled] = (uint8_t)device();
    }
    bytes[6] = (uint8_t)((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = (uint8_t)((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::memcpy(data, bytes, sizeof(bytes));
}

void GUIDToString(const VorlaGUID& guid, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int word = 0; word < 4; ++word)
        for (int nibble = 0; nibble < 8; ++nibble)
            out[word * 8 + nibble] = kDigits[(guid.data[word] >> (4 * nibble)) & 0xF];
}

core::string GUIDToString(const VorlaGUID& guid)
{
    char text[32];
    GUIDToString(guid, text);
    return core::string(text, sizeof(text));
}
