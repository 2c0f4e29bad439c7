#pragma once
// Test helper: bytes placed at the very end of readable memory, with an
// inaccessible page right after them, so any read past the end faults.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

class GuardedBuffer
{
public:
    GuardedBuffer(const void* bytes, size_t size)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_MapSize = ((size + page - 1) / page + 1) * page;
        m_Map = static_cast<unsigned char*>(mmap(nullptr, m_MapSize, PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_Map + m_MapSize - page, page, PROT_NONE);
        m_Data = m_Map + m_MapSize - page - size;
        if (size != 0)
            std::memcpy(m_Data, bytes, size);
        m_Size = size;
    }
    ~GuardedBuffer() { munmap(m_Map, m_MapSize); }
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    unsigned char* data() const { return m_Data; }
    size_t size() const { return m_Size; }

private:
    unsigned char* m_Map = nullptr;
    size_t m_MapSize = 0;
    unsigned char* m_Data = nullptr;
    size_t m_Size = 0;
};
