#include "Runtime/VirtualFileSystem/VirtualFileSystemInterface.h"

#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

namespace
{
class VirtualFileAccessor : public FileAccessorInterface
{
public:
    bool Open(const char* path, FilePermission permission) override
    {
        m_File.Close();
        return m_File.Open(path, permission);
    }
    bool Read(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        return m_File.Read(position, size, buffer, bytesRead);
    }
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        return m_File.Read(size, buffer, bytesRead);
    }
    bool Write(uint64_t size, const void* buffer, uint64_t* bytesWritten) override
    {
        return m_File.Write(size, buffer, bytesWritten);
    }
    bool Close() override { return m_File.Close(); }

private:
    FileAccessor m_File;
};
}

core::string VirtualFileSystemInterface::ToAbsolute(const char* path)
{
    return GetFileSystem().ToAbsolute(path);
}

bool VirtualFileSystemInterface::IsAbsoluteFilePath(const char* path)
{
    return GetFileSystem().IsAbsoluteFilePath(path);
}

core::string VirtualFileSystemInterface::GetCurrentDirectory()
{
    return GetFileSystem().CurrentDirectory();
}

core::string VirtualFileSystemInterface::SetCurrentDirectory(const char* path)
{
    return GetFileSystem().SetCurrentDirectory(path);
}

core::string VirtualFileSystemInterface::LastErrorMessage()
{
    return GetFileSystem().LastErrorMessage();
}

bool VirtualFileSystemInterface::Exists(const char* path)
{
    return FileSystemEntry(path).Exists();
}

bool VirtualFileSystemInterface::IsDir(const char* path)
{
    return FileSystemEntry(path).IsDir();
}

bool VirtualFileSystemInterface::CreateAsDir(const char* path)
{
    return FileSystemEntry(path).CreateAsDir();
}

bool VirtualFileSystemInterface::CreateAsFile(const char* path)
{
    return FileSystemEntry(path).CreateAsFile();
}

bool VirtualFileSystemInterface::Delete(const char* path, bool recursive)
{
    return GetFileSystem().Delete(path, recursive);
}

bool VirtualFileSystemInterface::SetFlags(const char* path, uint32_t mask, uint32_t value)
{
    return FileSystemEntry(path).SetFlags(mask, value);
}

int64_t VirtualFileSystemInterface::Size(const char* path)
{
    FileSystemEntry entry(path);
    if (!entry.Exists())
        return -1;
    return static_cast<int64_t>(entry.Size());
}

bool VirtualFileSystemInterface::IsLocked(const char* path)
{
    return FileSystemEntry(path).IsLocked();
}

bool VirtualFileSystemInterface::Enumerate(const char* path, dynamic_array<core::string>& paths, bool recursive,
                                           FileEnumerationFlag flags)
{
    FileEntryInfoArray results(kMemTempAlloc);
    if (!GetFileSystem().Enumerate(path, results, recursive, flags))
        return false;
    for (size_t i = 0; i < results.size(); ++i)
        paths.push_back(core::string(results[i].path));
    return true;
}

FileAccessorInterface* VirtualFileSystemInterface::CreateAccessor(MemLabelId label)
{
    return VORLA_NEW(VirtualFileAccessor, label)();
}
