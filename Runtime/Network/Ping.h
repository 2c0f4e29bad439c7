#pragma once
// One ICMP echo measurement. The record is shared between the network
// manager's queue and the job that measures it; every field is read and
// written under its lock, and the last Release destroys it.

#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class Ping
{
public:
    // Holds one reference, the creator's.
    explicit Ping(const char* ip);
    Ping(const Ping&) = delete;
    Ping& operator=(const Ping&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Milliseconds, -1 until measured.
    int GetTime();
    bool GetIsDone();
    core::string GetIP();
    void SetIP(const char* ip);
    void SetResult(int time, bool isDone);
    void SetIsDone(bool isDone);

private:
    ~Ping() = default;

    int m_Time = -1;
    bool m_IsDone = false;
    core::string m_IP;
    std::atomic<int> m_RefCount{1};
    Mutex m_Mutex;
};

enum
{
    kPingRequestSize = 64,
    kPingRequestTypeIPv4 = 8,
    kPingRequestTypeIPv6 = 128,
};

// The echo request: type, code 0, checksum (IPv4 only), identifier and
// sequence 0, then 'X' up to the last byte, which is 0.
void BuildPingRequest(uint8_t (&request)[kPingRequestSize], bool ipv6);
// RFC 1071 over the bytes as they lie in memory; store the result in memory order.
uint16_t InternetChecksum(const uint8_t* bytes, size_t length);

// Measures `ping` on the calling thread (a job worker) and releases the
// reference the job was given.
void PingImpl(Ping* ping);
// The job entry: userData is the Ping.
void PingImplJob(void* userData);
