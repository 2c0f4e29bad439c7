/*
 * Serves many small reads and writes from one 4096-byte buffer over an engine file, and goes
 * straight to the file for requests the buffer cannot take. Both directions share the position,
 * the buffer and its start and length: after a read the buffer mirrors the file, while during
 * writes it holds bytes the file does not have yet. A failed transfer returns 0 and clears the ok
 * flag, which no method here sets again.
 */
#include "Runtime/GI/Enlighten/VorlaGeoStream.h"

#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <algorithm>
#include <cstring>

namespace
{
// Larger requests go to the file in pieces of this size.
constexpr uint64_t kMaxPiece = 0x20000000u;
} // namespace

VorlaGeoStream::~VorlaGeoStream() = default;

// At position 5000, 8 bytes load the block at 4096 and are copied from offset 904; at 8190 they
// would end at 8198, past the block edge at 8192, and are read directly.
size_t VorlaGeoStream::Read(void* buffer, size_t elementSize, size_t count)
{
    const uint64_t n = uint64_t(elementSize) * count;
    if (n == 0)
        return 0;
    const auto inCache = [&] { return m_Position >= m_CacheStart && m_Position + n <= m_CacheStart + m_CacheLength; };
    if (!inCache())
    {
        const uint64_t blockStart = m_Position & ~uint64_t(kCacheSize - 1);
        if (m_Position + n <= blockStart + kCacheSize)
        {
            uint64_t read = 0;
            if (!m_File->Read(blockStart, kCacheSize, m_Cache, &read))
            {
                m_CacheLength = 0;
                m_Ok = false;
                return 0;
            }
            m_CacheStart = blockStart;
            m_CacheLength = read;
            if (read < kCacheSize)
                m_Eof = true;
        }
    }
    // Tested again because a block cut short by the end of the file may not cover the request.
    if (inCache())
    {
        std::memcpy(buffer, m_Cache + (m_Position - m_CacheStart), size_t(n));
        m_Position += n;
        return count;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (uint64_t done = 0; done < n;)
    {
        const uint64_t piece = std::min(n - done, kMaxPiece);
        uint64_t read = 0;
        // A short piece just continues the loop; zero bytes must end it, or it would spin forever.
        if (!m_File->Read(m_Position, piece, out + done, &read) || read == 0)
        {
            m_Ok = false;
            m_Eof = true;
            return 0;
        }
        done += read;
        m_Position += read;
    }
    return count;
}

bool VorlaGeoStream::SetPosition(uint64_t position)
{
    m_Position = position;
    return true;
}

size_t VorlaGeoStream::Write(const void* buffer, size_t elementSize, size_t count)
{
    const uint64_t n = uint64_t(elementSize) * count;
    if (n == 0)
        return 0;
    // A start beyond the buffered bytes would leave a gap of stale bytes for the flush to write
    // out.
    const bool fitsCache = m_Position >= m_CacheStart && m_Position + n <= m_CacheStart + kCacheSize &&
                           m_Position <= m_CacheStart + m_CacheLength;
    if (!fitsCache)
    {
        if (!FlushWriteCache())
        {
            m_Ok = false;
            return 0;
        }
        m_CacheStart = m_Position;
    }
    if (n <= kCacheSize)
    {
        std::memcpy(m_Cache + (m_Position - m_CacheStart), buffer, size_t(n));
        // Overwriting inside the buffer must not shrink it: with 10 bytes held, 4 written at
        // offset 2 keep the length at 10, while 20 at offset 5 raise it to 25.
        m_CacheLength = std::max(m_CacheLength, m_Position + n - m_CacheStart);
        m_Position += n;
        return count;
    }
    // A write this large never fits the buffer, so the flush above has already put the earlier
    // bytes in the file.
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    for (uint64_t done = 0; done < n;)
    {
        const uint64_t piece = std::min(n - done, kMaxPiece);
        uint64_t written = 0;
        if (!m_File->Write(m_Position, piece, in + done, &written) || written == 0)
        {
            m_Ok = false;
            return 0;
        }
        done += written;
        m_Position += written;
    }
    // The cache restarts after the direct write.
    m_CacheStart = m_Position;
    return count;
}

// Needed after the last Write, since the destructor does not flush. On failure the length stays,
// so the bytes remain buffered.
bool VorlaGeoStream::FlushWriteCache()
{
    if (m_CacheLength == 0)
        return true;
    uint64_t written = 0;
    if (!m_File->Write(m_CacheStart, m_CacheLength, m_Cache, &written) || written != m_CacheLength)
        return false;
    m_CacheLength = 0;
    return true;
}

uint64_t VorlaGeoStream::GetBytesLeft() const
{
    const uint64_t size = m_File->Size();
    return size > m_Position ? size - m_Position : 0;
}
