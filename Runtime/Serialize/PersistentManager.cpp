/*
 * Gives objects stored in serialized files their instance IDs and reads them, on demand or on a
 * loading thread. The Remapper pairs a file index and local identifier with an instance ID, and a
 * file is opened when something in it is first asked for. Objects that are produced wait in an
 * activation queue until an integrate call registers and wakes them. The manager lock guards files
 * and IDs, the integration lock guards the queue, and a thread that needs both takes the manager
 * lock first. The functions at the end own the one global manager and install the hooks that lead
 * to it.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/hash_functions.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <algorithm>
#include "Runtime/Utilities/Word.h"

#include <cctype>
#include <climits>

namespace
{
// Null until SetProducedScriptedObjectFunction is called; while null, ProduceObjectInternal
// neither looks for a stored script reference nor resolves the script object.
ProducedScriptedObjectFunction s_ProducedScriptedObject = nullptr;
}

namespace
{
// The largest instance ID a file can give out: positive, even, 32-bit.
const int64_t kLargestInstanceID = INT32_MAX - 1;

// Null before InitPathNamePersistentManager and after CleanupPersistentManager. The hooks below
// test it and answer with null, false or 0 when there is no manager.
PersistentManager* s_PersistentManager = nullptr;

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which a plain char above 127 may be.
core::string ToLowerCase(const core::string& text)
{
    core::string lower = text;
    for (size_t i = 0; i < lower.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    return lower;
}

Object* HookPreallocateObject(int32_t instanceID)
{
    return s_PersistentManager != nullptr ? s_PersistentManager->PreallocateObjectThreaded(instanceID) : nullptr;
}

Object* HookGetPartiallyLoadedObject(int32_t instanceID)
{
    return s_PersistentManager != nullptr ? s_PersistentManager->GetPartiallyLoadedObject(instanceID) : nullptr;
}

bool HookIsInstanceIDLoadable(int32_t instanceID)
{
    return s_PersistentManager != nullptr && s_PersistentManager->IsObjectAvailable(instanceID);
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

// The one-argument overload resolves the reference against the file being read at the moment, so
// this gives a useful ID only during a read.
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
    // The multipliers keep file and identifier from cancelling out. With a plain XOR, file 1 with
    // identifier 2 and file 2 with identifier 1 would both give 3. The high half of the identifier
    // is mixed in so that 64-bit identifiers differing only there still spread.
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

// Returns the same ID for the same identifier until it is removed, or a block for its file is set
// or cleared. The block is tried first and needs no map entry, since its IDs follow from
// arithmetic. 0 means no object: the identifier names no file, or the ID range is used up.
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
    // Tested before the addition so that the counter cannot overflow. The last ID given out is
    // kLargestInstanceID itself, and after that each new identifier gets 0.
    if (m_HighestInstanceID > kLargestInstanceID - 2)
        return 0;
    m_HighestInstanceID += 2;
    m_IdentifierToInstanceID.insert(identifier, m_HighestInstanceID);
    m_InstanceIDToIdentifier.insert(m_HighestInstanceID, identifier);
    return m_HighestInstanceID;
}

// Reverses GetOrGenerateInstanceID. In a block whose m_BlockFirst is 102, ID 106 gives local
// identifier (106 - 102) / 2 = 2; 102 itself and odd IDs are not part of the block. On failure the
// output is reset, so callers never see a stale identifier.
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

// Both maps must lose the pair together. The forward entry goes first because its key is read from
// the reverse entry. IDs of the block are not in the maps, so removing one changes nothing. A
// removed identifier gets a new ID the next time it is asked for.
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

// Reserves a run of IDs so that a whole file can be numbered without map entries. Only one block
// exists at a time, and setting a new one drops the old one even if this call then fails. A
// largest identifier below 1 succeeds with no block.
bool Remapper::SetPreallocatedBlock(int32_t fileIndex, int64_t largestLocalIdentifier)
{
    ClearPreallocatedBlock();
    if (largestLocalIdentifier < 1)
        return true;
    const int64_t first = static_cast<int64_t>(m_HighestInstanceID) + 2;
    // Dividing the room that is left, rather than doubling the identifier, keeps a huge 64-bit
    // identifier from overflowing the test.
    if (largestLocalIdentifier > (kLargestInstanceID - first) / 2)
        return false;
    // With 100 as the highest ID and 3 as the largest identifier, first is 102 and last is 108:
    // identifiers 1, 2 and 3 get 104, 106 and 108, and the next ordinary ID is 110.
    const int64_t last = first + 2 * largestLocalIdentifier;
    m_BlockFirst = static_cast<int32_t>(first);
    m_BlockLast = static_cast<int32_t>(last);
    m_BlockFile = fileIndex;
    m_BlockLargestLocalIdentifier = largestLocalIdentifier;
    m_HighestInstanceID = m_BlockLast;
    return true;
}

// m_HighestInstanceID is not lowered, so IDs of a dissolved block are not given out again. They
// stop resolving to an identifier from here on.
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
    // Compares only the common length here. \"ABC\" and \"abc\" count as equal, and \"abc\" sorts
    // before \"ABCD\" because the shorter one wins once the common part matches.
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
    : m_Streams(kMemManager),
      m_StreamMaps(kMemManager),
      m_ActiveFileIndex(-1),
      m_PreallocateReferences(false),
      m_Abort(false)
{
}

// Streams are released rather than deleted, while the destroyed lists and the maps belong to the
// manager alone and are deleted with the label they were made with.
PersistentManager::~PersistentManager()
{
    for (StreamNameSpace& stream : m_Streams)
    {
        if (stream.stream != nullptr)
            stream.stream->Release();
        if (stream.destroyedObjects != nullptr)
            VORLA_DELETE(stream.destroyedObjects, kMemManager);
    }
    for (StreamMaps* maps : m_StreamMaps)
        VORLA_DELETE(maps, kMemManager);
}

// Complains about the wrong lock order but still takes the lock. A thread that holds the
// integration lock and waits for the manager lock can deadlock with one that took them the right
// way round. Asking again while already holding the manager lock is fine, and many methods here
// rely on that.
void PersistentManager::Lock()
{
    if (m_IntegrationMutex.CurrentThreadHolds() && !m_Mutex.CurrentThreadHolds())
        AssertString("PersistentManager: the manager lock was asked for under the integration lock; take it first");
    m_Mutex.Lock();
}

// The two tables grow together so that one file index serves both. Growth may move m_Streams, so a
// StreamNameSpace reference must not be kept across a call that can add a stream. StreamMaps are
// allocated singly and stay where they are.
int32_t PersistentManager::AddStream()
{
    m_Streams.push_back(StreamNameSpace());
    m_StreamMaps.push_back(VORLA_NEW(StreamMaps, kMemManager)());
    return static_cast<int32_t>(m_Streams.size()) - 1;
}

// Registers the path if it is new but does not open the file, so an ID can be had for a file or
// object that does not exist.
int32_t PersistentManager::GetInstanceIDFromPathAndFileID(const core::string& path, int64_t localIdentifier)
{
    ManagerLock lock(*this);
    SerializedObjectIdentifier identifier;
    identifier.serializedFileIndex = InsertPathNameInternal(path, true);
    identifier.localIdentifierInFile = localIdentifier;
    return m_Remapper.GetOrGenerateInstanceID(identifier);
}

// Turns a reference as written in a file into an instance ID. The file part is local to the
// referring file: 0 is that file itself, and higher numbers go through the map filled by
// PostLoadStreamNameSpace. An identifier of 0 is the null reference, and an unknown file number
// also gives 0.
int32_t PersistentManager::LocalSerializedObjectIdentifierToInstanceIDInternal(int32_t fileIndex,
                                                                               const LocalSerializedObjectIdentifier& local)
{
    if (local.localIdentifierInFile == 0)
        return 0;
    ManagerLock lock(*this);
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
    // With no active file, fileIndex is -1; a reference to the file itself then reaches the
    // remapper with -1 and comes back as 0.
    identifier.serializedFileIndex = globalFileIndex;
    identifier.localIdentifierInFile = local.localIdentifierInFile;
    const int32_t instanceID = m_Remapper.GetOrGenerateInstanceID(identifier);
    // While the flag is set, resolving a reference also asks for its target to be preallocated, so
    // the reading object can be given a pointer before the target's data is read.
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
    ManagerLock lock(*this);
    return m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
}

// Must run after a file is opened and before its references are resolved, since it builds the maps
// they go through. Registering external paths only adds table entries; those files are opened
// later, when needed.
void PersistentManager::PostLoadStreamNameSpace(int32_t fileIndex, int64_t highestLocalIdentifier,
                                                const dynamic_array<core::string>& externalPaths)
{
    ManagerLock lock(*this);
    m_Streams[fileIndex].highestID = highestLocalIdentifier;
    for (size_t i = 0; i < externalPaths.size(); ++i)
    {
        const int32_t global = InsertPathNameInternal(externalPaths[i], true);
        // External 0 becomes local index 1, external 1 becomes 2 and so on, because 0 stands for
        // the file itself.
        const int32_t local = static_cast<int32_t>(i) + 1;
        StreamMaps& maps = *m_StreamMaps[fileIndex];
        maps.localToGlobal.find_or_insert(local) = global;
        maps.globalToLocal.find_or_insert(global) = local;
    }
    StreamMaps& maps = *m_StreamMaps[fileIndex];
    // Written last, so a file that lists itself among its externals still maps back to 0.
    maps.localToGlobal.find_or_insert(0) = fileIndex;
    maps.globalToLocal.find_or_insert(fileIndex) = 0;
}

// Reports the result of an earlier open and never opens the file. A path that was never registered
// counts as failed; a result with no message here gives an empty string.
core::string PersistentManager::GetLoadErrorMessageFromPath(const core::string& path)
{
    ManagerLock lock(*this);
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
    ManagerLock lock(*this);
    // An empty target removes the remap, so a path cannot be remapped to nothing.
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
    ManagerLock lock(*this);
    // A remapped target is returned as it was given; only paths without a remap go through
    // PathToAbsolutePath.
    auto found = m_PathRemaps.find(path);
    if (found != m_PathRemaps.end())
        return found->second;
    return PathToAbsolutePath(path);
}

// Cuts the tie between an object and its file. An object in memory that is not persistent has
// nothing to cut and returns before the lock is taken. An ID with no object in memory is still
// forgotten.
void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, int mode)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    ManagerLock lock(*this);
    SerializedObjectIdentifier identifier;
    // Mode 1 also records the object as destroyed, so that
    // GetSerializedFileInternalIfObjectAvailable refuses it later even though its data is still in
    // the file. This must come before Remove, which loses the identifier.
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

// Returns the table entry, opening the file first if it is not open. Check the entry's stream for
// null: an unknown path, a missing file or a failed read leaves it unset, and the next call tries
// again.
StreamNameSpace& PersistentManager::GetStreamNameSpaceInternal(int32_t fileIndex)
{
    ManagerLock lock(*this);
    StreamNameSpace& stream = m_Streams[fileIndex];
    if (stream.stream != nullptr)
        return stream;
    const core::string path = PathIDToPathNameInternal(fileIndex);
    if (path.empty())
        return stream;
    const core::string absolute = RemapToAbsolutePath(path);
    if (!IsFileCreated(absolute))
        return stream;

    // Compares the path as it was registered, not the remapped one, so these two files keep their
    // option wherever they really lie.
    const core::string lower = ToLowerCase(path);
    const uint32_t options =
        lower == "library/vorla default resources" || lower == "library/vorla editor resources" ? static_cast<uint32_t>(kBuiltinResourcesFile) : 0u;
    // Side files next to the main file are optional. The index passed with each path is fixed, so
    // a missing .resG file does not shift .res from 1 to 0.
    ResourceImageGroup resourceImages;
    const core::string sideG = absolute + ".resG";
    const core::string side = absolute + ".res";
    if (IsFileCreated(sideG))
        resourceImages.AddResourceImage(0, sideG);
    if (IsFileCreated(side))
        resourceImages.AddResourceImage(1, side);

    SerializedFile* file = VORLA_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
    const int result = file->InitializeRead(absolute, resourceImages, 7168, false, options);
    // Stored before the test, so that GetLoadErrorMessageFromPath can explain a failure
    // afterwards.
    stream.loadResult = result;
    if (result != kStreamOpen)
    {
        file->Release();
        return stream;
    }
    stream.stream = file;
    // Paths are copied out first because registering them can grow the tables while the loop runs.
    dynamic_array<core::string> externals(kMemTempAlloc);
    for (const FileIdentifier& external : file->GetExternals())
        externals.push_back(external.pathName);
    PostLoadStreamNameSpace(fileIndex, file->GetHighestID(), externals);
    // Externals not seen before add streams, which may move the table.
    return m_Streams[fileIndex];
}

// The one gate for reading: the file index must be in range, the file must open and hold the
// identifier, and the object must not have been marked destroyed. The range test comes first
// because the lookup indexes the table unchecked. May open a file, so the manager lock should be
// held.
SerializedFile* PersistentManager::GetSerializedFileInternalIfObjectAvailable(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex < 0 || identifier.serializedFileIndex >= static_cast<int32_t>(m_Streams.size()))
        return nullptr;
    StreamNameSpace& stream = GetStreamNameSpaceInternal(identifier.serializedFileIndex);
    if (stream.stream == nullptr || !stream.stream->IsAvailable(identifier.localIdentifierInFile))
        return nullptr;
    if (IsLocalIdentifierDestroyed(identifier.serializedFileIndex, identifier.localIdentifierInFile))
        return nullptr;
    return stream.stream;
}

bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    ManagerLock lock(*this);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return false;
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier);
    if (file == nullptr)
        return false;
    // An abstract type cannot be produced, so such an object counts as unavailable even though its
    // data exists.
    const Vorla::Type* type = file->GetType(identifier.localIdentifierInFile);
    return type != nullptr && !type->IsAbstract();
}

const Vorla::Type* PersistentManager::GetSerializedTypeInternal(int32_t instanceID, SerializedObjectIdentifier& identifier)
{
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier);
    return file != nullptr ? file->GetTypeIfExists(identifier.localIdentifierInFile) : nullptr;
}

const Vorla::Type* PersistentManager::GetSerializedType(int32_t instanceID)
{
    ManagerLock lock(*this);
    SerializedObjectIdentifier identifier;
    return GetSerializedTypeInternal(instanceID, identifier);
}

// The outputs run parallel to the input. The arrays can start uninitialized because every slot is
// written: an ID that does not resolve gets a null type and a reset identifier.
void PersistentManager::GetSerializedTypesAndIdentifiers(const int32_t* instanceIDs, size_t count,
                                                         dynamic_array<const Vorla::Type*>& types,
                                                         dynamic_array<SerializedObjectIdentifier>& identifiers)
{
    types.resize_uninitialized(count);
    identifiers.resize_uninitialized(count);
    ManagerLock lock(*this);
    for (size_t i = 0; i < count; ++i)
        types[i] = GetSerializedTypeInternal(instanceIDs[i], identifiers[i]);
}

// Reads the stored data over an object that already exists, so pointers to it stay valid. It does
// not go through the activation queue; it is woken here directly.
bool PersistentManager::ReloadFromDisk(Object* object)
{
    ManagerLock lock(*this);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object->GetInstanceID());
        return false;
    }
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object->GetInstanceID());
        return false;
    }
    const TypeTree* oldType = nullptr;
    bool safeLoaded = false;
    // References in the data are resolved against the active file. The old value is put back
    // before the object wakes, because ReadObject refuses to run while a file is active.
    const int32_t previousActive = m_ActiveFileIndex;
    m_ActiveFileIndex = identifier.serializedFileIndex;
    file->ReadObject(identifier.localIdentifierInFile, kCreateObjectFromNonMainThread, true, &oldType, &safeLoaded, *object);
    m_ActiveFileIndex = previousActive;
    object->AwakeFromLoadThreaded();
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, kDidLoadFromDisk);
    // Reading may have preallocated objects that this one refers to; they are read and woken
    // before returning.
    LoadAndIntegrateAllPreallocatedObjects();
    return true;
}

// Opens the file if needed and leaves the output empty when that fails. Objects marked destroyed
// are left out although the file still holds them.
void PersistentManager::GetAllFileIDs(const core::string& path, dynamic_array<int64_t>& localIdentifiers)
{
    ManagerLock lock(*this);
    localIdentifiers.clear();
    const int32_t index = InsertPathNameInternal(path, true);
    StreamNameSpace& stream = GetStreamNameSpaceInternal(index);
    if (stream.stream == nullptr)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    stream.stream->GetAllFileIDs(all);
    for (int64_t id : all)
    {
        if (!IsLocalIdentifierDestroyed(index, id))
            localIdentifiers.push_back(id);
    }
}

// GetAllFileIDs registers the path and tries to open the file, so the lookup after it need not
// create anything. Types line up with identifiers by index, with null where the file knows none.
void PersistentManager::GetAllFileIDsAndTypesFromPath(const core::string& path, dynamic_array<int64_t>& localIdentifiers,
                                                      dynamic_array<const Vorla::Type*>& types)
{
    ManagerLock lock(*this);
    GetAllFileIDs(path, localIdentifiers);
    types.clear();
    const int32_t index = InsertPathNameInternal(path, false);
    SerializedFile* file = index >= 0 ? m_Streams[index].stream : nullptr;
    for (int64_t id : localIdentifiers)
        types.push_back(file != nullptr ? file->GetTypeIfExists(id) : nullptr);
}

// Only looks up a file that is already open; it returns null rather than opening one.
SerializedFile* PersistentManager::GetSerializedFileInternal(const core::string& path)
{
    ManagerLock lock(*this);
    const int32_t index = InsertPathNameInternal(path, false);
    return index >= 0 ? m_Streams[index].stream : nullptr;
}

// The set has a mutex of its own, so asking about a path does not wait for a load that holds the
// manager lock.
void PersistentManager::AddMemoryOrCachedSerializedFile(const core::string& path)
{
    Mutex::AutoLock lock(m_MemoryPathsMutex);
    m_MemoryOrCachedPaths.insert(path);
}

void PersistentManager::RemoveMemoryOrCachedSerializedFile(const core::string& path)
{
    Mutex::AutoLock lock(m_MemoryPathsMutex);
    m_MemoryOrCachedPaths.erase(path);
}

bool PersistentManager::HasMemoryOrCachedSerializedFile(const core::string& path)
{
    Mutex::AutoLock lock(m_MemoryPathsMutex);
    return m_MemoryOrCachedPaths.find(path) != m_MemoryOrCachedPaths.end();
}

// Makes the empty object without reading its fields. Both callers hold the manager and integration
// locks, and put the result in the activation queue before letting go, so no second object is made
// for the same ID.
Object* PersistentManager::ProduceObjectInternal(SerializedFile& file, const SerializedObjectIdentifier& identifier,
                                                 int32_t instanceID)
{
    const Vorla::Type* type = nullptr;
    LocalSerializedObjectIdentifier script;
    MemLabelId label = kMemBaseObject;
    file.GetProduceData(identifier.localIdentifierInFile, type, script, label);
    Object* object = type != nullptr
                         ? Object::Produce(TypeOf<Object>(), type, instanceID, label, kCreateObjectFromNonMainThread)
                         : nullptr;
    if (object == nullptr)
    {
        if (type != nullptr)
            ErrorString(Format("Could not produce class with ID %d.\nThis could be caused by a class being stripped from "
                               "the build even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                               type->GetPersistentTypeID())
                            .c_str());
        else
            ErrorString("Could not produce class with NULL type.");
        return nullptr;
    }
    // Files whose type records name no script keep the reference in the
    // object's data; the script object must exist before the read, for
    // references that objects read earlier hold to this one.
    if (script.localIdentifierInFile == 0 && s_ProducedScriptedObject != nullptr && object->IsAScriptedObject())
        file.ReadStoredScriptReference(identifier.localIdentifierInFile, *object, script);
    // Without a script, the callback may supply a scripting object, which is cached on the new
    // object when it is not null.
    if (script.localIdentifierInFile == 0)
    {
        if (m_ScriptObjectCallback != nullptr)
            if (ScriptingObjectPtr made = m_ScriptObjectCallback(m_ScriptObjectCallbackData, instanceID, type, object))
                object->SetCachedScriptingObject(made);
        return object;
    }
    if (m_ScriptObjectCallback != nullptr)
        m_ScriptObjectCallback(m_ScriptObjectCallbackData, instanceID, type, object);
    if (s_ProducedScriptedObject != nullptr)
    {
        // The script reference is local to the object's own file, so it is resolved against that
        // file rather than the active one, which may be a different file or none.
        const int32_t scriptID = LocalSerializedObjectIdentifierToInstanceIDInternal(identifier.serializedFileIndex, script);
        // The queue is searched first and then the registered objects. If the script is in
        // neither, null is passed on together with its ID.
        Object* scriptObject = FindInActivationQueue(scriptID, kQueuedAtAll);
        if (scriptObject == nullptr)
        {
            LockObjectCreation();
            scriptObject = Object::IDToPointer(scriptID);
            UnlockObjectCreation();
        }
        s_ProducedScriptedObject(*object, scriptID, scriptObject);
    }
    return object;
}

void SetProducedScriptedObjectFunction(ProducedScriptedObjectFunction function)
{
    s_ProducedScriptedObject = function;
}

// Reads one object into the queue, where it waits to be integrated. A null file is looked up from
// the identifier. Objects already in memory are not checked for here; LoadObjectsThreaded and
// LoadFileCompletelyThreaded filter them out beforehand.
Object* PersistentManager::ReadAndActivateObjectThreaded(int32_t instanceID, const SerializedObjectIdentifier& identifier,
                                                         SerializedFile* file, bool persistent)
{
    ManagerLock lock(*this);
    if (file == nullptr)
        file = GetSerializedFileInternalIfObjectAvailable(identifier);
    if (file == nullptr)
        return nullptr;

    Object* object = nullptr;
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        auto found = m_ThreadedObjectActivationQueue.find(instanceID);
        if (found != m_ThreadedObjectActivationQueue.end())
        {
            // A preallocated object is filled in place instead of being made again, since others
            // may already point to it. One that was fully read is returned without a second read.
            found->second.requested = true;
            if (found->second.completed)
                return found->second.object;
            object = found->second.object;
        }
        else
        {
            object = ProduceObjectInternal(*file, identifier, instanceID);
            if (object == nullptr)
                return nullptr;
            ThreadedAwakeData entry;
            entry.instanceID = instanceID;
            entry.object = object;
            entry.requested = true;
            m_ThreadedObjectActivationQueue.insert(instanceID, entry);
        }
    }

    const TypeTree* oldType = nullptr;
    bool safeLoaded = false;
    // The integration lock is not held by this method during the read, so finished objects can be
    // integrated meanwhile. The active file is saved and restored because it may already be set by
    // an outer read.
    const int32_t previousActive = m_ActiveFileIndex;
    m_ActiveFileIndex = identifier.serializedFileIndex;
    file->ReadObject(identifier.localIdentifierInFile, kCreateObjectFromNonMainThread, persistent, &oldType, &safeLoaded,
                     *object);
    m_ActiveFileIndex = previousActive;

    Mutex::AutoLock integration(m_IntegrationMutex);
    object->AwakeFromLoadThreaded();
    // Looked up afresh, as the queue may have gained or lost entries during the read. Completed is
    // set under the same lock as the threaded awake, so another thread cannot see the object as
    // read before that step is done.
    auto found = m_ThreadedObjectActivationQueue.find(instanceID);
    if (found != m_ThreadedObjectActivationQueue.end())
    {
        found->second.oldType = oldType;
        found->second.safeLoaded = safeLoaded;
        found->second.completed = true;
    }
    return object;
}

// Returns an object that was read and requested before without touching its file. The result is
// not registered or woken yet; that happens at integration.
Object* PersistentManager::ReadObjectThreaded(int32_t instanceID)
{
    ManagerLock lock(*this);
    if (Object* read = FindInActivationQueue(instanceID, kQueuedReadAndRequested))
        return read;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    return ReadAndActivateObjectThreaded(instanceID, identifier, nullptr, true);
}

// Returns a pointer for an ID without reading its data: the live object, the queued one, or a new
// empty one that is queued to be read later. The first look-up takes neither manager nor
// integration lock, so references to live objects do not wait for a load. 0 gives null.
Object* PersistentManager::PreallocateObjectThreaded(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    {
        LockObjectCreation();
        Object* live = Object::IDToPointer(instanceID);
        UnlockObjectCreation();
        if (live != nullptr)
            return live;
    }
    // The manager lock before the integration lock, as everywhere.
    ManagerLock lock(*this);
    Mutex::AutoLock integration(m_IntegrationMutex);
    // The main thread registers what it takes from the queue before it lets
    // go of this lock: an object handed over since the look-up above is in
    // memory now.
    {
        LockObjectCreation();
        Object* live = Object::IDToPointer(instanceID);
        UnlockObjectCreation();
        if (live != nullptr)
            return live;
    }
    if (Object* queued = FindInActivationQueue(instanceID, kQueuedAtAll))
        return queued;

    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = GetSerializedFileInternalIfObjectAvailable(identifier);
    if (file == nullptr)
        return nullptr;
    Object* object = ProduceObjectInternal(*file, identifier, instanceID);
    if (object == nullptr)
        return nullptr;
    // Unlike in ReadAndActivateObjectThreaded, requested is not set. That is how
    // LoadRemainingPreallocatedObjectsInternal finds objects that still have to be read.
    ThreadedAwakeData entry;
    entry.instanceID = instanceID;
    entry.object = object;
    m_ThreadedObjectActivationQueue.insert(instanceID, entry);
    return object;
}

// kQueuedAtAll accepts each entry, even an empty preallocated object; kQueuedAndRead needs the
// data to have been read; kQueuedReadAndRequested needs that and an explicit request. Callers may
// already hold the integration lock, which is taken again here.
Object* PersistentManager::FindInActivationQueue(int32_t instanceID, QueuedActivationState state)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    auto found = m_ThreadedObjectActivationQueue.find(instanceID);
    if (found == m_ThreadedObjectActivationQueue.end())
        return nullptr;
    const ThreadedAwakeData& entry = found->second;
    if ((state != kQueuedAtAll && !entry.completed) || (state == kQueuedReadAndRequested && !entry.requested))
        return nullptr;
    return entry.object;
}

Object* PersistentManager::GetPartiallyLoadedObject(int32_t instanceID)
{
    return FindInActivationQueue(instanceID, kQueuedAndRead);
}

Object* PersistentManager::GetFromActivationQueue(int32_t instanceID)
{
    return FindInActivationQueue(instanceID, kQueuedAtAll);
}

size_t PersistentManager::GetActivationQueueSize()
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    return m_ThreadedObjectActivationQueue.size();
}

// Overwrites the caller's array: IDs that need no load become 0, and the load loops skip those.
void PersistentManager::CheckInstanceIDsLoaded(int32_t* instanceIDs, int count)
{
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (int i = 0; i < count; ++i)
        {
            if (m_ThreadedObjectActivationQueue.find(instanceIDs[i]) != m_ThreadedObjectActivationQueue.end())
                instanceIDs[i] = 0;
        }
    }
    // The queue must be checked before the registered objects. Integration moves an object from
    // the first to the second under the integration lock, so in the opposite order one could slip
    // past both checks and be loaded twice.
    LockObjectCreation();
    Object::CheckInstanceIDsLoaded(instanceIDs, count);
    UnlockObjectCreation();
}

// Drops 0 and IDs that no longer resolve, so there may be fewer records than IDs. Sorting goes by
// file identifier instead of the caller's order. Uses the remapper without locking; callers hold
// the manager lock.
void PersistentManager::PrepareLoadObjects(const dynamic_array<int32_t>& instanceIDs, dynamic_array<ObjectLoadData>& records,
                                           bool sort)
{
    records.clear();
    for (int32_t id : instanceIDs)
    {
        if (id == 0)
            continue;
        ObjectLoadData record;
        if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(id, record.identifier))
            continue;
        record.instanceID = id;
        records.push_back(record);
    }
    if (sort)
        std::sort(records.begin(), records.end(),
                  [](const ObjectLoadData& a, const ObjectLoadData& b) { return a.identifier < b.identifier; });
}

// Loads the given objects and then whatever they preallocated. An abort is noticed between
// objects, not within one; objects already read stay in the queue.
void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, int count, LoadProgress* progress, bool sort)
{
    ManagerLock lock(*this);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Copied because CheckInstanceIDsLoaded writes zeros into the array, and the caller's IDs are
    // const.
    ids.assign(instanceIDs, instanceIDs + count);
    CheckInstanceIDsLoaded(ids.data(), count);
    dynamic_array<ObjectLoadData> records(kMemTempAlloc);
    PrepareLoadObjects(ids, records, sort);
    for (const ObjectLoadData& record : records)
    {
        if (m_Abort)
            break;
        // Only objects that are really attempted advance the progress. With a total of 10, a
        // weight of 0.9 and 4 objects loaded before, the 6 steps end at 6 * 0.9 / 10 = 0.54.
        if (progress != nullptr)
            progress->AdvanceItem();
        Object* object = ReadAndActivateObjectThreaded(record.instanceID, record.identifier, nullptr, true);
        if (object != nullptr && progress != nullptr)
            progress->InvokeCallbacks(*object);
    }
    LoadRemainingPreallocatedObjectsInternal();
}

// Returns true on failure, when the file cannot be opened, and false otherwise, also after an
// abort. On return, instanceIDs holds 0 for objects that were already loaded or queued.
bool PersistentManager::LoadFileCompletelyThreaded(const core::string& path, int64_t* localIdentifiers, int32_t* instanceIDs,
                                                   int count, bool asBlock, LoadProgress* progress)
{
    ManagerLock lock(*this);
    const int32_t fileIndex = InsertPathNameInternal(path, true);
    StreamNameSpace& stream = GetStreamNameSpaceInternal(fileIndex);
    if (stream.stream == nullptr)
        return true;

    dynamic_array<int64_t> allLocal(kMemTempAlloc);
    dynamic_array<int32_t> allIDs(kMemTempAlloc);
    // A count of -1 means every object in the file: the caller's arrays are replaced by local
    // ones, and the progress total grows by the number found.
    if (count == -1)
    {
        GetAllFileIDs(path, allLocal);
        allIDs.resize_initialized(allLocal.size(), 0);
        localIdentifiers = allLocal.data();
        instanceIDs = allIDs.data();
        count = static_cast<int>(allLocal.size());
        if (progress != nullptr)
            progress->totalItems += static_cast<float>(count);
    }

    // The block must exist before any ID is made for this file, or its objects would take ordinary
    // IDs. It is sized by the largest identifier, not by the count: identifiers 5 and 900 reserve
    // room for 900.
    if (asBlock)
    {
        int64_t largest = 0;
        for (int i = 0; i < count; ++i)
            largest = std::max(largest, localIdentifiers[i]);
        // A block that would overflow is not made: the objects take ordinary IDs.
        m_Remapper.SetPreallocatedBlock(fileIndex, largest);
    }
    // All IDs are assigned before the first object is read, so the array is complete when loaded
    // objects are filtered out below.
    for (int i = 0; i < count; ++i)
    {
        SerializedObjectIdentifier identifier;
        identifier.serializedFileIndex = fileIndex;
        identifier.localIdentifierInFile = localIdentifiers[i];
        instanceIDs[i] = m_Remapper.GetOrGenerateInstanceID(identifier);
    }
    // Block IDs are new, but identifiers outside the block keep their ordinary
    // IDs and may still be loaded from an earlier load of the same file.
    CheckInstanceIDsLoaded(instanceIDs, count);

    for (int i = 0; i < count; ++i)
    {
        if (m_Abort)
            break;
        if (instanceIDs[i] == 0)
            continue;
        SerializedObjectIdentifier identifier;
        identifier.serializedFileIndex = fileIndex;
        identifier.localIdentifierInFile = localIdentifiers[i];
        if (progress != nullptr)
            progress->AdvanceItem();
        Object* object = ReadAndActivateObjectThreaded(instanceIDs[i], identifier, stream.stream, !asBlock);
        if (object != nullptr && progress != nullptr)
            progress->InvokeCallbacks(*object);
    }
    // The block may be dissolved only after this: pending objects of this file are found through
    // their block IDs, which stop resolving once it is cleared.
    LoadRemainingPreallocatedObjectsInternal();
    if (asBlock)
        m_Remapper.ClearPreallocatedBlock();
    return false;
}

// Reads objects that were preallocated as the target of a reference but never asked for. Reading
// them can preallocate further ones, so passes repeat until none is left. With A referring to B
// and B to C, B is read in the first pass and C in the second.
void PersistentManager::LoadRemainingPreallocatedObjectsInternal()
{
    ManagerLock lock(*this);
    while (!m_Abort)
    {
        // IDs are collected first and read afterwards, because reading can insert into the queue
        // and upset the iteration.
        dynamic_array<int32_t> pending(kMemTempAlloc);
        {
            Mutex::AutoLock integration(m_IntegrationMutex);
            for (auto it = m_ThreadedObjectActivationQueue.begin(); it != m_ThreadedObjectActivationQueue.end(); ++it)
            {
                if (!it->second.requested && !it->second.completed)
                    pending.push_back(it->first);
            }
        }
        if (pending.empty())
            break;
        dynamic_array<ObjectLoadData> records(kMemTempAlloc);
        PrepareLoadObjects(pending, records, true);
        // None of the pending IDs resolves to a file any more; without this exit the same IDs
        // would be collected again for ever.
        if (records.empty())
            break;
        for (const ObjectLoadData& record : records)
            ReadAndActivateObjectThreaded(record.instanceID, record.identifier, nullptr, true);
    }
}

// Empties the queue without registering the objects. A caller that wants no gap must hold the
// integration lock across this and the registration, as IntegrateAllThreadedObjects does.
void PersistentManager::ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    for (auto it = m_ThreadedObjectActivationQueue.begin(); it != m_ThreadedObjectActivationQueue.end(); ++it)
    {
        if (it->second.object != nullptr)
            queue.Add(*it->second.object, it->second.oldType, it->second.safeLoaded);
    }
    m_ThreadedObjectActivationQueue.clear();
}

// Takes out only the listed objects, in the order given. IDs that are not queued are skipped, and
// so is the second copy of a duplicate, as the first one erased the entry.
void PersistentManager::ExtractAwakeFromLoadQueue(const int32_t* instanceIDs, int count, AwakeFromLoadQueue& queue)
{
    Mutex::AutoLock integration(m_IntegrationMutex);
    queue.Reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        auto found = m_ThreadedObjectActivationQueue.find(instanceIDs[i]);
        if (found == m_ThreadedObjectActivationQueue.end())
            continue;
        if (found->second.object != nullptr)
            queue.Add(*found->second.object, found->second.oldType, found->second.safeLoaded);
        m_ThreadedObjectActivationQueue.erase(found);
    }
}

// Issues one command per object in waking order but leaves the activation queue as it is, so the
// objects can be integrated one at a time later. The local queue serves only to sort them into
// buckets. Commands are issued after the integration lock is released.
void PersistentManager::ExtractTimeSliceAwakeFromLoadQueue(void (*addSyncCommand)(int32_t instanceID, void* queue),
                                                           void* queue)
{
    AwakeFromLoadQueue local(kMemTempAlloc);
    {
        Mutex::AutoLock integration(m_IntegrationMutex);
        for (auto it = m_ThreadedObjectActivationQueue.begin(); it != m_ThreadedObjectActivationQueue.end(); ++it)
        {
            if (it->second.object != nullptr)
                local.Add(*it->second.object, it->second.oldType, it->second.safeLoaded);
        }
    }
    // Within a bucket by ascending instance ID, as the objects would wake together.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kMaxQueues; ++bucket)
    {
        ids.clear_dealloc_none();
        for (const AwakeFromLoadQueue::Item& item : local.GetItemArray(bucket))
            ids.push_back(item.instanceID);
        std::sort(ids.begin(), ids.end());
        for (int32_t id : ids)
            addSyncCommand(id, queue);
    }
}

// Call with the integration lock held; each path releases it. An entry that is missing or not
// fully read is left alone.
void PersistentManager::IntegrateObjectAndUnlockIntegrationMutexInternal(int32_t instanceID)
{
    auto found = m_ThreadedObjectActivationQueue.find(instanceID);
    if (found == m_ThreadedObjectActivationQueue.end() || !found->second.completed || found->second.object == nullptr)
    {
        m_IntegrationMutex.Unlock();
        return;
    }
    Object* object = found->second.object;
    // Erased and registered before the unlock, so other threads find the object in one place or
    // the other. Waking comes after the unlock so that it does not hold up the loading thread.
    m_ThreadedObjectActivationQueue.erase(found);
    Object::RegisterInstanceID(object);
    m_IntegrationMutex.Unlock();
    AwakeFromLoadQueue::PersistentManagerAwakeSingleObject(*object, kDidLoadFromDisk);
}

// Closes the file but keeps its table entry, so its index and the instance IDs stay valid and the
// next access opens it again. Objects marked destroyed stay hidden after that, unless the caller
// asks to forget them.
void PersistentManager::UnloadStream(const core::string& path, bool forgetDestroyedObjects)
{
    ManagerLock lock(*this);
    const int32_t index = InsertPathNameInternal(path, false);
    if (index < 0 || m_Streams[index].stream == nullptr)
        return;
    StreamNameSpace& stream = m_Streams[index];
    stream.stream->Release();
    stream.stream = nullptr;
    if (forgetDestroyedObjects && stream.destroyedObjects != nullptr)
    {
        VORLA_DELETE(stream.destroyedObjects, kMemManager);
        stream.destroyedObjects = nullptr;
    }
    // PostLoadStreamNameSpace fills the maps again on the next open. Until then, references from
    // this file to other files resolve to 0.
    m_StreamMaps[index]->globalToLocal.clear();
    m_StreamMaps[index]->localToGlobal.clear();
    RemoveMemoryOrCachedSerializedFile(path);
}

// Closes each open file except those with a record of destroyed objects. Entries stay in the
// table, so closed files open again on demand.
void PersistentManager::UnloadNonDirtyStreams()
{
    ManagerLock lock(*this);
    int released = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Streams.size(); ++i)
    {
        StreamNameSpace& stream = m_Streams[i];
        if (stream.stream == nullptr)
            continue;
        if (stream.destroyedObjects != nullptr && !stream.destroyedObjects->empty())
        {
            ++kept;
            continue;
        }
        stream.stream->Release();
        stream.stream = nullptr;
        m_StreamMaps[i]->globalToLocal.clear();
        m_StreamMaps[i]->localToGlobal.clear();
        ++released;
    }
    printf_console("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", released, kept);
}

// Waking happens on the extracted batch after this method's own lock is released, so the loading
// thread can go on queuing meanwhile, unless the caller holds the lock too.
void PersistentManager::IntegrateAllThreadedObjects()
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    {
        // Taken out of the queue and registered in one step, so that the
        // loading thread never finds an ID in neither place.
        Mutex::AutoLock integration(m_IntegrationMutex);
        ExtractAwakeFromLoadQueue(queue);
        queue.RegisterObjectInstanceIDs();
    }
    queue.PersistentManagerAwakeFromLoad();
}

// Alternates reading and waking until the queue is empty, since objects may be queued while a
// batch wakes. The locks are taken in the required order and held throughout, so no other thread
// can add to the queue in between.
void PersistentManager::LoadAndIntegrateAllPreallocatedObjects()
{
    ManagerLock lock(*this);
    Mutex::AutoLock integration(m_IntegrationMutex);
    while (!m_ThreadedObjectActivationQueue.empty())
    {
        LoadRemainingPreallocatedObjectsInternal();
        IntegrateAllThreadedObjects();
    }
}

// Reads and integrates every object of the file in one call with ordinary IDs. Returns 1 if the
// file could not be opened and 0 otherwise.
int PersistentManager::LoadFileCompletely(const core::string& path)
{
    const bool failed = LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false);
    IntegrateAllThreadedObjects();
    return failed ? 1 : 0;
}

// Loads one object and integrates it before returning, along with everything its references
// brought in. Null means the object could not be found or produced, or that the call came from
// within a read.
Object* PersistentManager::ReadObject(int32_t instanceID)
{
    // An object the loading thread has already read is taken under the integration lock alone,
    // without waiting for the rest of that load. The call below releases this lock, so it must not
    // be released again here.
    m_IntegrationMutex.Lock();
    if (Object* read = FindInActivationQueue(instanceID, kQueuedAndRead))
    {
        IntegrateObjectAndUnlockIntegrationMutexInternal(instanceID);
        return read;
    }
    m_IntegrationMutex.Unlock();

    ManagerLock lock(*this);
    // The active index is set and restored under the manager lock, so a value other than -1 means
    // this same thread is still inside a read.
    if (m_ActiveFileIndex != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                    "(Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = ReadObjectThreaded(instanceID);
    if (object != nullptr)
        LoadAndIntegrateAllPreallocatedObjects();
    return object;
}

// Returns false when the IDs would not fit, and then no block is in place. Any earlier block is
// dropped either way.
bool PersistentManager::PreallocateBlock(int32_t fileIndex, int64_t largestLocalIdentifier)
{
    ManagerLock lock(*this);
    return m_Remapper.SetPreallocatedBlock(fileIndex, largestLocalIdentifier);
}

// Objects keep their block IDs, but the remapper can no longer lead from those IDs back to the
// file.
void PersistentManager::DissolveBlock()
{
    ManagerLock lock(*this);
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

// Finds a path without regard to case, so \"Data/A\" and \"data/a\" share one index; the spelling
// first registered is kept for opening the file. Returns -1 for an unknown path when create is
// false. Takes no lock itself, so callers must hold the manager lock.
int32_t PathNamePersistentManager::InsertPathNameInternal(const core::string& path, bool create)
{
    const core::string lower = ToLowerCase(path);
    auto found = m_LowerCasePathToIndex.find(lower);
    if (found != m_LowerCasePathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // The path goes in right after the stream so that m_PathNames stays parallel to the stream
    // tables and one index fits all three.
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
    // The manager is in place before the hooks are installed, so a hook that is called at once
    // finds it.
    s_PersistentManager = VORLA_NEW(PathNamePersistentManager, kMemManager)();
    InitializeStdConverters();
    PersistentManagerHooks hooks{};
    hooks.readObject = &HookReadObject;
    hooks.preallocateObject = &HookPreallocateObject;
    hooks.getPartiallyLoadedObject = &HookGetPartiallyLoadedObject;
    hooks.isInstanceIDLoadable = &HookIsInstanceIDLoadable;
    hooks.makeObjectUnpersistent = &HookMakeObjectUnpersistent;
    hooks.localIdentifierToInstanceID = &HookLocalIdentifierToInstanceID;
    hooks.instanceIDToLocalIdentifier = &HookInstanceIDToLocalIdentifier;
    SetPersistentManagerHooks(hooks);
}

void CleanupPersistentManager()
{
    // Hooks are cleared first so that no new call is led to the manager while it is being deleted.
    SetPersistentManagerHooks(PersistentManagerHooks{});
    VORLA_DELETE(s_PersistentManager, kMemManager);
    s_PersistentManager = nullptr;
}

PersistentManager& GetPersistentManager()
{
    // Dereferences without a check; valid only between initialization and cleanup. Code that may
    // run outside that span should use GetPersistentManagerPtr and test for null.
    return *s_PersistentManager;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_PersistentManager;
}
