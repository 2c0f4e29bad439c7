#include "Modules/Video/Public/VideoDataFileProvider.h"

#include "Runtime/File/File.h"
#include "Runtime/File/FileUtilities.h"

#include <algorithm>
#include <limits>

VideoDataFileProvider::VideoDataFileProvider() = default;

VideoDataFileProvider::~VideoDataFileProvider()
{
    CloseFile();
}

void VideoDataFileProvider::CloseFile()
{
    if (m_File != nullptr)
        VORLA_DELETE(m_File, kMemVideo);
}

bool VideoDataFileProvider::Init(const core::string& path, uint64_t offset, uint64_t size)
{
    CloseFile();
    m_Size = 0;
    m_StartOffset = 0;
    m_File = VORLA_NEW(File, kMemVideo)();
    const core::string absolute = PathToAbsolutePath(path);
    if (!m_File->Open(absolute, kFilePermissionRead))
    {
        CloseFile();
        return false;
    }
    if (size == 0)
    {
        // An offset past the end leaves an empty region rather than a huge one.
        const uint64_t length = static_cast<uint64_t>(std::max<int64_t>(m_File->GetFileLength(), 0));
        size = length > offset ? length - offset : 0;
    }
    // The region's end must be a 64-bit offset: a larger size would make
    // positions in the region wrap round to the start of the file.
    m_Size = std::min(size, std::numeric_limits<uint64_t>::max() - offset);
    m_StartOffset = offset;
    m_Path.assign(absolute.c_str(), absolute.size());
    Seek(0);
    return true;
}

size_t VideoDataFileProvider::Read(size_t size, void* buffer)
{
    // At the position the provider reports, also when the last seek failed.
    return VideoDataFileProvider::Read(GetPosition(), size, buffer);
}

size_t VideoDataFileProvider::Read(uint64_t offset, size_t size, void* buffer)
{
    // An offset at or past the region's end reads nothing: subtracting it
    // from the size would wrap round and read beyond the region.
    if (m_File == nullptr || offset >= m_Size)
        return 0;
    const uint64_t count = std::min<uint64_t>(size, m_Size - offset);
    return m_File->Read(m_StartOffset + offset, buffer, static_cast<size_t>(count));
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr)
        return false;
    // A read of nothing positions the file.
    char none = 0;
    position = std::min(position, std::numeric_limits<uint64_t>::max() - m_StartOffset);
    m_File->Read(m_StartOffset + position, &none, 0);
    return true;
}

uint64_t VideoDataFileProvider::GetSize() const
{
    return m_Size;
}

uint64_t VideoDataFileProvider::GetPosition() const
{
    // Before the region's start (never reached through Seek) counts as 0.
    if (m_File == nullptr || m_File->GetPosition() < m_StartOffset)
        return 0;
    return m_File->GetPosition() - m_StartOffset;
}
