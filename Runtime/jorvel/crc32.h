#pragma once
// The standard CRC-32 (initial value all ones, reflected polynomial, final
// complement) of names and slash-joined paths: parameter ids, binding path
// hashes and skeleton node ids are such hashes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace jorvel
{
// The reflected lookup table of a CRC-32 polynomial given in its normal form.
// init_table fills it once; any thread may call it, and the first callers
// wait for one another.
template<uint32_t Polynomial>
struct crc32_table_t
{
    static uint32_t table[256];
    static std::atomic<bool> initialized;

    static void init_table()
    {
        if (initialized.load(std::memory_order_acquire))
            return;
        static std::mutex s_Mutex;
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (initialized.load(std::memory_order_relaxed))
            return;
        const uint32_t reflected = Reflect(Polynomial, 32);
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? (c >> 1) ^ reflected : c >> 1;
            table[i] = c;
        }
        initialized.store(true, std::memory_order_release);
    }

    static uint32_t Reflect(uint32_t value, int bits)
    {
        uint32_t r = 0;
        for (int i = 0; i < bits; ++i)
            if (value & (1u << i))
                r |= 1u << (bits - 1 - i);
        return r;
    }
};

template<uint32_t Polynomial>
uint32_t crc32_table_t<Polynomial>::table[256];
template<uint32_t Polynomial>
std::atomic<bool> crc32_table_t<Polynomial>::initialized{false};

typedef crc32_table_t<0x04C11DB7u> crc32_table;

uint32_t crc32(const void* bytes, size_t count);
// The CRC-32 of a zero-terminated name; null hashes as the empty string.
uint32_t crc32(const char* text);

} // namespace jorvel
