#pragma once
// The kit's own objects live in the foundation's allocator, as Bullet's do.

#include <cstddef>
#include <new>
#include <utility>

namespace physx
{
void* KitAllocate(size_t size);
void KitDeallocate(void* block);

template <class T, class... Args>
T* KitNew(Args&&... args)
{
    void* memory = KitAllocate(sizeof(T));
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void KitDelete(T* object)
{
    if (!object)
        return;
    object->~T();
    KitDeallocate(object);
}
} // namespace physx
