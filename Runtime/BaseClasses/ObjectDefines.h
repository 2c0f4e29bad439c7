#pragma once
// Declaration and registration macros for engine object classes.
//
// In the class:   VORLA_DECLARE_OBJECT(GameObject, EditorExtension)
// In its source:  VORLA_IMPLEMENT_REGISTER_CLASS(GameObject, 1, "", kHasInitializeAndCleanupClass)
// which defines RegisterClass_GameObject(), called from the start-up list of
// class registrations.

#include "Runtime/BaseClasses/TypeManager.h"

#include <new>
#include <type_traits>

// Why AwakeFromLoad is called.
enum AwakeFromLoadMode
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 3,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8,
};

enum ClassCallbackFlags
{
    kNoClassCallbacks = 0,
    kHasInitializeClass = 1,
    kHasPostInitializeClass = 2,
    kHasCleanupClass = 4,
    kHasInitializeAndCleanupClass = kHasInitializeClass | kHasCleanupClass,
    kHasAllClassCallbacks = kHasInitializeClass | kHasPostInitializeClass | kHasCleanupClass,
};

#define VORLA_DECLARE_OBJECT(ClassName, BaseName) \
public: \
    typedef BaseName Super; \
    static const Vorla::Type* GetTypeStatic() { return TypeOf<ClassName>(); } \
    static const char* GetClassNameStatic() { return #ClassName; } \
    const Vorla::Type* GetTypeVirtualInternal() const override { return TypeOf<ClassName>(); } \
    ClassName(MemLabelId label, ObjectCreationMode mode); \
    ~ClassName() override; \
private:

namespace detail
{
// Allocates the class's size, aligned to 16 bytes, under the label and
// constructs the object with the same label and mode.
template<class T>
Object* ProduceObject(MemLabelId label, ObjectCreationMode mode)
{
    void* memory = malloc_internal(sizeof(T), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) T(label, mode);
}

inline Object* ProduceAbstractObject(MemLabelId, ObjectCreationMode)
{
    return nullptr;
}

template<class T, int Flags>
void RegisterObjectClass(int32_t persistentTypeID, const char* classNamespace, bool isAbstract,
                         const ConstVariantRef* attributes, size_t attributeCount)
{
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<typename T::Super>();
    // A class with pure virtual operations has no factory to instantiate.
    if constexpr (std::is_abstract_v<T>)
        desc.init.factory = &ProduceAbstractObject;
    else
        desc.init.factory = isAbstract ? &ProduceAbstractObject : &ProduceObject<T>;
    desc.init.className = T::GetClassNameStatic();
    desc.init.classNamespace = classNamespace;
    desc.init.persistentTypeID = persistentTypeID;
    desc.init.size = static_cast<int32_t>(sizeof(T));
    desc.init.isAbstract = isAbstract;
    desc.init.attributes = attributes;
    desc.init.attributeCount = attributeCount;
    desc.type = &TypeContainer<T>::rtti;
    if constexpr ((Flags & kHasInitializeClass) != 0)
        desc.initCallback = &T::InitializeClass;
    if constexpr ((Flags & kHasPostInitializeClass) != 0)
        desc.postInitCallback = &T::PostInitializeClass;
    if constexpr ((Flags & kHasCleanupClass) != 0)
        desc.cleanupCallback = &T::CleanupClass;
    GlobalRegisterType(desc);
}
} // namespace detail

#define VORLA_IMPLEMENT_REGISTER_CLASS(ClassName, PersistentTypeID, Namespace, Flags) \
    void RegisterClass_##ClassName() \
    { \
        detail::RegisterObjectClass<ClassName, Flags>(PersistentTypeID, Namespace, false, nullptr, 0); \
    }

#define VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(ClassName, PersistentTypeID, Namespace, Flags) \
    void RegisterClass_##ClassName() \
    { \
        detail::RegisterObjectClass<ClassName, Flags>(PersistentTypeID, Namespace, true, nullptr, 0); \
    }

// For classes that carry attributes: Attributes is an array of ConstVariantRef.
#define VORLA_IMPLEMENT_REGISTER_CLASS_WITH_ATTRIBUTES(ClassName, PersistentTypeID, Namespace, Flags, Attributes) \
    void RegisterClass_##ClassName() \
    { \
        detail::RegisterObjectClass<ClassName, Flags>(PersistentTypeID, Namespace, false, Attributes, \
                                                      sizeof(Attributes) / sizeof(Attributes[0])); \
    }
