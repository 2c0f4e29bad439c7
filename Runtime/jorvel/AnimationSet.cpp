/*
 * Allocates an animation set with default clip slots and later frees it together with the index
 * arrays hung onto those slots. Creation leaves the bindings and the value constant null for the
 * code that fills the set, and destruction accepts a set at any stage of that filling.
 */
#include "Runtime/jorvel/AnimationSet.h"

#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/memory/Allocator.h"

namespace jorvel
{
namespace animation
{
AnimationSet* CreateAnimationSet(uint32_t clipCount, memory::Allocator& allocator)
{
    AnimationSet* set = allocator.Construct<AnimationSet>();
    if (set == nullptr)
        return nullptr;
    if (clipCount > 0)
    {
        set->m_ClipConstant = allocator.Construct<AnimationSet::Clip>(clipCount);
        if (set->m_ClipConstant == nullptr)
        {
            allocator.Deallocate(set);
            return nullptr;
        }
    }
    // The count is stored once the slot array exists, so it does not announce slots that are
    // absent.
    set->m_ClipCount = clipCount;
    return set;
}

namespace
{
void FreeBindings(ClipBindings& bindings, memory::Allocator& allocator)
{
    // Each array is released separately, so no two of them may share one allocation.
    for (void* array : {static_cast<void*>(bindings.m_PositionIndex.Get()), static_cast<void*>(bindings.m_QuaternionIndex.Get()),
                        static_cast<void*>(bindings.m_EulerIndex.Get()), static_cast<void*>(bindings.m_EulerRotationOrder.Get()),
                        static_cast<void*>(bindings.m_ScaleIndex.Get()), static_cast<void*>(bindings.m_FloatIndex.Get()),
                        static_cast<void*>(bindings.m_IntIndex.Get()), static_cast<void*>(bindings.m_IntReference.Get()),
                        static_cast<void*>(bindings.m_ReferenceTable.Get())})
        if (array != nullptr)
            allocator.Deallocate(array);
}
} // namespace

void DestroyAnimationSet(AnimationSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    if (set->m_ClipConstant != nullptr)
    {
        // The bindings go first because their pointers live inside the slot array freed next.
        for (uint32_t i = 0; i < set->m_ClipCount; ++i)
            FreeBindings(set->m_ClipConstant[i].m_Bindings, allocator);
        allocator.Deallocate(set->m_ClipConstant);
    }
    DestroyValueArrayConstant(set->m_DynamicFullValuesConstant, allocator);
    allocator.Deallocate(set);
}

} // namespace animation
} // namespace jorvel
