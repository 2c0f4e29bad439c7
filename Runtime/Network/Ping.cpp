/*
 * Sends one ICMP echo request over a datagram socket and times the wait for the answer.
 * PingImplJob passes the record to PingImpl, which measures on the calling thread and then drops
 * the job's reference. The record's lock is taken only for short reads and writes, so other
 * threads can poll it while the network calls block.
 */
#include "Runtime/Network/Ping.h"

#include "Platform/RakNet/NetTime.h"
#include "Runtime/Logging/LogAssert.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

Ping::Ping(const char* ip) : m_IP(ip ? ip : "")
{
}

void Ping::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference. The
    // acquire-release order makes the other holders' writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int Ping::GetTime()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Time;
}

bool Ping::GetIsDone()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_IsDone;
}

core::string Ping::GetIP()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_IP;
}

void Ping::SetIP(const char* ip)
{
    Mutex::AutoLock lock(m_Mutex);
    m_IP = ip ? ip : "";
}

void Ping::SetResult(int time, bool isDone)
{
    // Both fields change under one lock, so a thread that sees the done flag set here then reads
    // the time that belongs to it.
    Mutex::AutoLock lock(m_Mutex);
    m_Time = time;
    m_IsDone = isDone;
}

void Ping::SetIsDone(bool isDone)
{
    Mutex::AutoLock lock(m_Mutex);
    m_IsDone = isDone;
}

uint16_t InternetChecksum(const uint8_t* bytes, size_t length)
{
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        // Copying avoids a misaligned read, as `bytes` may start at any address.
        uint16_t word;
        std::memcpy(&word, bytes + i, 2);
        sum += word;
    }
    if (i < length)
        sum += bytes[i];
    // Folds the carries back into the low 16 bits. A sum of 0x1FFFF becomes 0x10000, which still
    // has a carry, so a second fold is needed; the result is then 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return uint16_t(~sum & 0xFFFF);
}

void BuildPingRequest(uint8_t (&request)[kPingRequestSize], bool ipv6)
{
    std::memset(request, 0, sizeof(request));
    request[0] = ipv6 ? kPingRequestTypeIPv6 : kPingRequestTypeIPv4;
    // Fills 55 bytes, offsets 8 to 62, leaving the last one 0.
    std::memset(request + 8, 'X', kPingRequestSize - 9);
    if (!ipv6)
    {
        // The checksum field must still be 0 while the sum is taken. An ICMPv6 checksum also
        // covers the IP addresses, which are not known here, so that field is left to the network
        // stack.
        const uint16_t checksum = InternetChecksum(request, sizeof(request));
        std::memcpy(request + 2, &checksum, 2);
    }
}

namespace
{
void LogPingError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, kLogMessageFlagError, 0);
}

// Does the measuring; the caller releases the job's reference however it ends.
void MeasurePing(Ping& ping)
{
    ping.SetResult(-1, false);
    // Works on a copy, so the lock is not held during a slow name lookup.
    const core::string ip = ping.GetIP();
    if (ip.empty())
    {
        LogPingError("No IP present in PingTime structure.");
        return;
    }

    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(ip.c_str(), nullptr, &hints, &found) != 0 || !found)
    {
        LogPingError("Incorrectly formatted IP address.");
        return;
    }
    // Large enough for either address family. The first result is copied out, so the list can be
    // freed before the checks below.
    sockaddr_storage address;
    std::memset(&address, 0, sizeof(address));
    const socklen_t addressLength = socklen_t(found->ai_addrlen);
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const int family = found->ai_family;
    freeaddrinfo(found);
    if (family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&reinterpret_cast<sockaddr_in6&>(address).sin6_addr))
    {
        LogPingError("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
        return;
    }

    const bool ipv6 = family == AF_INET6;
    const int fd = socket(family, SOCK_DGRAM, ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP));
    if (fd < 0)
    {
        LogPingError("Cannot open socket");
        return;
    }
    const int receiveBuffer = 61440;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    timeval timeout = {1, 0};
    // Bounds the wait in recv to one second, so an unanswered ping cannot hold the worker thread
    // for good.
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        LogPingError("Ping: Error setting socket options");
        close(fd);
        return;
    }
    // Connecting a datagram socket sends nothing; it fixes the peer, so send needs no address.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), addressLength) != 0)
    {
        perror("Ping: Error during connect");
        ping.SetIsDone(true);
        close(fd);
        return;
    }

    uint8_t request[kPingRequestSize];
    BuildPingRequest(request, ipv6);
    const RakNet::Time sentAt = RakNet::GetTimeMS();
    if (send(fd, request, sizeof(request), 0) < ssize_t(sizeof(request)))
    {
        perror("Ping: Error sending ICMP packet");
        close(fd);
        return;
    }

    uint8_t answer[kPingRequestSize];
    int time = -1;
    // On a timeout `time` stays -1 and the ping is still marked done below.
    const ssize_t received = recv(fd, answer, sizeof(answer), 0);
    if (received < 0)
        perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
    else if (received == 0)
    {
        printf_console("Ping: Nothing to receive");
        close(fd);
        return;
    }
    else
        time = int(RakNet::GetTimeMS() - sentAt);

    if (close(fd) != 0)
        perror("Ping: Error closing socket");
    ping.SetResult(time, true);
}
}

void PingImpl(Ping* ping)
{
    if (!ping)
        return;
    // The measuring is a separate function so that each of its early returns still leads to the
    // release below, after which `ping` may be gone.
    MeasurePing(*ping);
    ping->Release();
}

void PingImplJob(void* userData)
{
    PingImpl(static_cast<Ping*>(userData));
}
