#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/hash_functions.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Utilities/Word.h"

#include <cctype>
#include <climits>

namespace
{
// The largest instance ID a file can give out: positive, even, 32-bit.
const int64_t kLargestInstanceID = INT32_MAX - 1;

PersistentManager* s_PersistentManager = nullptr;

core::string ToLowerCase(const core::string& text)
{
    core::string lower = text;
    for (size_t i = 0; i < lower.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    return lower;
}

Object* HookReadObject(int32_t instanceID)
{
    return s_PersistentManager != nullptr ? s_PersistentManager->ReadObject(instanceID) : nullptr;
}

void HookMakeObjectUnpersistent(int32_t instanceID, int mode)
{
    if (s_PersistentManager != nullptr)
        s_PersistentManager->MakeObjectUnpersistent(instanceID, mode);
}

void HookLocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& identifier, int32_t& instanceID)
{
    instanceID = s_PersistentManager != nullptr
                     ? s_PersistentManager->LocalSerializedObjectIdentifierToInstanceIDInternal(identifier)
                     : 0;
}

void HookInstanceIDToLocalIdentifier(int32_t, LocalSerializedObjectIdentifier& identifier)
{
    // The player writes no serialized files, so there is no written file to
    // be local to.
    identifier = LocalSerializedObjectIdentifier();
}
} // namespace

uint32_t SerializedObjectIdentifierHash::operator()(const SerializedObjectIdentifier& id) const
{
    const uint64_t local = static_cast<uint64_t>(id.localIdentifierInFile);
    return core::HashInteger32(static_cast<uint32_t>(id.serializedFileIndex) * 0x9E3779B1u ^
                               static_cast<uint32_t>(local) ^ static_cast<uint32_t>(local >> 32) * 0x85EBCA6Bu);
}

// ---------------------------------------------------------------------------
// Remapper

Remapper::Remapper()
    : m_HighestInstanceID(0), m_BlockFirst(0), m_BlockLast(0), m_BlockFile(-1), m_BlockLargestLocalIdentifier(0)
{
}

int32_t Remapper::GetOrGenerateInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    // A corrupt reference can name an identifier outside the block; it takes
    // an ordinary ID rather than one past the block's end.
    if (identifier.serializedFileIndex == m_BlockFile && identifier.localIdentifierInFile >= 1 &&
        identifier.localIdentifierInFile <= m_BlockLargestLocalIdentifier)
        return static_cast<int32_t>(m_BlockFirst + 2 * identifier.localIdentifierInFile);

    auto found = m_IdentifierToInstanceID.find(identifier);
    if (found != m_IdentifierToInstanceID.end())
        return found->second;
    if (m_HighestInstanceID > kLargestInstanceID - 2)
        return 0;
    m_HighestInstanceID += 2;
    m_IdentifierToInstanceID.insert(identifier, m_HighestInstanceID);
    m_InstanceIDToIdentifier.insert(m_HighestInstanceID, identifier);
    return m_HighestInstanceID;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const
{
    if (m_BlockFile != -1 && instanceID > m_BlockFirst && instanceID <= m_BlockLast &&
        (instanceID - m_BlockFirst) % 2 == 0)
    {
        identifier.serializedFileIndex = m_BlockFile;
        identifier.localIdentifierInFile = (instanceID - m_BlockFirst) / 2;
        return true;
    }
    auto found = m_InstanceIDToIdentifier.find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
    {
        identifier = SerializedObjectIdentifier();
        return false;
    }
    identifier = found->second;
    return true;
}

bool Remapper::IsSetup(int32_t instanceID) const
{
    SerializedObjectIdentifier identifier;
    return InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
}

void Remapper::Remove(int32_t instanceID)
{
    auto found = m_InstanceIDToIdentifier.find(instanceID);
    if (found == m_InstanceIDToIdentifier.end())
        return;
    auto forward = m_IdentifierToInstanceID.find(found->second);
    if (forward != m_IdentifierToInstanceID.end())
        m_IdentifierToInstanceID.erase(forward);
    m_InstanceIDToIdentifier.erase(found);
}

bool Remapper::SetPreallocatedBlock(int32_t fileIndex, int64_t largestLocalIdentifier)
{
    ClearPreallocatedBlock();
    if (largestLocalIdentifier < 1)
        return true;
    const int64_t first = static_cast<int64_t>(m_HighestInstanceID) + 2;
    if (largestLocalIdentifier > (kLargestInstanceID - first) / 2)
        return false;
    const int64_t last = first + 2 * largestLocalIdentifier;
    m_BlockFirst = static_cast<int32_t>(first);
    m_BlockLast = static_cast<int32_t>(last);
    m_BlockFile = fileIndex;
    m_BlockLargestLocalIdentifier = largestLocalIdentifier;
    m_HighestInstanceID = m_BlockLast;
    return true;
}

void Remapper::ClearPreallocatedBlock()
{
    m_BlockFirst = 0;
    m_BlockLast = 0;
    m_BlockFile = -1;
    m_BlockLargestLocalIdentifier = 0;
}

// ---------------------------------------------------------------------------
// PersistentManager

bool PersistentManager::CaseInsensitiveLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

PersistentManager::PersistentManager()
    : m_Streams(kMemManager), m_StreamMaps(kMemManager), m_ActiveFileIndex(-1), m_PreallocateReferences(false)
{
}

PersistentManager::~PersistentManager()
{
    for (StreamNameSpace& stream : m_Streams)
    {
        if (stream.destroyedObjects != nullptr)
            VORLA_DELETE(stream.destroyedObjects, kMemManager);
    }
    for (StreamMaps* maps : m_StreamMaps)
        VORLA_DELETE(maps, kMemManager);
}

int32_t PersistentManager::AddStream()
{
    m_Streams.push_back(StreamNameSpace());
    m_StreamMaps.push_back(VORLA_NEW(StreamMaps, kMemManager)());
    return static_cast<int32_t>(m_Streams.size()) - 1;
}

int32_t PersistentManager::GetInstanceIDFromPathAndFileID(const core::string& path, int64_t localIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = InsertPathNameInternal(path, true);
    identifier.localIdentifierInFile = localIdentifier;
    return m_Remapper.GetOrGenerateInstanceID(identifier);
}

int32_t PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(int32_t fileIndex,
                                                                               const LocalSerializedObjectIdentifier& local)
{
    if (local.localIdentifierInFile == 0)
        return 0;
    Mutex::AutoLock lock(m_Mutex);
    int32_t globalFileIndex = fileIndex;
    if (local.localSerializedFileIndex != 0)
    {
        if (fileIndex < 0 || fileIndex >= static_cast<int32_t>(m_StreamMaps.size()))
            return 0;
        const vector_map<int32_t, int32_t>& localToGlobal = m_StreamMaps[fileIndex]->localToGlobal;
        auto found = localToGlobal.find(local.localSerializedFileIndex);
        if (found == localToGlobal.end())
            return 0;
        globalFileIndex = found->second;
    }
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = globalFileIndex;
    identifier.localIdentifierInFile = local.localIdentifierInFile;
    const int32_t instanceID = m_Remapper.GetOrGenerateInstanceID(identifier);
    if (m_PreallocateReferences && instanceID != 0)
        PreallocateObjectFromPersistentManager(instanceID, true);
    return instanceID;
}

int32_t PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& local)
{
    return LocalSerializedObjectIdentifierToInstanceIDInternal(m_ActiveFileIndex, local);
}

bool PersistentManager::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
}

void PersistentManager::PostLoadStreamNameSpace(int32_t fileIndex, int64_t highestLocalIdentifier,
                                                const dynamic_array<core::string>& externalPaths)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Streams[fileIndex].highestID = highestLocalIdentifier;
    for (size_t i = 0; i < externalPaths.size(); ++i)
    {
        const int32_t global = InsertPathNameInternal(externalPaths[i], true);
        const int32_t local = static_cast<int32_t>(i) + 1;
        StreamMaps& maps = *m_StreamMaps[fileIndex];
        maps.localToGlobal.find_or_insert(local) = global;
        maps.globalToLocal.find_or_insert(global) = local;
    }
    StreamMaps& maps = *m_StreamMaps[fileIndex];
    maps.localToGlobal.find_or_insert(0) = fileIndex;
    maps.globalToLocal.find_or_insert(fileIndex) = 0;
}

core::string PersistentManager::GetLoadErrorMessageFromPath(const core::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t index = InsertPathNameInternal(path, false);
    const int32_t result = index >= 0 ? m_Streams[index].loadResult : kStreamFailed;
    if (result == kStreamVersionTooNew)
        return Format("Failed to load '%s' because its serialized file version is higher than what this version of "
                      "Vorla supports.",
                      path.c_str());
    if (result == kStreamFailed)
        return Format("Unknown error occurred while loading '%s'.", path.c_str());
    return core::string();
}

void PersistentManager::SetPathRemap(const core::string& from, const core::string& to)
{
    Mutex::AutoLock lock(m_Mutex);
    if (to.empty())
    {
        auto found = m_PathRemaps.find(from);
        if (found != m_PathRemaps.end())
            m_PathRemaps.erase(found);
        return;
    }
    m_PathRemaps.find_or_insert(from) = to;
}

core::string PersistentManager::RemapToAbsolutePath(const core::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    auto found = m_PathRemaps.find(path);
    if (found != m_PathRemaps.end())
        return found->second;
    return PathToAbsolutePath(path);
}

void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int mode)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier) && mode == 1)
    {
        StreamNameSpace& stream = m_Streams[identifier.serializedFileIndex];
        if (stream.destroyedObjects == nullptr)
            stream.destroyedObjects = VORLA_NEW(dynamic_array<int64_t>, kMemManager)(kMemManager);
        stream.destroyedObjects->push_back(identifier.localIdentifierInFile);
    }
    m_Remapper.Remove(instanceID);
    if (object != nullptr)
        object->SetIsPersistent(false);
}

bool PersistentManager::IsLocalIdentifierDestroyed(int32_t fileIndex, int64_t localIdentifier) const
{
    const dynamic_array<int64_t>* destroyed = m_Streams[fileIndex].destroyedObjects;
    if (destroyed == nullptr)
        return false;
    for (int64_t id : *destroyed)
    {
        if (id == localIdentifier)
            return true;
    }
    return false;
}

Object* PersistentManager::ReadObject(int32_t instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_ActiveFileIndex != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                    "(Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    (void)instanceID;
    return nullptr;
}

bool PersistentManager::PreallocateBlock(int32_t fileIndex, int64_t largestLocalIdentifier)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.SetPreallocatedBlock(fileIndex, largestLocalIdentifier);
}

void PersistentManager::DissolveBlock()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Remapper.ClearPreallocatedBlock();
}

// ---------------------------------------------------------------------------
// PathNamePersistentManager

PathNamePersistentManager::PathNamePersistentManager() : m_PathNames(kMemManager)
{
}

PathNamePersistentManager::~PathNamePersistentManager()
{
}

int32_t PathNamePersistentManager::InsertPathNameInternal(const core::string& path, bool create)
{
    const core::string lower = ToLowerCase(path);
    auto found = m_LowerCasePathToIndex.find(lower);
    if (found != m_LowerCasePathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    const int32_t index = AddStream();
    m_PathNames.push_back(path);
    m_LowerCasePathToIndex.insert(lower, index);
    return index;
}

core::string PathNamePersistentManager::PathIDToPathNameInternal(int32_t fileIndex) const
{
    if (fileIndex < 0 || fileIndex >= static_cast<int32_t>(m_PathNames.size()))
        return core::string();
    return m_PathNames[fileIndex];
}

// ---------------------------------------------------------------------------
// Global instance

void InitPathNamePersistentManager()
{
    s_PersistentManager = VORLA_NEW(PathNamePersistentManager, kMemManager)();
    InitializeStdConverters();
    PersistentManagerHooks hooks{};
    hooks.readObject = &HookReadObject;
    hooks.makeObjectUnpersistent = &HookMakeObjectUnpersistent;
    hooks.localIdentifierToInstanceID = &HookLocalIdentifierToInstanceID;
    hooks.instanceIDToLocalIdentifier = &HookInstanceIDToLocalIdentifier;
    SetPersistentManagerHooks(hooks);
}

void CleanupPersistentManager()
{
    SetPersistentManagerHooks(PersistentManagerHooks{});
    VORLA_DELETE(s_PersistentManager, kMemManager);
    s_PersistentManager = nullptr;
}

PersistentManager& GetPersistentManager()
{
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}
