#pragma once
// Addresses and GUIDs of kit peers. Every peer lives on 127.0.0.1, so host
// names resolve to loopback or not at all.

#include <cstddef>
#include <cstdint>
#include <string>

namespace RakNet
{
// An IPv4 address and port. `binaryAddress` is in network byte order (as in
// `in_addr::s_addr`), `port` in host order.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(uint32_t binary, uint16_t p) : binaryAddress(binary), port(p) {}
    // Numeric text "a.b.c.d" or "a.b.c.d:port" or a host name (see ResolveHostName);
    // an unparsable text leaves the address unassigned.
    SystemAddress(const char* text, uint16_t p);

    // "a.b.c.d:port" with the port, "a.b.c.d" without.
    std::string ToString(bool withPort = true, char portSeparator = ':') const;
    // Writes the text form into `out` (at least 22 bytes).
    void ToString(bool withPort, char* out, size_t size) const;
    // Parses "a.b.c.d" or "a.b.c.d:port" (port kept when absent); false leaves the address as it was.
    bool FromString(const char* text, char portSeparator = ':');
    // Numeric text or a resolvable host name; false leaves the address as it was.
    bool SetBinaryAddress(const char* text);

    bool IsUnassigned() const;
    bool IsLoopback() const;

    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const
    {
        return binaryAddress != o.binaryAddress ? binaryAddress < o.binaryAddress : port < o.port;
    }
};

extern const SystemAddress kUnassignedSystemAddress;

// A peer's 64-bit identity, random at the peer's creation.
struct NetGUID
{
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;

    NetGUID() = default;
    explicit NetGUID(uint64_t v) : g(v) {}

    // The decimal text of the 64-bit value.
    std::string ToString() const;
    void ToString(char* out, size_t size) const;
    bool FromString(const char* text);
    bool IsUnassigned() const { return g == 0xFFFFFFFFFFFFFFFFull; }

    bool operator==(const NetGUID& o) const { return g == o.g; }
    bool operator!=(const NetGUID& o) const { return g != o.g; }
    bool operator<(const NetGUID& o) const { return g < o.g; }
};

extern const NetGUID kUnassignedNetGUID;

// Resolves a host name or numeric address text to an IPv4 address text in
// `out` (at least 16 bytes): "localhost" and 127.0.0.0/8 give loopback
// addresses; every other name fails (false, `out` empty).
bool ResolveHostName(const char* host, char* out, size_t size);
// The same, into a binary address (network byte order).
bool ResolveHostName(const char* host, uint32_t* binaryAddress);
}
