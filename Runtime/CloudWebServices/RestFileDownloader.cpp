#include "Runtime/CloudWebServices/RestFileDownloader.h"

#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Excluded from device backups.
constexpr uint32_t kCloudFileFlags = 10;
} // namespace

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (!m_FileReady)
        return;
    if (m_FileOpened)
        m_FileAccessor.Close();
    m_FileOpened = false;
}

bool RestFileDownloader::Initialize(const core::string& path)
{
    if (m_FileOpened)
    {
        m_FileAccessor.Close();
        m_FileOpened = false;
    }
    m_FileReady = false;
    m_OpenFailed = false;
    m_BytesWritten = 0;
    m_FilePath = path;
    const core::string folder = DeleteLastPathNameComponent(path);
    if (!folder.empty() && !CreateDirectoryRecursive(folder))
        return false;
    m_FileEntry.Set(path.c_str());
    if (!m_FileEntry.Exists() && !m_FileEntry.CreateAsFile())
        return false;
    m_FileReady = true;
    return true;
}

size_t RestFileDownloader::OnReceiveData(const void* data, size_t length)
{
    if (m_OpenFailed || !m_FileReady)
        return 0;
    if (!m_FileOpened)
    {
        m_FileEntry.SetFlags(kCloudFileFlags, kCloudFileFlags);
        m_FileOpened = m_FileAccessor.Open(m_FileEntry, kFilePermissionWrite);
        if (!m_FileOpened)
        {
            m_OpenFailed = true;
            return 0;
        }
    }
    uint64_t written = 0;
    m_FileAccessor.Write(length, data, &written);
    m_BytesWritten += written;
    return size_t(written);
}

void RestFileDownloader::OnCompleteContent()
{
    CloseFile();
    RestDownloader::OnCompleteContent();
}

void RestFileDownloader::OnAbort()
{
    CloseFile();
    RestDownloader::OnAbort();
}
