#pragma once
// The animation assets (clips, avatars, controllers) live in memory only:
// their classes are registered with the type system so that type tests and
// instance IDs work, but without a factory, so stored data that names them
// produces nothing. Code creates them here and destroys them with
// DestroySingleObject. Main thread.

#include "Runtime/BaseClasses/BaseObject.h"

#include <new>

namespace animationassets
{
// Registers T under its persistent type ID with no factory.
template<class T>
void RegisterInMemoryClass(int32_t persistentTypeID)
{
    TypeRegistrationDesc desc{};
    desc.init.base = TypeOf<typename T::Super>();
    desc.init.factory = nullptr;
    desc.init.className = T::GetClassNameStatic();
    desc.init.classNamespace = "";
    desc.init.persistentTypeID = persistentTypeID;
    desc.init.size = static_cast<int32_t>(sizeof(T));
    desc.init.isAbstract = false;
    desc.type = &TypeContainer<T>::rtti;
    GlobalRegisterType(desc);
}
} // namespace animationassets

// A new object of T with its instance ID, reset and awoken as made from code.
template<class T>
T* CreateAnimationAsset(MemLabelId label = kMemAnimation)
{
    void* memory = malloc_internal(sizeof(T), 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    T* object = new (memory) T(label, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(object);
    object->Reset();
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return object;
}

// Registers the clip, avatar and controller classes that are not registered
// yet; the player's start-up calls it through its class-registration hook,
// tests call it themselves.
void RegisterAnimationAssetClasses();
