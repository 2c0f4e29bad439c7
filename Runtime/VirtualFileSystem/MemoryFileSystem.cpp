/*
 * Keeps a whole file system in memory as one flat, sorted map from normalized path to node instead
 * of a tree. A node with data is a file, one without is a folder, and a folder's contents are
 * found by walking the neighbouring keys that share its prefix. Open gives the entry a MemoryFile
 * with its own reference to the node's data, so reads and writes go to that object without the
 * map's mutex. Operations that look up or change nodes hold m_Mutex, which AtomicMove takes a
 * second time through IsDir, so it must be recursive.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <cstring>
#include <vector>

namespace
{
void ToLowerAscii(core::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
}

// Whether path lies at or below prefix: ASCII case-insensitive, ending at a component.
bool StartsWithPath(const core::string& path, const core::string& prefix)
{
    if (path.size() < prefix.size() || StrNICmp(path.c_str(), prefix.c_str(), prefix.size()) != 0)
        return false;
    // The match has to end at a component: "data/a" lies below "data", "database" does not. An
    // empty prefix covers every path.
    return path.size() == prefix.size() || prefix.empty() || path[prefix.size()] == '/' ||
           prefix[prefix.size() - 1] == '/';
}

MemoryFile* OpenFile(const FileEntryData& entry)
{
    // Null once Close has run, which the forwarding calls below turn into false or 0.
    return static_cast<MemoryFile*>(entry.m_HandlerData);
}
}

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root, kMemFile)
{
    // Enumerate rebuilds absolute paths as root, slash, relative path, so the root is kept without
    // its own trailing slash.
    if (!m_Root.empty() && m_Root[m_Root.size() - 1] == '/')
        m_Root.pop_back();
    // The root folder is the node with the empty key. Delete and AtomicMove refuse that key, so
    // the node lasts as long as the file system.
    m_Nodes.emplace(core::string(kMemFile), VORLA_NEW(Node, kMemFile)());
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& item : m_Nodes)
        FreeNode(item.second);
    m_Nodes.clear();
}

void MemoryFileSystem::FreeNode(Node* node)
{
    // Drops only the node's reference; a file still open on the data keeps it alive through its
    // own.
    if (node->data)
        node->data->Release();
    VORLA_DELETE(node, kMemFile);
}

// Builds the map key: the text after the root, less one trailing slash, in ASCII lower case, so
// "Data/A.txt" and "data/a.txt" name the same node. AtomicMove passes finished keys back in, so a
// key must map to itself.
core::string MemoryFileSystem::KeyOf(const char* path) const
{
    const char* rest = SkipPathPrefix(path, m_Root.c_str(), m_Root.size(), false);
    core::string key(rest, kMemFile);
    if (!key.empty() && key[key.size() - 1] == '/')
        key.pop_back();
    ToLowerAscii(key);
    return key;
}

// The caller's spelling is stored only where it differs from the key, so an empty spelledPath
// means the key already has the right letters.
const core::string& MemoryFileSystem::NodePath(const NodeMap::value_type& item)
{
    return item.second->spelledPath.empty() ? item.first : item.second->spelledPath;
}

// The caller must hold m_Mutex, and the pointer is good only until the node is erased, so it
// should not be kept after unlocking.
MemoryFileSystem::Node* MemoryFileSystem::FindNode(const char* path)
{
    auto it = m_Nodes.find(KeyOf(path));
    return it == m_Nodes.end() ? nullptr : it->second;
}

// Returns an existing node whatever its kind; isFolder only shapes a new one, so a caller that
// cares must test node->data. Parent folders are not created. The caller holds m_Mutex.
MemoryFileSystem::Node* MemoryFileSystem::FindNodeOrCreate(const char* path, bool isFolder)
{
    core::string key = KeyOf(path);
    auto it = m_Nodes.find(key);
    if (it != m_Nodes.end())
        return it->second;
    Node* node = VORLA_NEW(Node, kMemFile)();
    if (!isFolder)
        node->data = VORLA_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, kMemoryFileBlockSize);
    core::string spelled(SkipPathPrefix(path, m_Root.c_str(), m_Root.size(), false), kMemFile);
    if (!spelled.empty() && spelled[spelled.size() - 1] == '/')
        spelled.pop_back();
    if (spelled != key)
        node->spelledPath = spelled;
    m_Nodes.emplace(key, node);
    return node;
}

// ---- open files ----

bool MemoryFileSystem::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior)
{
    MemoryFile* file = nullptr;
    {
        Mutex::AutoLock lock(m_Mutex);
        if (permission == kFilePermissionRead)
        {
            Node* node = FindNode(entry.m_Path);
            // A writer keeps readers out, but readers do not keep out a later writer: the write
            // branch below refuses only a node already open for writing.
            if (node == nullptr || (node->data && node->state == kNodeOpenForWriting))
                return false;
            node->state = kNodeOpenForReading;
            file = VORLA_NEW(MemoryFile, kMemFile)(kMemFile, node->data, kFilePermissionRead);
        }
        else if (permission == kFilePermissionWrite || permission == kFilePermissionReadWrite ||
                 permission == kFilePermissionAppend)
        {
            Node* node = FindNodeOrCreate(entry.m_Path, false);
            // The lookup may have found a folder, which has no bytes to write, or a file that
            // already has its one writer.
            if (node->data == nullptr || node->state == kNodeOpenForWriting)
                return false;
            // A node marked shared points at bytes other nodes may hold too. It gets its own clone
            // before the first write or truncation, so those nodes keep the old bytes.
            if (node->shared)
            {
                MemoryFileData* copy = node->data->Clone();
                node->data->Release();
                node->data = copy;
                node->shared = 0;
            }
            node->state = kNodeOpenForWriting;
            file = VORLA_NEW(MemoryFile, kMemFile)(kMemFile, node->data, permission);
            // Write mode starts from empty content and append mode with the cursor at the end;
            // read-write mode keeps the content and starts at 0.
            if (permission == kFilePermissionWrite)
                file->SetLength(0);
            else if (permission == kFilePermissionAppend && !file->Seek(0, kFileOriginEnd))
                file->Close();
        }
        else
        {
            return false;
        }
    }
    // The entry is filled in only for an open file; the refusals above return without touching it.
    if (file->IsOpen())
    {
        entry.m_FileSystemHandler = this;
        entry.m_AccessorHandler = this;
        entry.m_HandlerData = file;
        return true;
    }
    VORLA_DELETE(file, kMemFile);
    entry.m_LastError = kFileSystemErrorOther;
    return false;
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t offset, uint64_t size, void* buffer, uint64_t* read)
{
    MemoryFile* file = OpenFile(entry);
    return file && file->Read(offset, size, buffer, read);
}

bool MemoryFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t* read)
{
    MemoryFile* file = OpenFile(entry);
    return file && file->Read(size, buffer, read);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t offset, uint64_t size, const void* buffer,
                             uint64_t* written)
{
    MemoryFile* file = OpenFile(entry);
    return file && file->Write(offset, size, buffer, written);
}

bool MemoryFileSystem::Write(FileEntryData& entry, uint64_t size, const void* buffer, uint64_t* written)
{
    MemoryFile* file = OpenFile(entry);
    return file && file->Write(size, buffer, written);
}

bool MemoryFileSystem::Seek(FileEntryData& entry, int64_t offset, FileOrigin origin)
{
    MemoryFile* file = OpenFile(entry);
    return file && file->Seek(offset, origin);
}

uint64_t MemoryFileSystem::Position(const FileEntryData& entry)
{
    MemoryFile* file = OpenFile(entry);
    return file ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntryData& entry, uint64_t length)
{
    MemoryFile* file = OpenFile(entry);
    return file && file->SetLength(length);
}

bool MemoryFileSystem::Close(FileEntryData& entry)
{
    if (MemoryFile* file = OpenFile(entry))
    {
        // The file has to go first: its reference would otherwise still be counted below, and the
        // node would not become idle.
        VORLA_DELETE(file, kMemFile);
        entry.m_LastError = kFileSystemErrorNone;
        entry.m_HandlerData = nullptr;
        Mutex::AutoLock lock(m_Mutex);
        Node* node = FindNode(entry.m_Path);
        // References beyond those held by nodes belong to open files. With two nodes and one
        // remaining reader the count is 3 against 2, so the state stays as it is.
        if (node && (node->data == nullptr || node->data->GetRefCount() == NodesSharing(node->data)))
            node->state = kNodeIdle;
    }
    return true;
}

int32_t MemoryFileSystem::NodesSharing(const MemoryFileData* data) const
{
    // References held by copies' nodes are not open files.
    int32_t count = 0;
    // Visits every node, so each close of an open file takes time in proportion to the size of the
    // map. The caller holds m_Mutex.
    for (const auto& item : m_Nodes)
        if (item.second->data == data)
            ++count;
    return count;
}

uint64_t MemoryFileSystem::Size(const FileEntryData& entry)
{
    // An open file answers from its own data object, so the result does not depend on the node
    // still being at this path.
    if (MemoryFile* file = OpenFile(entry))
        return file->Size();
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node && node->data ? node->data->Size() : 0;
}

// ---- paths ----

bool MemoryFileSystem::CanHandle(const char* path)
{
    // by prefix only: a disk path holding "mem:/" further in stays on disk
    return std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

core::string MemoryFileSystem::ToAbsolute(const char* path)
{
    return AppendPathName(m_Root, core::string(path, kMemTempAlloc));
}

bool MemoryFileSystem::IsAbsoluteFilePath(const char* path)
{
    return std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

bool MemoryFileSystem::Parent(const FileEntryData& entry, core::string& out)
{
    // The parent's path is handed out even when no such node exists and the result is false.
    out = DeleteLastPathNameComponent(core::string(entry.m_Path, kMemTempAlloc));
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(out.c_str()) != nullptr;
}

const char* MemoryFileSystem::Filename(const FileEntryData& entry)
{
    // The result points into the entry's own path and must not outlive it. A backslash counts only
    // when there is no slash, and a path ending in a slash gives an empty name.
    if (const char* slash = std::strrchr(entry.m_Path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(entry.m_Path, '\\'))
        return backslash + 1;
    return entry.m_Path;
}

// ---- queries ----

bool MemoryFileSystem::IsDir(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    // Having no data is what makes a node a folder; a path without a node gives false.
    return node && node->data == nullptr;
}

bool MemoryFileSystem::IsHidden(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node && (node->flags & 4) != 0;
}

DateTime MemoryFileSystem::LastModified(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node ? node->lastModified : DateTime();
}

bool MemoryFileSystem::IsLocked(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    return node && node->data && node->state == kNodeOpenForWriting;
}

bool MemoryFileSystem::Exists(const FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    return FindNode(entry.m_Path) != nullptr;
}

// ---- changes ----

bool MemoryFileSystem::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t values)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* node = FindNode(entry.m_Path);
    if (node == nullptr)
        return false;
    // Bits in the mask are cleared before the values are set: flags 5 with mask 6 and values 2
    // become 3.
    node->flags = (node->flags & ~mask) | values;
    return true;
}

bool MemoryFileSystem::CreateAsFile(FileEntryData& entry)
{
    Mutex::AutoLock lock(m_Mutex);
    // A folder blocks the name just as a file does. Test and creation happen under one lock, so no
    // other thread can take the name in between.
    if (FindNode(entry.m_Path))
        return false;
    FindNodeOrCreate(entry.m_Path, false);
    return true;
}

bool MemoryFileSystem::CreateAsDir(FileEntryData& entry)
{
    // Standardized once, so that the test and the creation work on the same text.
    core::string path = StandardizePathName(core::string(entry.m_Path, kMemTempAlloc));
    Mutex::AutoLock lock(m_Mutex);
    if (FindNode(path.c_str()))
        return false;
    FindNodeOrCreate(path.c_str(), true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntryData& entry, bool recursive)
{
    core::string key = KeyOf(entry.m_Path);
    if (key.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Nodes.find(key);
    if (it == m_Nodes.end())
        return false;
    if (it->second->data == nullptr)
    {
        // Children are "key/..."; a longer sibling name ("keyx") is skipped.
        auto child = std::next(it);
        // Keys that begin with the folder's key follow it directly in the sorted map, so the walk
        // can stop at the first one that does not.
        while (child != m_Nodes.end() && child->first.size() >= key.size() &&
               std::memcmp(child->first.c_str(), key.c_str(), key.size()) == 0)
        {
            if (child->first.size() == key.size() || child->first[key.size()] != '/')
            {
                ++child;
                continue;
            }
            // The first real child ends a non-recursive delete, before anything has been freed.
            if (!recursive)
                return false;
            FreeNode(child->second);
            // Continues from the position erase returns. The folder's own iterator is used after
            // the loop, so it has to stay valid through these erasures.
            child = m_Nodes.erase(child);
        }
    }
    FreeNode(it->second);
    m_Nodes.erase(it);
    return true;
}

// Locking is not supported here; callers get false for every mode.
bool MemoryFileSystem::Lock(FileEntryData&, FileLockMode)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntryData&)
{
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

bool MemoryFileSystem::Copy(FileEntryData& from, FileEntryData& to)
{
    Mutex::AutoLock lock(m_Mutex);
    Node* source = FindNode(from.m_Path);
    if (source == nullptr || source->data == nullptr || source->state == kNodeOpenForWriting)
        return false;
    // A new destination is made as a folder node because that allocates no data, which would be
    // replaced at once; the assignment below turns it into a file.
    Node* destination = FindNodeOrCreate(to.m_Path, true);
    if (destination == source)
        return true;
    // No bytes are copied, only a reference. The mark on the destination makes Open clone the data
    // when the destination is opened for writing.
    source->data->Retain();
    if (destination->data)
        destination->data->Release();
    destination->data = source->data;
    destination->shared = 1;
    return true;
}

bool MemoryFileSystem::AtomicMove(FileEntryData& from, FileEntryData& to)
{
    core::string sourceKey = KeyOf(from.m_Path);
    if (sourceKey.empty())
        return false;
    Mutex::AutoLock lock(m_Mutex);
    // An existing folder is not replaced, while an existing file can be, unless it is open for
    // writing.
    if (IsDir(to))
        return false;
    auto sourceIt = m_Nodes.find(sourceKey);
    if (sourceIt == m_Nodes.end())
        return false;
    Node* source = sourceIt->second;
    Node* existing = FindNode(to.m_Path);
    if (existing && (existing == source || (existing->data && existing->state == kNodeOpenForWriting)))
        return false;

    // Everything below the source is taken from the node map itself, whatever
    // the length of its path; the move is refused before anything moves when a
    // node is open for writing or its new path would not fit in an entry.
    core::string oldDirectory(sourceKey, kMemTempAlloc);
    core::string newDirectory(to.m_Path, kMemTempAlloc);
    std::vector<core::string> paths;
    std::vector<core::string> newPaths;
    paths.push_back(sourceKey);
    if (source->data == nullptr)
    {
        // Starting at "a/" instead of "a" jumps over siblings such as "a-b", since '-' sorts
        // before '/'. The keys below the folder then follow without a gap.
        core::string below(sourceKey, kMemTempAlloc);
        below += '/';
        for (auto it = m_Nodes.lower_bound(below);
             it != m_Nodes.end() && it->first.size() >= below.size() &&
             std::memcmp(it->first.data(), below.data(), below.size()) == 0;
             ++it)
            paths.push_back(core::string(NodePath(*it), kMemTempAlloc));
    }
    for (const core::string& path : paths)
    {
        Node* node = FindNode(path.c_str());
        if (node && node->data && node->state == kNodeOpenForWriting)
            return false;
        // Kept index for index with paths: when "a" moves to "b", "a/x" becomes "b/x". The length
        // test applies to the path as built from the caller's destination, including a root if it
        // has one.
        newPaths.push_back(ReplaceDirectoryInPath(path, oldDirectory, newDirectory));
        if (newPaths.back().size() > kMaxEntryPathLength)
            return false;
    }

    for (size_t i = 0; i < paths.size(); ++i)
    {
        // Found again by key on each pass, because earlier passes have added and erased nodes.
        auto oldIt = m_Nodes.find(KeyOf(paths[i].c_str()));
        if (oldIt == m_Nodes.end())
            continue;
        Node* moving = oldIt->second;
        const core::string& newPath = newPaths[i];
        Node* target = FindNode(newPath.c_str());
        if (target)
        {
            // A node already at the new path is reused; only its reference to the old content is
            // dropped.
            if (target->data)
                target->data->Release();
            target->shared = 0;
        }
        else
        {
            // Created as a folder so that no data is allocated just to be overwritten. The
            // insertion must leave oldIt valid, as it is erased at the end of the pass.
            target = FindNodeOrCreate(newPath.c_str(), true);
        }
        target->data = moving->data;
        target->lastModified = moving->lastModified;
        target->flags = moving->flags;
        target->shared = moving->shared;
        // The reference now belongs to the target. Without clearing the pointer, FreeNode would
        // release data the target still uses.
        moving->data = nullptr;
        FreeNode(moving);
        m_Nodes.erase(oldIt);
    }
    return true;
}

bool MemoryFileSystem::Enumerate(const char* path, FileEntryInfoArray& results, bool recursive, void*,
                                 FileEnumerationFlag flags)
{
    core::string key = KeyOf(path);
    bool absolute = IsAbsoluteFilePath(path);
    Mutex::AutoLock lock(m_Mutex);
    NodeMap::iterator it;
    if (key.empty())
    {
        // The root's own node has the empty key, which sorts first, and is not part of its
        // listing.
        it = m_Nodes.begin();
        if (it != m_Nodes.end() && it->first.empty())
            ++it;
    }
    else
    {
        it = m_Nodes.find(key);
        if (it == m_Nodes.end())
            return false;
        ++it;
        // Keys such as "a-b" sort between "a" and "a/x".
        while (it != m_Nodes.end() && !StartsWithPath(it->first, key) &&
               StrNICmp(it->first.c_str(), key.c_str(), key.size()) == 0)
            ++it;
    }
    for (; it != m_Nodes.end(); ++it)
    {
        // Once the walk is inside the folder its descendants are contiguous, so the first key
        // outside ends the listing.
        if (!key.empty() && !StartsWithPath(it->first, key))
            break;
        // Skips the folder's key and the slash: for "a", the rest of "a/x/y" starts at 2 and is
        // "x/y", whose slash shows that it lies deeper than a direct child.
        size_t childStart = key.empty() ? 0 : key.size() + 1;
        if (!recursive && it->first.size() > childStart && std::strchr(it->first.c_str() + childStart, '/'))
            continue;
        const core::string& relative = NodePath(*it);
        core::string reported(kMemTempAlloc);
        // Results follow the form of the request: an absolute path yields absolute paths, a
        // relative one yields paths relative to the file system's root, not to the folder listed.
        if (absolute)
        {
            reported = m_Root;
            reported += '/';
        }
        reported += relative;
        bool isFolder = it->second->data == nullptr;
        if (flags != 0)
        {
            if ((isFolder && (flags & kFileEnumerationSkipDirectories)) ||
                (!isFolder && (flags & kFileEnumerationSkipFiles)) ||
                IsEnumerationNameSkipped(reported.c_str(), isFolder, flags))
                continue;
        }
        // Appends to the array, so entries it already holds are kept.
        FileEntryInfo& info = results.emplace_back();
        info.SetPath(reported.c_str());
        info.isDirectory = isFolder;
        info.lastModified = it->second->lastModified;
        info.isSymLink = false;
        info.isHidden = false;
    }
    // An empty folder, or a path that names a file, also ends here with nothing added; only a
    // missing node gives false.
    return true;
}
