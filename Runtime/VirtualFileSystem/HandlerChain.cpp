/*
 * Combines several handlers into one by walking the list from the newest to the oldest. Most
 * operations stop at the first handler that answers true, so a later handler shadows an earlier
 * one for the same path. Queries whose false or zero is a real answer first look for the handler
 * that has the entry and then ask that one alone. Listing is different again: it visits the whole
 * list and merges the results.
 */
#include "Runtime/VirtualFileSystem/HandlerChain.h"

#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <cstring>

// Asks each handler, last pushed first, until one answers true.
#define CHAIN_FIRST_TRUE(call)                                                              \
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)                      \
        if ((*it)->call)                                                                    \
            return true;                                                                    \
    return false

// Handlers are tried on the same entry, so a failed attempt can leave its error there before the
// next one runs. The handler that succeeds is expected to put itself into the entry, as the local
// one does.
bool HandlerChain::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    CHAIN_FIRST_TRUE(Open(entry, permission, behavior));
}

bool HandlerChain::CanHandle(const char* path)
{
    CHAIN_FIRST_TRUE(CanHandle(path));
}

bool HandlerChain::IsAbsoluteFilePath(const char* path)
{
    CHAIN_FIRST_TRUE(IsAbsoluteFilePath(path));
}

bool HandlerChain::Parent(const FileEntryData& entry, core::string& out)
{
    CHAIN_FIRST_TRUE(Parent(entry, out));
}

bool HandlerChain::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values)
{
    CHAIN_FIRST_TRUE(SetFlags(entry, mask, values));
}

bool HandlerChain::CreateAsFile(FileEntryData& entry)
{
    CHAIN_FIRST_TRUE(CreateAsFile(entry));
}

bool HandlerChain::CreateAsDir(FileEntryData& entry)
{
    CHAIN_FIRST_TRUE(CreateAsDir(entry));
}

// Stops at the first success: if two handlers have the path, one call removes it from one of them
// only, and the older one can become visible again.
bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    CHAIN_FIRST_TRUE(Delete(entry, recursive));
}

bool HandlerChain::Exists(const FileEntryData& entry)
{
    CHAIN_FIRST_TRUE(Exists(entry));
}

bool HandlerChain::Target(const FileEntryData& entry, FileSystemEntry& out)
{
    CHAIN_FIRST_TRUE(Target(entry, out));
}

// One handler that reports a lock is enough; false means that the whole list answered false.
bool HandlerChain::IsLocked(FileEntryData& entry)
{
    CHAIN_FIRST_TRUE(IsLocked(entry));
}

bool HandlerChain::Lock(FileEntryData& entry, FileLockMode mode)
{
    CHAIN_FIRST_TRUE(Lock(entry, mode));
}

// Both entries go to the same handler, so a copy succeeds only where a single handler can read the
// source and write the destination.
bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to)
{
    CHAIN_FIRST_TRUE(Copy(from, to));
}

bool HandlerChain::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    CHAIN_FIRST_TRUE(AtomicMove(from, to));
}

bool HandlerChain::HasFastHash(const FileEntryData& entry, Hash128& hash)
{
    CHAIN_FIRST_TRUE(HasFastHash(entry, hash));
}

bool HandlerChain::MakeLocal(FileEntryData& entry, bool flag)
{
    CHAIN_FIRST_TRUE(MakeLocal(entry, flag));
}

#undef CHAIN_FIRST_TRUE

const char* HandlerChain::Filename(const FileEntryData& entry)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
        if (const char* name = (*it)->Filename(entry))
            return name;
    return nullptr;
}

VorlaGUID HandlerChain::GetAssetGUID(const FileEntryData& entry)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        VorlaGUID guid = (*it)->GetAssetGUID(entry);
        // An invalid GUID means that this handler has no answer, so the search goes on.
        if (guid.IsValid())
            return guid;
    }
    return VorlaGUID();
}

core::string HandlerChain::ToAbsolute(const char* path)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
    {
        core::string absolute = (*it)->ToAbsolute(path);
        // A handler declines by returning the path unchanged. A path that is already absolute
        // therefore usually passes through the whole list and comes back as it was.
        if (absolute != path)
            return absolute;
    }
    return core::string(path);
}

// Null when no handler has the entry; the callers turn that into false, zero or a default date.
FileSystemHandler* HandlerChain::FindExisting(const FileEntryData& entry)
{
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
        if ((*it)->Exists(entry))
            return *it;
    return nullptr;
}

// Asking for the first true would be wrong here: a file in a newer handler could be reported as a
// folder because an older handler has a folder at that path.
bool HandlerChain::IsDir(const FileEntryData& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler && handler->IsDir(entry);
}

bool HandlerChain::IsHidden(const FileEntryData& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler && handler->IsHidden(entry);
}

bool HandlerChain::IsSymLink(const FileEntryData& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler && handler->IsSymLink(entry);
}

DateTime HandlerChain::LastModified(const FileEntryData& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler ? handler->LastModified(entry) : DateTime();
}

uint64_t HandlerChain::Size(const FileEntryData& entry)
{
    FileSystemHandler* handler = FindExisting(entry);
    return handler ? handler->Size(entry) : 0;
}

bool HandlerChain::Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void* cookie,
                             FileEnumerationFlag flags)
{
    bool any = false;
    // The call stands on the right of |=, so it runs even when any is already true. Results are
    // appended by each handler, and a path that two of them have can appear twice.
    for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
        any |= (*it)->Enumerate(path, results, recursive, cookie, flags);
    return any;
}
