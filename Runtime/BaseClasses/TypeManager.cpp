/*
 * Registers the engine's type records, numbers them and answers lookups by ID, name and index.
 * Classes and plain value types are registered first; InitializeAllTypes then lays out the
 * inheritance tree so that each subtree fills one unbroken index range, which the derives-from
 * test in RTTI relies on. The same pass fills the runtime type array and the attribute bit sets,
 * so types registered later have no index until it runs again. Class callbacks run in separate
 * passes, with cleanup in reverse order. The registry points to records it does not own; only the
 * deserialization stubs belong to it.
 */
#include "Runtime/BaseClasses/TypeManager.h"

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>
#include <cstring>

// Zero-initialised as a static, so Count is 0 and index lookups give null until types are
// numbered.
RTTI::RuntimeTypeArray RTTI::ms_runtimeTypes;
TypeManager* TypeManager::ms_Instance = nullptr;
// Constant-initialised, so it is null before the constructor of any entry runs, whatever the order
// in which source files are initialised.
detail::AttributeMapEntry* detail::AttributeMapEntry::s_head = nullptr;

namespace
{
detail::AttributeMapEntry s_HasNoReferencesAttributeSet(TypeOf<HasNoReferencesAttribute>());
}

const detail::AttributeMapEntry& GetHasNoReferencesAttributeSet()
{
    return s_HasNoReferencesAttributeSet;
}

// Pushes the entry at the head of the list. Nothing unlinks it and InitializeAllTypes walks the
// list, so an entry must live as long as types may be numbered.
detail::AttributeMapEntry::AttributeMapEntry(const Vorla::Type* type)
    : bits{}, attributeType(type), next(s_head)
{
    s_head = this;
}

// 32-bit FNV-1a.
uint32_t TypeManager::CStringHash::operator()(const char* s) const
{
    // The product wraps modulo 2^32 by design, and the cast below keeps characters above 127 from
    // being sign-extended into the upper bits.
    uint32_t h = 2166136261u;
    for (; *s; ++s)
        h = (h ^ static_cast<uint8_t>(*s)) * 16777619u;
    return h;
}

bool TypeManager::CStringEqual::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) == 0;
}

TypeManager::TypeManager(RTTI::RuntimeTypeArray& runtimeTypes)
    : m_RuntimeTypes(runtimeTypes), m_PersistentTypeIDToRTTI(kMemBaseObject), m_StringToRTTI(kMemBaseObject),
      m_Stubs(kMemBaseObject)
{
    m_RuntimeTypes.Count = 0;
}

TypeManager::~TypeManager()
{
    // Registered records are static objects and are left alone; the stubs were allocated here.
    for (auto& stub : m_Stubs)
        VORLA_DELETE(stub.second, kMemBaseObject);
}

void TypeManager::InitializeGlobalInstance()
{
    ms_Instance = VORLA_NEW(TypeManager, kMemBaseObject)(RTTI::ms_runtimeTypes);
}

void TypeManager::CleanupGlobalInstance()
{
    VORLA_DELETE(ms_Instance, kMemBaseObject);
}

// Copies the description over the class's static record, which also resets its index, and enters
// the record under its ID and name.
void TypeManager::RegisterType(const TypeRegistrationDesc& desc)
{
    RTTI& record = *desc.type;
    const int32_t id = desc.init.persistentTypeID;

    auto found = m_PersistentTypeIDToRTTI.find(id);
    if (found != m_PersistentTypeIDToRTTI.end())
    {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.", id,
                      desc.init.className, found->second->className);
        // The conflict is reported but does not stop the registration: the new record takes over
        // the ID below.
        ErrorString(message);
    }

    record = desc.init;
    m_PersistentTypeIDToRTTI[id] = &record;

    // Classes without callbacks get no entry, so the callback passes visit only those with at
    // least one.
    if (desc.initCallback || desc.postInitCallback || desc.cleanupCallback)
        m_ClassCallbacks.find_or_insert(id) = ClassCallbacks{desc.initCallback, desc.postInitCallback, desc.cleanupCallback};

    // The namespace is not part of the key: a later class of the same name replaces the earlier
    // one in name lookups.
    m_StringToRTTI[record.className] = &record;
}

// Base and factory stay null, so the type becomes a root of its own and Produce yields null for
// it.
void TypeManager::RegisterNonObjectType(int32_t persistentTypeID, Vorla::Type* type, const char* name,
                                        const char* classNamespace)
{
    TypeRegistrationDesc desc{};
    desc.init.className = name;
    desc.init.classNamespace = classNamespace;
    desc.init.persistentTypeID = persistentTypeID;
    desc.init.size = 0;
    desc.type = type;
    RegisterType(desc);
}

namespace
{
// One node per class while the numbering is built.
struct TypeTreeNode
{
    RTTI* type;
    int firstChild;
    int nextSibling;
};

// Builds the inheritance tree in one array, linked by positions. While it is being built,
// runtimeTypeIndex temporarily holds the record's node position, so all records must carry
// DefaultTypeIndex beforehand.
class TypeTreeBuilder
{
public:
    // Adds the record (after its base) unless it already has a node.
    void Add(RTTI* type)
    {
        if (type->runtimeTypeIndex != RTTI::DefaultTypeIndex)
            return;
        RTTI* base = const_cast<RTTI*>(type->base);
        if (base != nullptr)
            Add(base);

        const int node = static_cast<int>(m_Nodes.size());
        // Must come before a link into the array is taken below, since growth can move the nodes.
        m_Nodes.push_back(TypeTreeNode{type, -1, -1});
        type->runtimeTypeIndex = static_cast<uint32_t>(node);
        if (base == nullptr)
            return;

        // Siblings stay sorted by class name.
        int* link = &m_Nodes[base->runtimeTypeIndex].firstChild;
        // Sorting makes the order among siblings depend on their names rather than on the order of
        // registration.
        while (*link != -1 && std::strcmp(m_Nodes[*link].type->className, type->className) < 0)
            link = &m_Nodes[*link].nextSibling;
        m_Nodes[node].nextSibling = *link;
        *link = node;
    }

    // Clears the temporary node numbers, then numbers each root's subtree.
    uint32_t Number()
    {
        // From here on DefaultTypeIndex means "not numbered yet".
        for (TypeTreeNode& node : m_Nodes)
            node.type->runtimeTypeIndex = RTTI::DefaultTypeIndex;
        uint32_t total = 0;
        for (size_t i = 0; i < m_Nodes.size(); ++i)
        {
            // A base always has a lower position than its derived types, so a node still
            // unnumbered when the loop reaches it is a root.
            if (m_Nodes[i].type->runtimeTypeIndex == RTTI::DefaultTypeIndex)
                total += NumberSubtree(static_cast<int>(i), total);
        }
        return total;
    }

private:
    // Numbers a type before its children. If Object has children A and B, and A has child C, the
    // indices are Object 0, A 1, C 2, B 3 and the counts 4, 2, 1, 1. C derives from A because 2 -
    // 1 < 2; B does not because 3 - 1 is not below 2. The count includes the type itself, so a
    // type derives from itself.
    uint32_t NumberSubtree(int node, uint32_t start)
    {
        RTTI* type = m_Nodes[node].type;
        type->runtimeTypeIndex = start;
        uint32_t size = 1;
        for (int child = m_Nodes[node].firstChild; child != -1; child = m_Nodes[child].nextSibling)
            size += NumberSubtree(child, start + size);
        type->descendantCount = size;
        return size;
    }

    dynamic_array<TypeTreeNode> m_Nodes{kMemTempAlloc};
};
} // namespace

// Run it after registration and before any derives-from test. It can run again, since it resets
// all it computes.
void TypeManager::InitializeAllTypes()
{
    for (auto& entry : m_PersistentTypeIDToRTTI)
    {
        entry.second->runtimeTypeIndex = RTTI::DefaultTypeIndex;
        entry.second->descendantCount = 0;
    }

    TypeTreeBuilder builder;
    // The object root goes first so that it is numbered 0.
    auto root = m_PersistentTypeIDToRTTI.find(0);
    if (root != m_PersistentTypeIDToRTTI.end())
        builder.Add(root->second);
    // The root comes up again here and is skipped because it already has a node.
    for (auto& entry : m_PersistentTypeIDToRTTI)
        builder.Add(entry.second);

    const uint32_t total = builder.Number();
    m_RuntimeTypes.Count = total;
    for (auto& entry : m_PersistentTypeIDToRTTI)
    {
        RTTI* type = entry.second;
        if (type->runtimeTypeIndex < RTTI::MaxRuntimeTypes)
            m_RuntimeTypes.Types[type->runtimeTypeIndex] = type;
    }

    for (detail::AttributeMapEntry* set = detail::AttributeMapEntry::s_head; set != nullptr; set = set->next)
    {
        // Old bits must go, because a new numbering can give an index to another class.
        std::memset(set->bits, 0, sizeof(set->bits));
        for (uint32_t i = 0; i < total && i < RTTI::MaxRuntimeTypes; ++i)
        {
            const RTTI* type = m_RuntimeTypes.Types[i];
            for (size_t a = 0; a < type->attributeCount; ++a)
            {
                // Type index 37, for example, sets bit 5 of word 1, the position that Contains
                // reads.
                if (type->attributes[a].type == set->attributeType)
                    set->bits[i / 32] |= 1u << (i % 32);
            }
        }
    }
}

void TypeManager::CallInitializeTypes()
{
    for (auto& entry : m_ClassCallbacks)
    {
        if (entry.second.initCallback)
            entry.second.initCallback();
    }
}

// A pass of its own, so that when it follows CallInitializeTypes, each class can count on the
// others' init callbacks having run.
void TypeManager::CallPostInitializeTypes()
{
    for (auto& entry : m_ClassCallbacks)
    {
        if (entry.second.postInitCallback)
            entry.second.postInitCallback();
    }
}

void TypeManager::CleanupAllTypes()
{
    // Walks backwards, so classes are cleaned up in the reverse of the order in which they were
    // initialised. The iterator starts past the last entry and is stepped before use; an empty map
    // runs nothing.
    for (auto it = m_ClassCallbacks.end(); it != m_ClassCallbacks.begin();)
    {
        --it;
        if (it->second.cleanupCallback)
            it->second.cleanupCallback();
    }
}

const Vorla::Type* TypeManager::FindTypeByName(const char* name, Vorla::Type::CaseOptions options) const
{
    if (name == nullptr)
        return nullptr;
    if (options == Vorla::Type::kCaseInsensitive)
    {
        // No key matches without regard to case, so all names are scanned. Among names that differ
        // only in case, the first one met is returned.
        for (const auto& entry : m_StringToRTTI)
        {
            if (StrICmp(entry.first, name) == 0)
                return static_cast<const Vorla::Type*>(entry.second);
        }
        return nullptr;
    }
    auto found = m_StringToRTTI.find(name);
    return found != m_StringToRTTI.end() ? static_cast<const Vorla::Type*>(found->second) : nullptr;
}

const Vorla::Type* TypeManager::FindTypeByPersistentTypeID(int32_t persistentTypeID) const
{
    auto found = m_PersistentTypeIDToRTTI.find(persistentTypeID);
    return found != m_PersistentTypeIDToRTTI.end() ? static_cast<const Vorla::Type*>(found->second) : nullptr;
}

// Returns one lasting placeholder record per ID, made on first request. It never enters the
// registry and keeps the unregistered index, so derives-from tests on it fail.
const Vorla::Type* TypeManager::GetDeserializationStubForPersistentTypeID(int32_t persistentTypeID)
{
    {
        // The inner scope releases the read lock before the write lock is requested below.
        AutoReadLockT read(m_StubsLock);
        auto found = m_Stubs.find(persistentTypeID);
        if (found != m_Stubs.end())
            return found->second;
    }

    Vorla::Type* stub = VORLA_NEW(Vorla::Type, kMemBaseObject)();
    stub->persistentTypeID = persistentTypeID;

    // Another thread may have added the same ID between the two locks. The insert then keeps the
    // existing stub, ours is deleted, and both callers get the same pointer.
    AutoWriteLockT write(m_StubsLock);
    auto inserted = m_Stubs.insert(persistentTypeID, stub);
    if (!inserted.second)
        VORLA_DELETE(stub, kMemBaseObject);
    return inserted.first->second;
}

void GlobalRegisterType(const TypeRegistrationDesc& desc)
{
    TypeManager::Get().RegisterType(desc);
}

// Declarations are enough here: TypeContainer needs only a distinct type for each record, not its
// definition.
class MonoObject;
class Collision;
struct Vector3f;
class RootMotionData;
class Collision2D;
class AudioMixerLiveUpdateFloat;
class AudioMixerLiveUpdateBool;
class Polygon2D;

// Needs the global instance, and must run before InitializeAllTypes for these types to get an
// index.
void RegisterBuiltinTypes()
{
    TypeManager& manager = TypeManager::Get();
    manager.RegisterNonObjectType(100000, &TypeContainer<int>::rtti, "int", "");
    manager.RegisterNonObjectType(100001, &TypeContainer<bool>::rtti, "bool", "");
    manager.RegisterNonObjectType(100002, &TypeContainer<float>::rtti, "float", "");
    manager.RegisterNonObjectType(100003, &TypeContainer<MonoObject>::rtti, "MonoObject", "");
    manager.RegisterNonObjectType(100004, &TypeContainer<Collision>::rtti, "Collision", "");
    manager.RegisterNonObjectType(100005, &TypeContainer<Vector3f>::rtti, "Vector3f", "");
    manager.RegisterNonObjectType(100006, &TypeContainer<RootMotionData>::rtti, "RootMotionData", "");
    manager.RegisterNonObjectType(100007, &TypeContainer<Collision2D>::rtti, "Collision2D", "");
    manager.RegisterNonObjectType(100008, &TypeContainer<AudioMixerLiveUpdateFloat>::rtti, "AudioMixerLiveUpdateFloat", "");
    manager.RegisterNonObjectType(100009, &TypeContainer<AudioMixerLiveUpdateBool>::rtti, "AudioMixerLiveUpdateBool", "");
    manager.RegisterNonObjectType(100010, &TypeContainer<Polygon2D>::rtti, "Polygon2D", "");
    manager.RegisterNonObjectType(100011, &TypeContainer<void>::rtti, "void", "");
}

namespace Vorla
{
// Looks only at the type's own list, not at those of its bases. Unlike the bit sets, it works
// before types are numbered.
bool Type::HasAttribute(const Type* attributeType) const
{
    for (size_t i = 0; i < attributeCount; ++i)
    {
        if (attributes[i].type == attributeType)
            return true;
    }
    return false;
}

const Type* Type::FindTypeByName(const char* name, CaseOptions options)
{
    return TypeManager::Get().FindTypeByName(name, options);
}

const Type* Type::FindTypeByPersistentTypeID(int32_t persistentTypeID)
{
    return TypeManager::Get().FindTypeByPersistentTypeID(persistentTypeID);
}

const Type* Type::GetDeserializationStubForPersistentTypeID(int32_t persistentTypeID)
{
    return TypeManager::Get().GetDeserializationStubForPersistentTypeID(persistentTypeID);
}

const Type* Type::GetTypeByRuntimeTypeIndex(uint32_t index)
{
    const RuntimeTypeArray& types = GetRuntimeTypeArray();
    // An unregistered type's index, 0x80000000, falls outside the count and gives null.
    return index < types.Count ? static_cast<const Type*>(types.Types[index]) : nullptr;
}

uint32_t Type::GetTypeCount()
{
    return GetRuntimeTypeArray().Count;
}

const RTTI::RuntimeTypeArray& Type::GetRuntimeTypeArray()
{
    // The instance may have been built over another array, so its own comes first; the static one
    // serves while there is no instance.
    return TypeManager::ms_Instance != nullptr ? TypeManager::ms_Instance->GetRuntimeTypeArray() : RTTI::ms_runtimeTypes;
}
} // namespace Vorla
