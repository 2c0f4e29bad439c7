/*
 * Resolves a path against the engine's current directory, then passes it to whichever file system
 * is installed; no state is kept between calls. Creating functions test for existence first, so
 * that something already there decides the answer without being changed. Whole-file reads create a
 * private accessor, use it and free it before returning. The folder functions at the end build on
 * the directory ones above them.
 */
#include "Runtime/File/FileUtilities.h"

#include "Runtime/File/File.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SystemInfo.h"

#include <cstring>

namespace
{
    // Looked up anew for each call, so a file system installed later takes effect at once.
    FileSystemInterface& FS()
    {
        return GetFileSystemInterface();
    }

    core::string Absolute(const char* path)
    {
        return FS().ToAbsolute(path);
    }
}

core::string PathToAbsolutePath(const core::string& path)
{
    return Absolute(path.c_str());
}

bool IsAbsoluteFilePath(const core::string& path)
{
    return FS().IsAbsoluteFilePath(path.c_str());
}

bool IsPathCreated(const core::string& path)
{
    // An empty path would resolve to the current directory and so seem to exist.
    if (path.empty())
        return false;
    return FS().Exists(Absolute(path.c_str()).c_str());
}

bool IsDirectoryCreated(const core::string& path)
{
    // Unlike IsPathCreated, an empty path is let through and asks about the current directory;
    // CreateDirectoryRecursive relies on this when a path has no parent part.
    core::string absolute = Absolute(path.c_str());
    return FS().Exists(absolute.c_str()) && FS().IsDir(absolute.c_str());
}

bool IsFileCreated(const core::string& path)
{
    core::string absolute = Absolute(path.c_str());
    return FS().Exists(absolute.c_str()) && !FS().IsDir(absolute.c_str());
}

bool CreateDirectory(const core::string& path)
{
    core::string absolute = Absolute(path.c_str());
    // An existing directory counts as success; anything else of that name gives false, with
    // nothing printed.
    if (FS().Exists(absolute.c_str()))
        return FS().IsDir(absolute.c_str());
    if (FS().CreateAsDir(absolute.c_str()))
        return true;
    // Fetched straight after the failure, before another file system call on this thread can
    // replace the stored error.
    core::string error = FS().LastErrorMessage();
    core::string current = File::GetCurrentDirectory();
    printf_console("CreateDirectory '%s' failed: %s (current dir: %s)\n", absolute.c_str(), error.c_str(), current.c_str());
    return false;
}

// Works upwards until it meets a folder that exists, then creates downwards. With only "/a"
// present, "/a/b/c" first recurses for "/a/b", whose parent exists, then calls itself again for
// the full path, which now has a parent and is created directly. Folders made before a failure
// stay.
bool CreateDirectoryRecursive(const core::string& path)
{
    if (path.empty())
        return CreateDirectory(path);
    if (IsDirectoryCreated(path))
        return true;
    core::string parent = DeleteLastPathNameComponent(path);
    if (IsDirectoryCreated(parent))
    {
        if (IsFileCreated(path))
            return false;
        return CreateDirectory(path);
    }
    if (!parent.empty())
    {
        if (!CreateDirectoryRecursive(parent))
            return false;
        return CreateDirectoryRecursive(path);
    }
    return true;
}

bool CreateAsDirectoryIfNotExists(const char* path, bool recursive)
{
    core::string absolute = Absolute(path);
    if (FS().Exists(absolute.c_str()))
        return FS().IsDir(absolute.c_str());
    // The path goes on as passed, since the recursive function resolves each level itself.
    if (recursive)
        return CreateDirectoryRecursive(core::string(path));
    return FS().CreateAsDir(absolute.c_str());
}

bool CreateAsFileIfNotExists(const char* path)
{
    core::string absolute = Absolute(path);
    // Must come before CreateAsFile, which in the POSIX file system truncates: an existing file
    // keeps its contents.
    if (FS().Exists(absolute.c_str()))
        return !FS().IsDir(absolute.c_str());
    return FS().CreateAsFile(absolute.c_str());
}

bool DeleteFileOrDirectoryIfExists(const char* path, bool recursive)
{
    core::string absolute = Absolute(path);
    // False therefore means either that nothing was there or that the deletion failed.
    if (!FS().Exists(absolute.c_str()))
        return false;
    return FS().Delete(absolute.c_str(), recursive);
}

bool DeleteFileOrDirectory(const core::string& path)
{
    // Always recursive: a folder goes together with its contents.
    return FS().Delete(Absolute(path.c_str()).c_str(), true);
}

int64_t GetFileLength(const core::string& path)
{
    return FS().Size(Absolute(path.c_str()).c_str());
}

bool SetFileFlags(const core::string& path, uint32_t mask, uint32_t value)
{
    return FS().SetFlags(Absolute(path.c_str()).c_str(), mask, value);
}

bool IsFileOrDirectoryInUse(const core::string& path)
{
    return FS().IsLocked(path.c_str());
}

// True does not promise a full buffer: the byte count is dropped, and the POSIX accessor reports
// success when the file ends early.
bool ReadFromFile(const core::string& path, void* buffer, uint64_t position, size_t size)
{
    FileAccessorInterface* accessor = FS().CreateAccessor(kMemFile);
    bool ok = accessor->Open(path.c_str(), kFilePermissionRead);
    if (ok)
    {
        uint64_t bytesRead = 0;
        ok = accessor->Read(position, size, buffer, &bytesRead);
        accessor->Close();
    }
    VORLA_DELETE(accessor, kMemFile);
    return ok;
}

bool ReadStringFromFile(core::string* output, const core::string& path)
{
    core::string absolute = Absolute(path.c_str());
    int64_t size = FS().Size(absolute.c_str());
    FileAccessorInterface* accessor = FS().CreateAccessor(kMemFile);
    if (!accessor->Open(absolute.c_str(), kFilePermissionRead) || size == -1)
    {
        // Reached with the accessor open or not, as either test may have failed; closing one that
        // is not open is harmless.
        accessor->Close();
        VORLA_DELETE(accessor, kMemFile);
        return false;
    }
    // The -1 of an unknown size has been ruled out by here; cast to size_t it would ask for an
    // enormous string.
    output->resize(size_t(size));
    bool ok = true;
    if (size != 0)
    {
        uint64_t bytesRead = 0;
        // The count is checked besides the flag, because reaching the end early is no error to the
        // POSIX accessor. If the size was 100 and the file has since shrunk to 60 bytes, the read
        // succeeds with 60 and the output is cleared.
        ok = accessor->Read(0, uint64_t(size), output->data(), &bytesRead) && bytesRead == uint64_t(size);
    }
    accessor->Close();
    VORLA_DELETE(accessor, kMemFile);
    if (!ok)
    {
        output->clear();
        return false;
    }
    return true;
}

bool GetFolderContentsAtPath(const core::string& path, FileEnumerationFlag flags, FolderContentsSet& paths,
                             FolderContentsPathMode mode, const core::string& base)
{
    dynamic_array<core::string> listed(kMemDynamicArray);
    // The result is ignored, so a folder that cannot be listed adds nothing. The folder is passed
    // as an absolute path, which makes the listed entries absolute too.
    FS().Enumerate(Absolute(path.c_str()).c_str(), listed, false, flags);
    core::string current = File::GetCurrentDirectory();
    // Entries are added to what the set already holds, and names that come out equal are kept
    // once.
    for (const core::string& entry : listed)
    {
        switch (mode)
        {
            case kFolderContentsRelativeToCurrentDirectory:
                paths.insert(core::string(SkipPathPrefix(entry.c_str(), current.c_str(), current.size(), true)));
                break;
            case kFolderContentsRelativeToBase:
                paths.insert(core::string(SkipPathPrefix(entry.c_str(), base.c_str(), base.size(), true)));
                break;
            case kFolderContentsAbsolute:
                paths.insert(entry);
                break;
        }
    }
    return true;
}

bool GetFolderContentsAtPath(const core::string& path, FolderContentsSet& paths, FolderContentsPathMode mode, const core::string& base)
{
    return GetFolderContentsAtPath(path, 0, paths, mode, base);
}

core::string GetDefaultApplicationIdentifierForCache()
{
    return core::string("Shared");
}

namespace
{
    // On this platform the application-specific appendix is empty.
    core::string ApplicationSpecificFolder(const core::string& platformFolder)
    {
        // Tested first because an empty path would resolve to the current directory, which would
        // then be returned as an existing folder.
        if (platformFolder.empty())
            return core::string();
        core::string candidate = AppendPathName(platformFolder, core::string());
        if (IsDirectoryCreated(candidate))
            return candidate;
        if (CreateDirectoryRecursive(candidate))
            return candidate;
        return core::string();
    }
}

core::string GetPersistentDataPathApplicationSpecific()
{
    return ApplicationSpecificFolder(systeminfo::GetPersistentDataPath());
}

core::string GetTemporaryCachePathApplicationSpecific()
{
    return ApplicationSpecificFolder(systeminfo::GetTemporaryCachePath());
}
