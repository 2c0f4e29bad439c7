#pragma once
// The type record every engine class owns, and the range test on runtime type
// indices that answers "derives from" without walking base pointers.

#include "Runtime/Allocator/MemoryMacros.h"

#include <cstddef>
#include <cstdint>

class Object;
namespace Vorla { class Type; }

// How an object is being created.
enum ObjectCreationMode
{
    // Main thread: ID assignment and map insertion take the creation lock.
    kCreateObjectDefault = 0,
    // Loading thread: an object with a known ID stays out of the ID map until
    // it is integrated.
    kCreateObjectFromNonMainThread = 1,
    // The caller already holds the creation lock.
    kCreateObjectDefaultNoLock = 2,
};

// One typed attribute value of a class.
struct ConstVariantRef
{
    const Vorla::Type* type;
    const void* value;
};

// The type record. Before registration it reads as below; a class that is not
// part of the build keeps that state, so every type test against it fails.
struct RTTI
{
    typedef Object* FactoryFunction(MemLabelId label, ObjectCreationMode mode);

    enum : uint32_t { DefaultTypeIndex = 0x80000000u };
    enum { MaxRuntimeTypes = 1024 };

    const RTTI* base = nullptr;
    FactoryFunction* factory = nullptr;
    const char* className = "[UNREGISTERED]";
    const char* classNamespace = "";
    const char* module = "Core";
    int32_t persistentTypeID = -1;
    int32_t size = -1;
    uint32_t runtimeTypeIndex = DefaultTypeIndex;
    uint32_t descendantCount = 0;
    bool isAbstract = false;
    // Copied from the description; the registry does not read them.
    bool isSealed = false;
    bool isEditorOnly = false;
    bool isStripped = false;
    const ConstVariantRef* attributes = nullptr;
    size_t attributeCount = 0;

    // The records by runtime type index.
    struct RuntimeTypeArray
    {
        uint32_t Count;
        RTTI* Types[MaxRuntimeTypes];
    };
    static RuntimeTypeArray ms_runtimeTypes;

    // The derives-from test: one subtraction and one unsigned compare.
    static bool IsDerivedFromIndex(uint32_t typeIndex, const RTTI& base)
    {
        return typeIndex - base.runtimeTypeIndex < base.descendantCount;
    }
};

namespace Vorla
{
// The public face of a type record. Every record is a Type object, so records
// and Types convert freely.
class Type : public RTTI
{
public:
    enum TypeFilterOptions { kAllTypes = 0, kOnlyNonAbstract = 1 };
    enum CaseOptions { kCaseSensitive = 0, kCaseInsensitive = 1 };

    const Type* GetBaseClass() const { return static_cast<const Type*>(base); }
    const char* GetName() const { return className; }
    const char* GetNamespace() const { return classNamespace; }
    const char* GetModule() const { return module; }
    int32_t GetPersistentTypeID() const { return persistentTypeID; }
    int32_t GetSize() const { return size; }
    uint32_t GetRuntimeTypeIndex() const { return runtimeTypeIndex; }
    uint32_t GetDescendantCount() const { return descendantCount; }
    bool IsAbstract() const { return isAbstract; }
    bool HasValidRuntimeTypeIndex() const { return runtimeTypeIndex != DefaultTypeIndex; }

    bool IsDerivedFrom(const Type* other) const { return IsDerivedFromIndex(runtimeTypeIndex, *other); }
    template<class T> bool IsDerivedFrom() const;
    bool IsBaseOf(const Type* other) const { return other->IsDerivedFrom(this); }

    // Null for abstract classes (their factory yields null) and non-object types.
    Object* Produce(MemLabelId label, ObjectCreationMode mode) const
    {
        return factory != nullptr ? factory(label, mode) : nullptr;
    }

    bool HasAttribute(const Type* attributeType) const;
    template<class T> bool HasAttribute() const;

    // Appends the types in this type's index range, in index order, this type
    // included. Output is any array with push_back of const Type*.
    template<class Array> void FindAllDerivedClasses(Array& result, TypeFilterOptions options = kAllTypes) const
    {
        const RuntimeTypeArray& types = GetRuntimeTypeArray();
        const uint32_t end = runtimeTypeIndex + descendantCount;
        for (uint32_t i = runtimeTypeIndex; i < end && i < types.Count; ++i)
        {
            const Type* t = static_cast<const Type*>(types.Types[i]);
            if (options == kOnlyNonAbstract && t->isAbstract)
                continue;
            result.push_back(t);
        }
    }

    // Lookups in the global registry; null when absent.
    static const Type* FindTypeByName(const char* name, CaseOptions options = kCaseSensitive);
    static const Type* FindTypeByPersistentTypeID(int32_t persistentTypeID);
    static const Type* GetDeserializationStubForPersistentTypeID(int32_t persistentTypeID);
    static const Type* GetTypeByRuntimeTypeIndex(uint32_t index);
    static uint32_t GetTypeCount();

    // The array the global registry numbers; a registry built for a test has
    // its own.
    static const RuntimeTypeArray& GetRuntimeTypeArray();
};
} // namespace Vorla

// The static record of class T. Classes outside the build keep the
// unregistered state.
template<class T>
struct TypeContainer
{
    static Vorla::Type rtti;
};
template<class T>
Vorla::Type TypeContainer<T>::rtti;

template<class T>
inline const Vorla::Type* TypeOf()
{
    return &TypeContainer<T>::rtti;
}

template<class T>
inline bool Vorla::Type::IsDerivedFrom() const
{
    return IsDerivedFrom(TypeOf<T>());
}

template<class T>
inline bool Vorla::Type::HasAttribute() const
{
    return HasAttribute(TypeOf<T>());
}

namespace detail
{
// A 1,024-bit set of the classes that carry one attribute kind, filled when
// the registry numbers the types. Entries link themselves into a global list
// at static initialisation.
struct AttributeMapEntry
{
    uint32_t bits[RTTI::MaxRuntimeTypes / 32];
    const Vorla::Type* attributeType;
    AttributeMapEntry* next;

    explicit AttributeMapEntry(const Vorla::Type* type);
    bool Contains(uint32_t runtimeTypeIndex) const
    {
        return runtimeTypeIndex < RTTI::MaxRuntimeTypes && (bits[runtimeTypeIndex / 32] >> (runtimeTypeIndex % 32)) & 1u;
    }

    static AttributeMapEntry* s_head;
};
} // namespace detail

// Carried by classes whose objects hold no object references; the unused-asset
// collector skips them.
struct HasNoReferencesAttribute
{
};
// Carried by the script behaviour class.
struct TypeHandlesCachedScriptedObjInstantiationAttribute
{
};

// The set of classes with HasNoReferencesAttribute, by runtime type index.
const detail::AttributeMapEntry& GetHasNoReferencesAttributeSet();
