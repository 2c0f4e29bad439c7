/*
 * Merges the bindings of several clips into one shared value layout and gives each clip tables
 * that lead from a shared slot to its own curve. CreateAnimationSetBindings collects the clips'
 * binding lists, folds them into a map while noting which transforms stay constant across the set,
 * sorts the entries and numbers the slots per value type. Only then can the per-clip tables and
 * the description of the values be written, as both rely on final slot numbers. Working data comes
 * from temporary memory, while whatever the result keeps comes from the caller's allocator, which
 * DestroyAnimationSetBindings needs again.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/ReserveKeyword.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipMuscle.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Runtime/jorvel/memory/Allocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VorlaEngine
{
namespace Animation
{
namespace
{
// Bindings that differ in rotation form or rotation order can share one entry, so the key may not
// equal the binding a clip was looked up with. Code that depends on the form has to ask the clip's
// own binding.
typedef core::hash_map<GenericBinding, BoundIndex, GenericBindingHashFunctor, GenericBindingValueArrayUnique> BindingMap;
typedef dynamic_array<GenericBinding> ClipBindingList;

// Bytes between the reference integers the clip evaluation reads.
constexpr int32_t kObjectCurveStride = 4;
// Absolute difference allowed per component, measured against the first clip's value and not the
// previous clip's, so small steps from clip to clip cannot add up unnoticed.
constexpr float kConstantTolerance = 1e-6f;
// Up to this many bytes of per-clip pointers live on the stack.
constexpr size_t kMaxStackClipBytes = 1992;

// Where a clip's constant curves begin and how many it has. Curve indices run through the streamed
// curves, then the dense ones, then the constants, so sampled is also the index of the first
// constant.
struct ClipCurveCounts
{
    // 64 bits wide so that the sum of two 32-bit counts cannot wrap.
    uint64_t sampled = 0;
    uint32_t constant = 0;
    const float* constantValues = nullptr;
};

ClipCurveCounts CountClipCurves(const jorvel::animation::ClipMuscleConstant& muscle)
{
    ClipCurveCounts counts;
    const jorvel::animation::Clip* clip = muscle.m_Clip.Get();
    // With all counts at zero, each transform binding of such a clip fails the range test in
    // UpdateConstantState and is treated as varying.
    if (clip == nullptr)
        return counts;
    counts.sampled = uint64_t(clip->m_StreamedClip.m_CurveCount) + clip->m_DenseClip.m_CurveCount;
    counts.constantValues = clip->m_ConstantClip.m_Data.Get();
    // A count without data is taken as zero, so the values are not read through a null pointer.
    counts.constant = counts.constantValues != nullptr ? clip->m_ConstantClip.m_CurveCount : 0;
    return counts;
}

// Moves an entry from unseen to constant to varying as the clips are visited, and never back. The
// first clip that holds the transform constant supplies the reference values; a later clip keeps
// the state only if its own values match them.
void UpdateConstantState(const GenericBinding& clipBinding, const GenericBinding& key, BoundIndex& bound, uint32_t curveIndex,
                         const ClipCurveCounts& counts)
{
    // Only transforms can be constant; floats, integers and references count as varying even when
    // their curve lies among the constants.
    if (curveIndex < counts.sampled || !IsTransformBinding(clipBinding))
    {
        bound.constantState = BoundIndex::kVarying;
        return;
    }
    // One varying clip settles it for the whole set, so later constants must not reset the state.
    if (bound.constantState == BoundIndex::kVarying)
        return;

    const uint32_t curveCount = uint32_t(GetCurveCountForBindingType(clipBinding.attribute));
    // Cannot go below zero, as indices under sampled have returned above. With 10 sampled curves
    // and 7 constants, a three-curve binding at index 12 reads constants 2 to 4; at index 15 it
    // would need 5 to 7, and 5 + 3 > 7 makes it varying.
    const uint64_t first = curveIndex - counts.sampled;
    // A damaged clip may name constants it does not hold, a quaternion's
    // values cannot be compared with Euler angles, nor angles of two rotation
    // orders with each other: count any as moving, which only costs the
    // evaluation of a transform that may not move.
    const bool otherForm = clipBinding.attribute != key.attribute ||
                           (clipBinding.attribute == kBindTransformEuler && clipBinding.customBindingType != key.customBindingType);
    if (first + curveCount > counts.constant || otherForm)
    {
        bound.constantState = BoundIndex::kVarying;
        return;
    }
    const float* values = counts.constantValues + first;
    if (bound.constantState == BoundIndex::kUnseen)
    {
        bound.constantState = BoundIndex::kConstant;
        for (uint32_t i = 0; i < curveCount; ++i)
            bound.constantValue[i] = values[i];
        return;
    }
    // Written as a negated <= so that a NaN, for which each comparison is false, counts as
    // varying.
    for (uint32_t i = 0; i < curveCount; ++i)
        if (!(std::fabs(values[i] - bound.constantValue[i]) <= kConstantTolerance))
            bound.constantState = BoundIndex::kVarying;
}

// An empty list gives null without allocating, which DestroyAnimationSetBindings skips. The array
// carries no length, so the caller stores the count beside it.
template<class T>
T* CopyToArray(const dynamic_array<T>& list, jorvel::memory::Allocator& allocator)
{
    if (list.empty())
        return nullptr;
    T* array = allocator.Construct<T>(list.size());
    if (array != nullptr)
        std::copy(list.begin(), list.end(), array);
    return array;
}

// count entries of 0xFFFF (no curve), or null for none.
int16_t* AllocateIndices(uint32_t count, jorvel::memory::Allocator& allocator)
{
    int16_t* indices = allocator.Construct<int16_t>(count);
    if (indices != nullptr)
        std::fill(indices, indices + count, int16_t(-1));
    return indices;
}

// Evaluation reads the indices as signed 16-bit, negatives meaning no curve:
// a larger curve index would wrap onto another curve, so it feeds nothing.
constexpr uint32_t kMaxCurveIndex = 0x7FFF;

// Bindings without a value carry slot -1, so the sign is tested before the cast to unsigned. A
// refused write leaves the entry at -1, which reads as no curve. Index 32767 is the last one
// stored.
void WriteIndex(int16_t* indices, uint32_t count, int32_t slot, uint32_t curveIndex)
{
    if (indices != nullptr && slot >= 0 && uint32_t(slot) < count && curveIndex <= kMaxCurveIndex)
        indices[slot] = int16_t(curveIndex);
}

// Counts whole bindings, not curves: a position takes one slot although it spans several curves.
// While slots are being assigned, each counter is also the next free index of its type.
struct SlotCounts
{
    uint32_t position = 0;
    uint32_t rotation = 0;
    uint32_t scale = 0;
    uint32_t floats = 0;
    uint32_t ints = 0;
    uint32_t pptrs = 0;
};

// Fills one clip's tables, which are sized for the whole set so that a slot number means the same
// in each clip. Slots this clip does not animate keep -1. The map must already hold final slot
// numbers.
void BuildClipBindings(const ClipBindingList& clipBindings, const jorvel::animation::ClipMuscleConstant& muscle, const BindingMap& map,
                       const SlotCounts& slots, jorvel::animation::AnimationSet::Clip& entry, jorvel::memory::Allocator& allocator)
{
    jorvel::animation::ClipBindings& out = entry.m_Bindings;
    // References share the integer table and sit behind the plain integers, so each bound check on
    // it uses the sum.
    const uint32_t intSlots = slots.ints + slots.pptrs;
    out.m_PositionCount = slots.position;
    out.m_PositionIndex.Set(AllocateIndices(slots.position, allocator));
    out.m_QuaternionCount = slots.rotation;
    out.m_QuaternionIndex.Set(AllocateIndices(slots.rotation, allocator));
    // Same size as the quaternion table, since both forms share rotation slots. A rotation binding
    // writes to just one of the two, and the other entry stays -1.
    out.m_EulerIndex.Set(AllocateIndices(slots.rotation, allocator));
    out.m_EulerRotationOrder.Set(allocator.Construct<uint8_t>(slots.rotation));
    out.m_ScaleCount = slots.scale;
    out.m_ScaleIndex.Set(AllocateIndices(slots.scale, allocator));
    out.m_FloatCount = slots.floats;
    out.m_FloatIndex.Set(AllocateIndices(slots.floats, allocator));
    out.m_IntCount = intSlots;
    out.m_IntIndex.Set(AllocateIndices(intSlots, allocator));
    out.m_IntReference.Set(allocator.Construct<int16_t>(intSlots));

    // Rebuilt as a running sum over the clip's list in its own order. A three-curve binding
    // followed by a single-curve one gives indices 0 and 3.
    uint32_t curveIndex = 0;
    uint32_t lastVaryingEnd = 0;
    for (const GenericBinding& binding : clipBindings)
    {
        const uint32_t curveCount = uint32_t(GetCurveCount(binding));
        BindingMap::const_iterator found = map.lookup(binding);
        if (found != map.end())
        {
            const BoundIndex& bound = found->second;
            switch (bound.valueType)
            {
                case jorvel::kFloatType:
                    WriteIndex(out.m_FloatIndex.Get(), slots.floats, bound.valueIndex, curveIndex);
                    break;
                case jorvel::kInt32Type:
                    WriteIndex(out.m_IntIndex.Get(), intSlots, bound.valueIndex, curveIndex);
                    // Marks the slot as an object reference, to tell it from a plain integer in
                    // the same table.
                    if (binding.pptrCurve && out.m_IntReference.Get() != nullptr && bound.valueIndex >= 0 && uint32_t(bound.valueIndex) < intSlots)
                        out.m_IntReference[bound.valueIndex] = 1;
                    break;
                case jorvel::kPositionType:
                    WriteIndex(out.m_PositionIndex.Get(), slots.position, bound.valueIndex, curveIndex);
                    break;
                case jorvel::kScaleType:
                    WriteIndex(out.m_ScaleIndex.Get(), slots.scale, bound.valueIndex, curveIndex);
                    break;
                case jorvel::kQuaternionType:
                    // Tests the clip's binding and not the map's key: one clip may store this
                    // rotation as a quaternion and another as Euler angles, under the same entry.
                    if (binding.attribute == kBindTransformEuler)
                    {
                        WriteIndex(out.m_EulerIndex.Get(), slots.rotation, bound.valueIndex, curveIndex);
                        // The rotation order is kept per clip and slot, because clips sharing the
                        // slot may use different orders.
                        if (out.m_EulerRotationOrder.Get() != nullptr && bound.valueIndex >= 0 && uint32_t(bound.valueIndex) < slots.rotation)
                            out.m_EulerRotationOrder[bound.valueIndex] = binding.customBindingType;
                    }
                    else if (binding.attribute == kBindTransformRotation)
                        WriteIndex(out.m_QuaternionIndex.Get(), slots.rotation, bound.valueIndex, curveIndex);
                    break;
                default:
                    break;
            }
            // The state covers the whole set, so a curve that is constant in this clip still
            // counts if another clip moves it. With varying curves 0 to 2, constants 3 to 5, a
            // varying curve 6 and constants after it, the end is 7.
            if (bound.constantState == BoundIndex::kVarying)
                lastVaryingEnd = curveIndex + curveCount;
        }
        // Advances for bindings without a slot too; otherwise the indices of the curves after them
        // would shift.
        curveIndex += curveCount;
    }

    int32_t largestMuscleCurve = -1;
    for (int32_t index : muscle.m_CurveIndexArray)
        largestMuscleCurve = std::max(largestMuscleCurve, index);
    // Curves the muscle data refers to must stay within the count even if no varying binding
    // reaches that far. With no such curve, -1 cast to unsigned plus 1 wraps to 0 and adds
    // nothing; a largest index of 41 asks for 42.
    entry.m_TotalUsedOptimizedCurveCount = std::max(lastVaryingEnd, uint32_t(largestMuscleCurve) + 1u);
}

// The clip keeps its references; the set gets its own copy of their IDs.
void CopyReferenceTable(const AnimationClip& clip, jorvel::animation::ClipBindings& out, jorvel::memory::Allocator& allocator)
{
    const dynamic_array<PPtr<Object>>& references = clip.GetObjectReferences();
    if (references.empty())
        return;
    int32_t* ids = allocator.Construct<int32_t>(references.size());
    if (ids == nullptr)
        return;
    for (size_t i = 0; i < references.size(); ++i)
        ids[i] = references[i].GetInstanceID();
    // The size is in bytes, so 3 references give 12. It is set only once the allocation has
    // succeeded, together with the pointer.
    out.m_ReferenceTableSize = uint32_t(references.size() * sizeof(int32_t));
    out.m_ReferenceTable.Set(reinterpret_cast<uint8_t*>(ids));
}

// Describes the values in the order floats, integers, references, transforms. Each entry holds a
// key, a type and an index that counts within its type, and these indices have to agree with the
// slots assigned in CreateAnimationSetBindings.
jorvel::ValueArrayConstant* CreateValuesConstant(const dynamic_array<GenericBinding>& floats, const dynamic_array<GenericBinding>& ints,
                                                 const dynamic_array<GenericBinding>& pptrs,
                                                 const dynamic_array<TransformBinding>& transforms, jorvel::memory::Allocator& allocator)
{
    const uint32_t count = uint32_t(floats.size() + ints.size() + pptrs.size() + transforms.size());
    // The float type is only a starting value, as each entry is overwritten below.
    jorvel::ValueArrayConstant* constant = jorvel::CreateValueArrayConstant(jorvel::kFloatType, count, allocator);
    // Filling assumes room for exactly count entries, so a result of another size is handed back
    // unfilled.
    if (constant == nullptr || constant->m_Count != count)
        return constant;
    jorvel::ValueConstant* values = constant->m_ValueArray.Get();
    uint32_t at = 0;
    for (uint32_t i = 0; i < floats.size(); ++i)
        values[at++] = {floats[i].attribute, jorvel::kFloatType, i};
    for (uint32_t i = 0; i < ints.size(); ++i)
        values[at++] = {ints[i].attribute, jorvel::kInt32Type, i};
    // Continues after the integers: with 2 integers, reference 0 has index 2, the same offset the
    // slot assignment adds.
    for (uint32_t i = 0; i < pptrs.size(); ++i)
        values[at++] = {pptrs[i].attribute, jorvel::kInt32Type, uint32_t(ints.size()) + i};
    // The list keeps the sorted order in which slots were handed out, so counting per kind arrives
    // at the same numbers again.
    uint32_t position = 0, rotation = 0, scale = 0;
    for (const TransformBinding& transform : transforms)
    {
        switch (BindingKind(transform.attribute))
        {
            case kBindTransformPosition: values[at++] = {transform.pathHash, jorvel::kPositionType, position++}; break;
            case kBindTransformRotation: values[at++] = {transform.pathHash, jorvel::kQuaternionType, rotation++}; break;
            // The list holds only the three kinds.
            default: values[at++] = {transform.pathHash, jorvel::kScaleType, scale++}; break;
        }
    }
    return constant;
}
// The float keyed "GravityWeight", or -1. Transforms are keyed by path: one
// named so must not pass for the weight, whose index is read as a float's.
int32_t FindGravityWeight(const jorvel::ValueArrayConstant* constant, uint32_t floatCount)
{
    // Floats come first in the description, so an index below floatCount is a float. With 2
    // floats, a match at index 2 or later belongs to another type and gives -1.
    const int32_t index = jorvel::FindValueIndex(constant, jorvel::CRCKey(jorvel::eGravityWeight));
    return index >= 0 && uint32_t(index) < floatCount ? index : -1;
}
} // namespace

// Returns null when the set or the result struct cannot be allocated. A null clip or one without
// runtime data keeps its place in the set but contributes no bindings. The clips' binding lists
// are used in place, so they must not change during the call.
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, size_t clipCount, jorvel::memory::Allocator& allocator)
{
    jorvel::animation::AnimationSet* set = jorvel::animation::CreateAnimationSet(uint32_t(clipCount), allocator);
    if (set == nullptr)
        return nullptr;
    set->m_ObjectCurveStride = kObjectCurveStride;

    // Per clip, its bindings when it has runtime data, else null.
    const ClipBindingList* stackLists[kMaxStackClipBytes / sizeof(void*)];
    // With 8-byte pointers, up to 249 clips fit on the stack; more take a temporary block that is
    // freed further down.
    const size_t listBytes = clipCount * sizeof(void*);
    const ClipBindingList** clipLists = listBytes <= kMaxStackClipBytes
                                            ? stackLists
                                            : static_cast<const ClipBindingList**>(VORLA_MALLOC_ALIGNED(kMemTempAlloc, listBytes, alignof(void*)));

    for (size_t c = 0; c < clipCount; ++c)
    {
        clipLists[c] = nullptr;
        AnimationClip* clip = clips[c];
        if (clip == nullptr)
            continue;
        // Set before the runtime data is checked, so a clip without any is still named in its
        // entry.
        set->m_ClipConstant[c].m_Clip = clip;
        const jorvel::animation::ClipMuscleConstant* muscle = clip->GetRuntimeAsset();
        if (muscle == nullptr)
            continue;
        // A single clip with motion or root curves raises the flag for the whole set.
        if (jorvel::animation::HasMotionCurves(*muscle) || jorvel::animation::HasRootCurves(*muscle))
            set->m_RootMotionFlag = 1;
        clipLists[c] = &clip->GetGenericBindings();
        CopyReferenceTable(*clip, set->m_ClipConstant[c].m_Bindings, allocator);
    }

    BindingMap map(kMemTempAlloc);
    for (size_t c = 0; c < clipCount; ++c)
    {
        if (clipLists[c] == nullptr)
            continue;
        const ClipCurveCounts counts = CountClipCurves(*clips[c]->GetRuntimeAsset());
        // Restarts per clip and advances by the same curve counts as in BuildClipBindings, so both
        // passes mean the same curve by an index.
        uint32_t curveIndex = 0;
        for (const GenericBinding& binding : *clipLists[c])
        {
            std::pair<BindingMap::iterator, bool> entry = map.insert(binding, BoundIndex());
            // Runs for new and existing entries alike. The stored key is passed next to the clip's
            // binding so that a difference in rotation form is noticed.
            UpdateConstantState(binding, entry.first->first, entry.first->second, curveIndex, counts);
            curveIndex += uint32_t(GetCurveCount(binding));
        }
    }

    // Holds pointers to the keys and values inside the map, so nothing may be inserted into the
    // map from here on. Slot numbers written through them are what BuildClipBindings later finds
    // by lookup.
    dynamic_array<BoundBinding> sorted(kMemTempAlloc);
    sorted.reserve(map.size());
    for (BindingMap::iterator it = map.begin(); it != map.end(); ++it)
        sorted.push_back(BoundBinding{&it->first, &it->second});
    // Slot numbers follow this order instead of the map's iteration order.
    std::sort(sorted.begin(), sorted.end(), BindingSort());

    SlotCounts slots;
    for (BoundBinding& pair : sorted)
    {
        const GenericBinding& binding = *pair.binding;
        BoundIndex& bound = *pair.index;
        if (IsTransformBinding(binding))
        {
            switch (binding.attribute)
            {
                case kBindTransformPosition: bound.valueType = jorvel::kPositionType; bound.valueIndex = int32_t(slots.position++); break;
                case kBindTransformScale: bound.valueType = jorvel::kScaleType; bound.valueIndex = int32_t(slots.scale++); break;
                case kBindTransformRotation:
                // Quaternion and Euler bindings draw from one counter, as evaluation delivers both
                // into the same rotation values.
                case kBindTransformEuler: bound.valueType = jorvel::kQuaternionType; bound.valueIndex = int32_t(slots.rotation++); break;
                // A transform attribute of no known kind gets no slot; the list pass further down
                // skips it by the same value type.
                default: bound.valueType = BoundIndex::kNoValueType; bound.valueIndex = -1; break;
            }
        }
        // A binding flagged both ways is an object reference here as in the
        // lists and the clip maps, so its slot, its list and its flag agree.
        else if (binding.pptrCurve)
        {
            bound.valueType = jorvel::kInt32Type;
            // Provisional, counted from 0, because the number of integers is known only after this
            // loop. With 3 integers, the first reference moves from 0 to 3 below.
            bound.valueIndex = int32_t(slots.pptrs++);
        }
        else if (binding.intCurve)
        {
            bound.valueType = jorvel::kInt32Type;
            bound.valueIndex = int32_t(slots.ints++);
        }
        else if (IsMuscleBinding(binding))
        {
            // Muscle curves take no value slot and appear in none of the lists, but their curves
            // still advance the index in BuildClipBindings.
            bound.valueType = BoundIndex::kNoValueType;
            bound.valueIndex = -1;
        }
        else
        {
            bound.valueType = jorvel::kFloatType;
            bound.valueIndex = int32_t(slots.floats++);
        }
    }
    // Integers take the first integer slots, object references the ones after them.
    for (BoundBinding& pair : sorted)
        if (!IsTransformBinding(*pair.binding) && pair.binding->pptrCurve)
            pair.index->valueIndex += int32_t(slots.ints);

    // The lists are filled with the same tests in the same order as the slots above, so an entry's
    // position in its list is its slot number within that kind. Changing one loop means changing
    // the other.
    dynamic_array<GenericBinding> floats(kMemTempAlloc), ints(kMemTempAlloc), pptrs(kMemTempAlloc);
    dynamic_array<TransformBinding> transforms(kMemTempAlloc);
    dynamic_array<float> constantValues(kMemTempAlloc);
    uint32_t animatedTransformCount = 0;
    for (const BoundBinding& pair : sorted)
    {
        const GenericBinding& binding = *pair.binding;
        if (IsTransformBinding(binding))
        {
            // Without a slot a transform binding has no value to name.
            if (pair.index->valueType == BoundIndex::kNoValueType)
                continue;
            transforms.push_back(TransformBinding{binding.pathHash, binding.attribute});
            // Ends up just past the last varying transform: for varying, varying, constant it is
            // 2. Values of constant transforms are appended back to back in list order, as many
            // floats as the binding has curves.
            if (pair.index->constantState == BoundIndex::kVarying)
                animatedTransformCount = uint32_t(transforms.size());
            else
                for (int i = 0; i < GetCurveCountForBindingType(binding.attribute); ++i)
                    constantValues.push_back(pair.index->constantValue[i]);
        }
        else if (binding.pptrCurve)
            pptrs.push_back(binding);
        else if (binding.intCurve)
            ints.push_back(binding);
        else if (!IsMuscleBinding(binding))
            floats.push_back(binding);
    }

    // Has to come after the reference slots were shifted, and before clipLists is freed.
    for (size_t c = 0; c < clipCount; ++c)
        if (clipLists[c] != nullptr)
            BuildClipBindings(*clipLists[c], *clips[c]->GetRuntimeAsset(), map, slots, set->m_ClipConstant[c], allocator);

    // Comparing with the stack array tells whether a temporary block was taken.
    if (clipLists != stackLists)
        VORLA_FREE(kMemTempAlloc, clipLists);

    set->m_DynamicFullValuesConstant = CreateValuesConstant(floats, ints, pptrs, transforms, allocator);
    set->m_GravityWeightIndex = FindGravityWeight(set->m_DynamicFullValuesConstant, uint32_t(floats.size()));

    AnimationSetBindings* result = allocator.Construct<AnimationSetBindings>();
    if (result == nullptr)
    {
        // The set is not yet owned by any result, so it is released here. The temporary lists free
        // themselves.
        jorvel::animation::DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    result->floatBindingsCount = uint32_t(floats.size());
    result->floatBindings = CopyToArray(floats, allocator);
    result->intBindingsCount = uint32_t(ints.size());
    result->intBindings = CopyToArray(ints, allocator);
    result->pptrBindingsCount = uint32_t(pptrs.size());
    result->pptrBindings = CopyToArray(pptrs, allocator);
    result->animatedTransformCount = animatedTransformCount;
    result->transformBindingsCount = uint32_t(transforms.size());
    result->transformBindings = CopyToArray(transforms, allocator);
    result->constantTransformValueCount = uint32_t(constantValues.size());
    result->constantTransformValues = CopyToArray(constantValues, allocator);
    result->animationSet = set;
    return result;
}

// Releases what CreateAnimationSetBindings built and accepts null. The allocator must be the one
// used for creation.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, jorvel::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Empty lists were stored as null, so each pointer is tested before it is returned to the
    // allocator.
    for (void* array : {static_cast<void*>(bindings->floatBindings), static_cast<void*>(bindings->pptrBindings),
                        static_cast<void*>(bindings->intBindings), static_cast<void*>(bindings->transformBindings),
                        static_cast<void*>(bindings->constantTransformValues)})
        if (array != nullptr)
            allocator.Deallocate(array);
    // Must precede freeing the struct, which holds the only pointer to the set used here.
    jorvel::animation::DestroyAnimationSet(bindings->animationSet, allocator);
    allocator.Deallocate(bindings);
}

} // namespace Animation
} // namespace VorlaEngine
