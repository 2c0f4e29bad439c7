/*
 * Converts addresses and GUIDs to and from text and resolves host names without asking a name
 * service. ParseDottedQuad is the one numeric parser, shared by FromString, SetBinaryAddress and
 * ResolveHostName. The parsing methods build their result in a local and store it only on success,
 * so a failed parse leaves the object as it was. Binary addresses hold their bytes in text order,
 * which lets printing and the loopback test read them byte by byte.
 */
#include "SystemAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace RakNet
{
const SystemAddress kUnassignedSystemAddress;
const NetGUID kUnassignedNetGUID;

namespace
{
// Strict dotted quad: four decimal numbers up to 255, nothing else.
bool ParseDottedQuad(const char* text, size_t length, uint32_t* binary)
{
    uint8_t parts[4];
    size_t part = 0, i = 0;
    while (part < 4)
    {
        unsigned value = 0;
        size_t digits = 0;
        // A fourth digit is read just so that it can be refused; stopping there also keeps the
        // value at 9999 or less. Leading zeros are decimal, so 010 is 10.
        while (i < length && text[i] >= '0' && text[i] <= '9' && digits < 4)
        {
            value = value * 10 + unsigned(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        parts[part++] = uint8_t(value);
        if (part < 4)
        {
            if (i >= length || text[i] != '.')
                return false;
            ++i;
        }
    }
    if (i != length)
        return false;
    std::memcpy(binary, parts, 4);
    return true;
}

bool IsLoopbackBinary(uint32_t binary)
{
    return (reinterpret_cast<const uint8_t*>(&binary))[0] == 127;
}
}

SystemAddress::SystemAddress(const char* text, uint16_t p)
{
    if (text && SetBinaryAddress(text))
        port = p;
}

std::string SystemAddress::ToString(bool withPort, char portSeparator) const
{
    char text[32];
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&binaryAddress);
    if (withPort)
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u%c%u", b[0], b[1], b[2], b[3], portSeparator, unsigned(port));
    else
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

void SystemAddress::ToString(bool withPort, char* out, size_t size) const
{
    if (size == 0)
        return;
    std::string text = ToString(withPort);
    std::snprintf(out, size, "%s", text.c_str());
}

bool SystemAddress::FromString(const char* text, char portSeparator)
{
    if (!text)
        return false;
    const char* separator = std::strchr(text, portSeparator);
    size_t hostLength = separator ? size_t(separator - text) : std::strlen(text);
    uint32_t binary = 0;
    if (!ParseDottedQuad(text, hostLength, &binary))
        return false;
    // Without a separator the current port stays. An empty port or one such as 70000 fails before
    // either field is written.
    uint16_t newPort = port;
    if (separator)
    {
        char* end = nullptr;
        unsigned long value = std::strtoul(separator + 1, &end, 10);
        if (end == separator + 1 || *end != 0 || value > 65535)
            return false;
        newPort = uint16_t(value);
    }
    binaryAddress = binary;
    port = newPort;
    return true;
}

bool SystemAddress::SetBinaryAddress(const char* text)
{
    uint32_t binary = 0;
    if (!text)
        return false;
    if (!ParseDottedQuad(text, std::strlen(text), &binary) && !ResolveHostName(text, &binary))
        return false;
    binaryAddress = binary;
    return true;
}

bool SystemAddress::IsUnassigned() const
{
    return *this == kUnassignedSystemAddress;
}

bool SystemAddress::IsLoopback() const
{
    return IsLoopbackBinary(binaryAddress);
}

std::string NetGUID::ToString() const
{
    char text[24];
    std::snprintf(text, sizeof(text), "%" PRIu64, g);
    return text;
}

void NetGUID::ToString(char* out, size_t size) const
{
    if (size)
        std::snprintf(out, size, "%" PRIu64, g);
}

bool NetGUID::FromString(const char* text)
{
    // strtoull would skip spaces and accept a sign, turning -1 into the unassigned value, so the
    // first character must be a digit.
    if (!text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success; 18446744073709551616 is
    // refused this way.
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != 0 || errno != 0)
        return false;
    g = value;
    return true;
}

bool ResolveHostName(const char* host, uint32_t* binaryAddress)
{
    if (!host)
        return false;
    uint32_t binary = 0;
    if (strcasecmp(host, "localhost") == 0)
        binary = htonl(INADDR_LOOPBACK);
    else if (!ParseDottedQuad(host, std::strlen(host), &binary) || !IsLoopbackBinary(binary))
        return false;
    *binaryAddress = binary;
    return true;
}

bool ResolveHostName(const char* host, char* out, size_t size)
{
    uint32_t binary = 0;
    if (size)
        out[0] = 0;
    if (!ResolveHostName(host, &binary))
        return false;
    SystemAddress(binary, 0).ToString(false, out, size);
    return true;
}
}
