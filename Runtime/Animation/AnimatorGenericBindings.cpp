/*
 * Turns a set of animation bindings into curves bound to live transforms and objects, together
 * with the default values and index maps that evaluation reads. Both create functions walk the
 * hierarchy into a map of path hashes, work out how many transform bindings must be written,
 * allocate the result, bind its curves and end in FinishGenericBindings. With a hierarchy the
 * transform curves point at scene transforms; without one, transform values are addressed by
 * skeleton node and no transform curves are made. Binding order carries meaning: constant
 * transforms lie at the end, and a value's index is its ordinal among positions, rotations or
 * scales.
 */
#include "Runtime/Animation/AnimatorGenericBindings.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/BoundCurve.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/crc32.h"
#include "Runtime/jorvel/human/Human.h"

#include <cmath>
#include <cstring>

namespace VorlaEngine
{
namespace Animation
{
namespace
{
// An absolute limit for each component, the same for positions, quaternions, degrees and scales:
// 1.000005 matches 1, 1.00002 does not.
constexpr float kConstantMatchTolerance = 1e-5f;
constexpr float kRadiansToDegrees = 57.295776f;

const jorvel::skeleton::Skeleton* AvatarSkeleton(const jorvel::animation::AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// Zero without an avatar or skeleton, which makes CreateControllerBindingConstant leave out the
// node map.
uint32_t SkeletonCount(const jorvel::animation::AvatarConstant* avatar)
{
    const jorvel::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    return skeleton != nullptr ? skeleton->m_Count : 0;
}

// Gives -1 without a skeleton, so callers treat a missing skeleton like a path that no node has.
int32_t FindSkeletonNode(const jorvel::animation::AvatarConstant* avatar, uint32_t pathHash)
{
    const jorvel::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    return skeleton != nullptr ? jorvel::skeleton::SkeletonFindNode(skeleton, pathHash) : -1;
}

// The avatar's default pose, falling back to its skeleton pose.
const jorvel::skeleton::SkeletonPose* AvatarDefaultPose(const jorvel::animation::AvatarConstant* avatar)
{
    if (avatar == nullptr)
        return nullptr;
    const jorvel::skeleton::SkeletonPose* pose = avatar->m_DefaultPose.Get();
    return pose != nullptr ? pose : avatar->m_AvatarSkeletonPose.Get();
}

// A human with an empty skeleton does not count, so its avatar's transforms are bound like those
// of a generic one.
bool HasHumanSkeleton(const jorvel::animation::AvatarConstant* avatar)
{
    const jorvel::human::Human* human = avatar != nullptr ? avatar->m_Human.Get() : nullptr;
    const jorvel::skeleton::Skeleton* skeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    return skeleton != nullptr && skeleton->m_Count > 0;
}

// The human skeleton node of an avatar node, -1 for none.
int32_t HumanNodeOf(const jorvel::animation::AvatarConstant* avatar, int32_t node)
{
    // A transform outside the skeleton is mapped with node -1, and that is caught here before the
    // reverse table is indexed.
    if (avatar == nullptr || node < 0 || uint32_t(node) >= avatar->m_HumanSkeletonReverseIndexCount)
        return -1;
    const int32_t* reverse = avatar->m_HumanSkeletonReverseIndexArray.Get();
    return reverse != nullptr ? reverse[node] : -1;
}

// Takes the angles in ZXY order and scales them from radians: a quarter turn of about 1.5708 is
// stored as about 90.
void ToDegrees(const Quaternionf& q, float out[3])
{
    const Vector3f euler = QuaternionToEuler(q, math::kOrderZXY);
    out[0] = euler.x * kRadiansToDegrees;
    out[1] = euler.y * kRadiansToDegrees;
    out[2] = euler.z * kRadiansToDegrees;
}

// Reads the current local value in the layout of the set's constants, so the two can be compared
// number by number. A quaternion fills four floats and the other forms three; whatever is not a
// position, quaternion or scale is read as Euler degrees.
void ReadTransform(const Transform& transform, uint32_t attribute, float out[4])
{
    switch (attribute)
    {
        case kBindTransformPosition:
        {
            const Vector3f v = transform.GetLocalPosition();
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
            break;
        }
        case kBindTransformRotation:
        {
            const Quaternionf q = transform.GetLocalRotation();
            out[0] = q.x, out[1] = q.y, out[2] = q.z, out[3] = q.w;
            break;
        }
        case kBindTransformScale:
        {
            const Vector3f v = transform.GetLocalScale();
            out[0] = v.x, out[1] = v.y, out[2] = v.z;
            break;
        }
        default: ToDegrees(transform.GetLocalRotation(), out); break;
    }
}

// Does for a skeleton pose what ReadTransform does for a scene transform. The two layouts must
// stay alike, since both are compared with the same constants.
void ReadPose(const math::trsX& x, uint32_t attribute, float out[4])
{
    switch (attribute)
    {
        case kBindTransformPosition: out[0] = x.t.x, out[1] = x.t.y, out[2] = x.t.z; break;
        case kBindTransformRotation: out[0] = x.q.x, out[1] = x.q.y, out[2] = x.q.z, out[3] = x.q.w; break;
        case kBindTransformScale: out[0] = x.s.x, out[1] = x.s.y, out[2] = x.s.z; break;
        default: ToDegrees(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), out); break;
    }
}

// Ordinals per value kind: positions, rotations (both forms), scales.
struct KindOrdinals
{
    uint32_t position = 0;
    uint32_t rotation = 0;
    uint32_t scale = 0;

    // The attribute's ordinal, then counts it; -1 for an attribute of no kind.
    int32_t Next(uint32_t attribute)
    {
        // BindingKind folds both rotation forms into one, so they share a counter. Position,
        // quaternion, Euler, position gives 0, 0, 1, 1.
        switch (BindingKind(attribute))
        {
            case kBindTransformPosition: return int32_t(position++);
            case kBindTransformRotation: return int32_t(rotation++);
            case kBindTransformScale: return int32_t(scale++);
            default: return -1;
        }
    }
};

// Siblings of the same name have the same path hash. The first in the depth-first map wins, so its
// namesakes are not animated by path.
int32_t FirstMappedWithPath(const dynamic_array<BoundTransform>& map, uint32_t pathHash)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].pathHash == pathHash)
            return int32_t(i);
    return -1;
}

// Must not be asked for node -1: transforms outside the skeleton carry that index, and the first
// of them would be taken for a match.
int32_t FirstMappedWithNode(const dynamic_array<BoundTransform>& map, int32_t node)
{
    for (size_t i = 0; i < map.size(); ++i)
        if (map[i].skeletonIndex == node)
            return int32_t(i);
    return -1;
}

// The alignment must be a power of two for the mask to work: 20 aligned to 8 is 27 with the low
// three bits cleared, which is 24.
size_t AlignUp(size_t size, size_t alignment)
{
    return (size + alignment - 1) & ~(alignment - 1);
}

// The header and every array in one block, all curves unbound.
AnimatorGenericBindingConstant* AllocateGenericBindings(uint32_t transformCount, const AnimationSetBindings& set, uint32_t exposedCount,
                                                        jorvel::memory::Allocator& allocator)
{
    // Widened before the addition, so the sum of the counts is not formed in 32 bits.
    const size_t curveCount = size_t(transformCount) + set.floatBindingsCount + set.intBindingsCount + set.pptrBindingsCount;
    const size_t curvesAt = AlignUp(sizeof(AnimatorGenericBindingConstant), alignof(BoundCurve));
    // The flags are single bytes and come last, so they need no padding after the curves.
    const size_t flagsAt = curvesAt + curveCount * sizeof(BoundCurve);
    void* block = allocator.Allocate(flagsAt + exposedCount, alignof(AnimatorGenericBindingConstant));
    if (block == nullptr)
        return nullptr;
    uint8_t* bytes = static_cast<uint8_t*>(block);
    AnimatorGenericBindingConstant* bindings = new (block) AnimatorGenericBindingConstant;
    BoundCurve* curves = reinterpret_cast<BoundCurve*>(bytes + curvesAt);
    for (size_t i = 0; i < curveCount; ++i)
        new (curves + i) BoundCurve;
    // Hands out consecutive ranges by moving the captured cursor, so the order of the calls fixes
    // the layout. Counts of 2, 0 and 3 give offset 0, null and offset 2; an empty range is null
    // instead of the start of its neighbour.
    auto take = [&curves](uint32_t count) {
        BoundCurve* first = count > 0 ? curves : nullptr;
        curves += count;
        return first;
    };
    bindings->transformBindingsCount = transformCount;
    bindings->transformBindings = take(transformCount);
    bindings->genericBindingsCount = set.floatBindingsCount;
    bindings->genericBindings = take(set.floatBindingsCount);
    bindings->genericIntBindingsCount = set.intBindingsCount;
    bindings->genericIntBindings = take(set.intBindingsCount);
    bindings->genericPPtrBindingsCount = set.pptrBindingsCount;
    bindings->genericPPtrBindings = take(set.pptrBindingsCount);
    if (exposedCount > 0)
    {
        bindings->exposedScaleFlags = bytes + flagsAt;
        std::memset(bindings->exposedScaleFlags, 0, exposedCount);
    }
    return bindings;
}

// The set's value count less the transform bindings that are not written
// (the transforms come last in the value constant, constant ones at the end).
uint32_t WrittenValueCount(const AnimationSetBindings& set, uint32_t writtenTransforms)
{
    const jorvel::ValueArrayConstant* constant = set.animationSet != nullptr ? set.animationSet->m_DynamicFullValuesConstant : nullptr;
    const uint32_t count = constant != nullptr ? constant->m_Count : 0;
    // With 10 values and 4 of 6 transform bindings written, 2 are dropped and 8 remain. The
    // written count must not exceed the set's transform count, or this unsigned subtraction would
    // wrap.
    const uint32_t dropped = set.transformBindingsCount - writtenTransforms;
    return count > dropped ? count - dropped : 0;
}

// Lets BindCurves serve both the plain and the object reference binding of the cache.
typedef const Vorla::Type* (GenericAnimationBindingCache::*BindFunction)(const GenericBinding&, Transform&, BoundCurve&);

// Binds each binding on the mapped transform the lookup gives (-1: unbound).
template<class Lookup>
void BindCurves(const GenericBinding* bindings, uint32_t count, BoundCurve* curves, const dynamic_array<BoundTransform>& map,
                BindFunction bind, Lookup lookup)
{
    GenericAnimationBindingCache* cache = GetGenericAnimationBindingCachePtr();
    // Without the cache the curves simply stay unbound, and the bindings are still completed.
    if (cache == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int32_t mapped = lookup(bindings[i]);
        // A binding without a transform leaves its curve at kUnbound, which
        // InitializeDefaultValues checks before it reads the curve.
        if (mapped >= 0 && map[mapped].transform != nullptr)
            (cache->*bind)(bindings[i], *map[mapped].transform, curves[i]);
    }
}

// Integer curves are bound by the same function as float curves; object references have their own.
// The lookup is the part that differs between the two create functions.
template<class Lookup>
void BindGenericCurves(const AnimationSetBindings& set, AnimatorGenericBindingConstant& bindings, const dynamic_array<BoundTransform>& map,
                       Lookup lookup)
{
    BindCurves(set.floatBindings, set.floatBindingsCount, bindings.genericBindings, map, &GenericAnimationBindingCache::BindGeneric, lookup);
    BindCurves(set.pptrBindings, set.pptrBindingsCount, bindings.genericPPtrBindings, map, &GenericAnimationBindingCache::BindPPtrGeneric,
               lookup);
    BindCurves(set.intBindings, set.intBindingsCount, bindings.genericIntBindings, map, &GenericAnimationBindingCache::BindGeneric, lookup);
}

// Controller binding constant, transform map, callbacks and default values;
// false (and the bindings gone) when the constant cannot be made.
bool FinishGenericBindings(const AnimationSetBindings& set, AnimatorGenericBindingConstant& bindings, uint32_t written,
                           const int32_t* transformIndices, const dynamic_array<BoundTransform>& map,
                           const jorvel::animation::AvatarConstant* avatar, bool hierarchy, bool allowConstantOptimization,
                           jorvel::memory::Allocator& allocator)
{
    const jorvel::ValueArrayConstant* values = set.animationSet != nullptr ? set.animationSet->m_DynamicFullValuesConstant : nullptr;
    bindings.controllerBindingConstant =
        CreateControllerBindingConstant(set.animationSet, values, WrittenValueCount(set, written), avatar, allocator);
    if (bindings.controllerBindingConstant == nullptr)
    {
        // No callbacks are registered at this point, so the block can go without unregistering.
        // The caller's pointer is dead afterwards, and it has to return null at once.
        bindings.~AnimatorGenericBindingConstant();
        allocator.Deallocate(&bindings);
        return false;
    }
    // Has to precede the default values, which are read through this node map when there is no
    // hierarchy.
    BindControllerTQSMap(set, AvatarSkeleton(avatar), written, transformIndices, map, hierarchy,
                         bindings.controllerBindingConstant->m_SkeletonTQSMap);
    RegisterGenericBindingObjects(bindings);
    InitializeDefaultValues(bindings, avatar, hierarchy);
    // True only if not one constant transform had to be written. With 5 animated transforms, 5
    // written gives true and 7 written gives false. SetupPlayableConstant passes it on as
    // m_UseTableCurveCount.
    bindings.constantTransformsMatch = allowConstantOptimization && written == set.animatedTransformCount;
    return true;
}
} // namespace

// Extends a running CRC register by one path element. The register is not the finished hash:
// PathHashOf makes that, and the register itself is passed on to the children.
uint32_t AppendPathToHash(uint32_t crcRegister, const char* name)
{
    // The table has to be filled before it is read below.
    jorvel::crc32_table::init_table();
    const uint32_t* table = jorvel::crc32_table::table;
    // The separator goes before every element but the first, so adding Hips and then Spine hashes
    // Hips/Spine. A null name counts as empty.
    if (crcRegister != kPathHashStart)
        crcRegister = table[(crcRegister ^ uint8_t('/')) & 0xFFu] ^ (crcRegister >> 8);
    for (const char* c = name != nullptr ? name : ""; *c != '\0'; ++c)
        crcRegister = table[(crcRegister ^ uint8_t(*c)) & 0xFFu] ^ (crcRegister >> 8);
    return crcRegister;
}

// Adds the transform and then its children, depth first, so the first entry is the transform the
// walk starts from. Started with kPathHashStart, that one has the empty path: its own name is not
// part of the children's paths.
void GenerateTransformBindingMapRecursive(Transform& transform, uint32_t pathRegister, dynamic_array<BoundTransform>& out,
                                          const jorvel::animation::AvatarConstant* avatar, bool useSkeletonPaths)
{
    BoundTransform entry;
    entry.pathHash = PathHashOf(pathRegister);
    entry.transform = &transform;
    // The skeleton index comes either from the skeleton's own paths or from the position of the
    // hash in the avatar's name array, where the first match ends the search. A transform in
    // neither stays in the map with -1, as generic curves may still be bound on it.
    if (useSkeletonPaths)
        entry.skeletonIndex = FindSkeletonNode(avatar, entry.pathHash);
    else if (avatar != nullptr && avatar->m_SkeletonNameIDArray.Get() != nullptr)
    {
        const uint32_t* names = avatar->m_SkeletonNameIDArray.Get();
        for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount && entry.skeletonIndex == -1; ++i)
            if (names[i] == entry.pathHash)
                entry.skeletonIndex = int32_t(i);
    }
    out.push_back(entry);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        // The register is passed by value, so each sibling continues from the parent's path and
        // not from the sibling before it.
        GenerateTransformBindingMapRecursive(child, AppendPathToHash(pathRegister, child.GetName()), out, avatar, useSkeletonPaths);
    }
}

// Returns how many leading transform bindings must be written. Those from animatedTransformCount
// on are constant, and one may be dropped only if it and everything after it already hold their
// values. With 3 animated of 6 bindings and a mismatch only at index 4 the result is 5, so the
// matching one at index 3 is still written.
uint32_t CalculateTransformBindingSizeBasedOnConstantOptimization(const AnimationSetBindings& set,
                                                                  const dynamic_array<BoundTransform>& transforms,
                                                                  const int32_t* transformIndices,
                                                                  const jorvel::animation::AvatarConstant* avatar, bool hasTransformHierarchy)
{
    uint32_t result = set.animatedTransformCount;
    // Without constant bindings there is nothing to drop; the result is capped at the number of
    // bindings that exist.
    if (result >= set.transformBindingsCount)
        return set.transformBindingsCount;
    const jorvel::skeleton::SkeletonPose* defaultPose = AvatarDefaultPose(avatar);
    uint32_t offset = 0;
    for (uint32_t i = set.animatedTransformCount; i < set.transformBindingsCount; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        const uint32_t curveCount = uint32_t(GetCurveCountForBindingType(binding.attribute));
        // The offset moves on before any of the skips below, so later bindings still find their
        // own constants. After a binding of 3 values and one of 4, the third starts at 7.
        const uint32_t first = offset;
        offset += curveCount;
        // A set whose constants run short cannot prove a match: keep it written.
        if (set.constantTransformValues == nullptr || first + curveCount > set.constantTransformValueCount)
        {
            result = i + 1;
            continue;
        }
        float current[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (hasTransformHierarchy)
        {
            const int32_t mapped = transformIndices != nullptr ? transformIndices[i] : -1;
            // A binding without a transform has no target that could differ, so it does not raise
            // the count.
            if (mapped < 0 || size_t(mapped) >= transforms.size() || transforms[mapped].transform == nullptr)
                continue;
            ReadTransform(*transforms[mapped].transform, binding.attribute, current);
        }
        else
        {
            const int32_t node = FindSkeletonNode(avatar, binding.pathHash);
            // The same holds for a path that is not in the skeleton, or when there is no pose to
            // compare with.
            if (node < 0 || defaultPose == nullptr || uint32_t(node) >= defaultPose->m_Count)
                continue;
            ReadPose(defaultPose->m_X[node], binding.attribute, current);
        }
        const float* constant = set.constantTransformValues + first;
        for (uint32_t k = 0; k < curveCount; ++k)
            if (!(std::fabs(current[k] - constant[k]) <= kConstantMatchTolerance))
            {
                result = i + 1;
                break;
            }
    }
    return result;
}

// Makes the value layout, the default value array and, for an avatar with a skeleton, the node
// map. The result is complete or null, so later code tests just the pointer to it.
jorvel::animation::ControllerBindingConstant* CreateControllerBindingConstant(jorvel::animation::AnimationSet* animationSet,
                                                                               const jorvel::ValueArrayConstant* valuesConstant,
                                                                               uint32_t valueCount,
                                                                               const jorvel::animation::AvatarConstant* avatar,
                                                                               jorvel::memory::Allocator& allocator)
{
    jorvel::animation::ControllerBindingConstant* constant = allocator.Construct<jorvel::animation::ControllerBindingConstant>();
    if (constant == nullptr)
        return nullptr;
    constant->m_AnimationSet = animationSet;
    // Copying only valueCount entries cuts off the constant transforms that are not written.
    // Without a source an empty layout is made, so the default array can still be created.
    constant->m_DynamicValuesConstant = valuesConstant != nullptr
                                            ? jorvel::CreateValueArrayConstantCopy(*valuesConstant, valueCount, allocator)
                                            : jorvel::CreateValueArrayConstant(jorvel::kFloatType, 0, allocator);
    if (constant->m_DynamicValuesConstant != nullptr)
        constant->m_DynamicValuesDefault = jorvel::CreateValueArray(*constant->m_DynamicValuesConstant, allocator);
    const uint32_t nodes = SkeletonCount(avatar);
    if (nodes > 0)
        constant->m_SkeletonTQSMap = allocator.Construct<jorvel::animation::SkeletonTQSMap>(nodes);
    if (constant->m_DynamicValuesConstant == nullptr || constant->m_DynamicValuesDefault == nullptr ||
        (nodes > 0 && constant->m_SkeletonTQSMap == nullptr))
    {
        // Parts that were not made are still null here, and the destroy function is relied on to
        // release just the others.
        DestroyControllerBindingConstant(constant, allocator);
        return nullptr;
    }
    return constant;
}

// Frees the values, their layout and the node map. The animation set is merely referred to and
// stays with its owner.
void DestroyControllerBindingConstant(jorvel::animation::ControllerBindingConstant* constant, jorvel::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    jorvel::DestroyValueArray(constant->m_DynamicValuesDefault, allocator);
    jorvel::DestroyValueArrayConstant(constant->m_DynamicValuesConstant, allocator);
    if (constant->m_SkeletonTQSMap != nullptr)
        allocator.Deallocate(constant->m_SkeletonTQSMap);
    allocator.Deallocate(constant);
}

// Records for each skeleton node which position, rotation and scale value drives it. Bindings
// beyond count have no value to point at and are left out; nodes without a binding keep what the
// map was constructed with.
void BindControllerTQSMap(const AnimationSetBindings& set, const jorvel::skeleton::Skeleton* skeleton, uint32_t count,
                          const int32_t* transformIndices, const dynamic_array<BoundTransform>& transforms, bool hasTransformHierarchy,
                          jorvel::animation::SkeletonTQSMap* map)
{
    if (map == nullptr || skeleton == nullptr)
        return;
    KindOrdinals ordinals;
    for (uint32_t i = 0; i < count && i < set.transformBindingsCount; ++i)
    {
        const TransformBinding& binding = set.transformBindings[i];
        // Counted before any skip, because an unmapped binding still takes up a value. If the
        // first of two position bindings has no node, the second is still position 1.
        const int32_t ordinal = ordinals.Next(binding.attribute);
        int32_t node = -1;
        if (hasTransformHierarchy)
        {
            const int32_t mapped = transformIndices != nullptr ? transformIndices[i] : -1;
            if (mapped < 0 || size_t(mapped) >= transforms.size())
                continue;
            node = transforms[mapped].skeletonIndex;
        }
        else
            node = jorvel::skeleton::SkeletonFindNode(skeleton, binding.pathHash);
        if (node < 0 || uint32_t(node) >= skeleton->m_Count || ordinal < 0)
            continue;
        switch (BindingKind(binding.attribute))
        {
            case kBindTransformPosition: map[node].m_TIndex = uint32_t(ordinal); break;
            case kBindTransformRotation: map[node].m_QIndex = uint32_t(ordinal); break;
            // Scale is the one kind left: attributes of no kind have ordinal -1 and were skipped
            // above.
            default: map[node].m_SIndex = uint32_t(ordinal); break;
        }
    }
}

// Fills the defaults from the present state of the bound objects, or from the avatar's default
// pose without a hierarchy. It reads the live scene, so the bindings should be made before
// animation changes those values.
void InitializeDefaultValues(AnimatorGenericBindingConstant& bindings, const jorvel::animation::AvatarConstant* avatar,
                             bool hasTransformHierarchy)
{
    jorvel::animation::ControllerBindingConstant* controller = bindings.controllerBindingConstant;
    if (controller == nullptr || controller->m_DynamicValuesDefault == nullptr)
        return;
    jorvel::ValueArray& values = *controller->m_DynamicValuesDefault;
    if (hasTransformHierarchy)
    {
        KindOrdinals ordinals;
        for (uint32_t i = 0; i < bindings.transformBindingsCount; ++i)
        {
            const BoundCurve& curve = bindings.transformBindings[i];
            // Counted for curves without a transform too, which keeps the ordinals in step with
            // the value arrays and the node map.
            const int32_t ordinal = ordinals.Next(uint32_t(curve.bindKind));
            const Transform* transform = static_cast<const Transform*>(curve.boundObject);
            if (transform == nullptr || ordinal < 0)
                continue;
            const uint32_t at = uint32_t(ordinal);
            switch (BindingKind(uint32_t(curve.bindKind)))
            {
                case kBindTransformPosition:
                    // A value array can be shorter than the number of curves of its kind, so each
                    // write is checked against it.
                    if (at < values.m_PositionCount)
                    {
                        const Vector3f v = transform->GetLocalPosition();
                        values.m_PositionValues[at] = math::float4(v.x, v.y, v.z, 0.0f);
                    }
                    break;
                case kBindTransformRotation:
                    if (at < values.m_QuaternionCount)
                    {
                        const Quaternionf q = transform->GetLocalRotation();
                        values.m_QuaternionValues[at] = math::float4(q.x, q.y, q.z, q.w);
                    }
                    break;
                default:
                    if (at < values.m_ScaleCount)
                    {
                        const Vector3f v = transform->GetLocalScale();
                        values.m_ScaleValues[at] = math::float4(v.x, v.y, v.z, 1.0f);
                    }
                    break;
            }
        }
    }
    else if (AvatarSkeleton(avatar) != nullptr && avatar->m_DefaultPose.Get() != nullptr && controller->m_SkeletonTQSMap != nullptr)
        jorvel::animation::ValueFromSkeletonPose(AvatarSkeleton(avatar), avatar->m_DefaultPose.Get(), controller->m_SkeletonTQSMap, values);

    // Unbound curves are skipped and keep the value the array was created with.
    for (uint32_t i = 0; i < bindings.genericBindingsCount && i < values.m_FloatCount; ++i)
        if (bindings.genericBindings[i].bindKind != kUnbound)
            values.m_FloatValues[i] = GetBoundCurveFloatValue(bindings.genericBindings[i]);
    for (uint32_t i = 0; i < bindings.genericPPtrBindingsCount; ++i)
    {
        // Integers and object references share one array, integers first. With 3 integer curves
        // the first reference is stored at index 3.
        const uint32_t at = bindings.genericIntBindingsCount + i;
        if (bindings.genericPPtrBindings[i].bindKind != kUnbound && at < values.m_IntCount)
            values.m_IntValues[at] = GetBoundCurveInstanceIDValue(bindings.genericPPtrBindings[i]);
    }
    // Integer curves are read as floats and cut toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    for (uint32_t i = 0; i < bindings.genericIntBindingsCount && i < values.m_IntCount; ++i)
        if (bindings.genericIntBindings[i].bindKind != kUnbound)
            values.m_IntValues[i] = int32_t(std::trunc(GetBoundCurveFloatValue(bindings.genericIntBindings[i])));
}

// The variant for an animator whose transforms exist in the scene. Transform curves point straight
// at them, and the transform map is temporary: what has to outlast the call is copied into the
// curves and the node map.
AnimatorGenericBindingConstant* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root,
                                                              const jorvel::animation::AvatarConstant* avatar,
                                                              bool allowConstantOptimization, jorvel::memory::Allocator& allocator, Animator*)
{
    dynamic_array<BoundTransform> map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, kPathHashStart, map, avatar, true);

    const bool human = HasHumanSkeleton(avatar);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    indices.resize_uninitialized(set.transformBindingsCount);
    for (uint32_t i = 0; i < set.transformBindingsCount; ++i)
    {
        // Gives -1 for a path that is missing from the hierarchy; such a binding keeps its place
        // in the order but gets no transform.
        int32_t mapped = FirstMappedWithPath(map, set.transformBindings[i].pathHash);
        // Human bones follow the humanoid pose, never transform curves.
        if (mapped >= 0 && human && HumanNodeOf(avatar, map[mapped].skeletonIndex) != -1)
            mapped = -1;
        indices[i] = mapped;
    }

    // Bindings past this count get neither a curve nor a value. Without the optimization all are
    // written, constant or not.
    const uint32_t written = allowConstantOptimization
                                 ? CalculateTransformBindingSizeBasedOnConstantOptimization(set, map, indices.data(), avatar, true)
                                 : set.transformBindingsCount;
    AnimatorGenericBindingConstant* bindings = AllocateGenericBindings(written, set, 0, allocator);
    if (bindings == nullptr)
        return nullptr;

    KindOrdinals ordinals;
    for (uint32_t i = 0; i < written; ++i)
    {
        const uint32_t attribute = set.transformBindings[i].attribute;
        BoundCurve& curve = bindings->transformBindings[i];
        // The kind is set even when no transform was found, as the ordinals depend on it. For
        // transform curves it is therefore boundObject, not bindKind, that tells whether they are
        // bound.
        curve.bindKind = int32_t(attribute);
        curve.boundObject = indices[i] >= 0 ? map[indices[i]].transform : nullptr;
        // Advanced before the root test, so a root position that follows one child position gets
        // index 1 and not 0.
        const int32_t ordinal = ordinals.Next(attribute);
        if (curve.boundObject != &root)
            continue;
        switch (BindingKind(attribute))
        {
            case kBindTransformPosition: bindings->rootPositionIndex = ordinal; break;
            case kBindTransformRotation: bindings->rootRotationIndex = ordinal; break;
            case kBindTransformScale: bindings->rootScaleIndex = ordinal; break;
            default: break;
        }
    }

    // This lookup does not leave out human bones, so generic properties on a bone's object can be
    // animated even though its transform curves are not bound.
    BindGenericCurves(set, *bindings, map, [&map](const GenericBinding& binding) { return FirstMappedWithPath(map, binding.pathHash); });
    // On failure the bindings have already been freed, so there is nothing to clean up here.
    if (!FinishGenericBindings(set, *bindings, written, indices.data(), map, avatar, true, allowConstantOptimization, allocator))
        return nullptr;
    return bindings;
}

// The variant for an animator without a transform hierarchy. Transform values reach skeleton nodes
// through the node map, and the remaining scene transforms serve as targets for the generic
// curves.
AnimatorGenericBindingConstant* CreateAnimatorGenericBindingsOpt(const AnimationSetBindings& set, Transform& root,
                                                                 const jorvel::animation::AvatarConstant* avatar,
                                                                 const AvatarBindingConstant* avatarBinding,
                                                                 bool allowConstantOptimization, jorvel::memory::Allocator& allocator,
                                                                 Animator*)
{
    dynamic_array<BoundTransform> map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, kPathHashStart, map, avatar, false);

    // Compared with the avatar's default pose here, as there are no scene transforms to read. The
    // count shapes the value layout and the node map only, since no transform curves are allocated
    // below.
    const uint32_t written = allowConstantOptimization
                                 ? CalculateTransformBindingSizeBasedOnConstantOptimization(set, map, nullptr, avatar, false)
                                 : set.transformBindingsCount;
    const uint32_t exposedCount = avatarBinding != nullptr ? avatarBinding->exposedTransformCount : 0;
    AnimatorGenericBindingConstant* bindings = AllocateGenericBindings(0, set, exposedCount, allocator);
    if (bindings == nullptr)
        return nullptr;

    BindGenericCurves(set, *bindings, map, [&map, avatar](const GenericBinding& binding) {
        // Goes from path to skeleton node and from node to the transform mapped to it. A node that
        // has no transform in the scene leaves the curve unbound. The test for -1 matters, since
        // unmapped transforms carry that index.
        const int32_t node = FindSkeletonNode(avatar, binding.pathHash);
        return node >= 0 ? FirstMappedWithNode(map, node) : -1;
    });

    // Scaled nodes: those a scale binding names, and every node below one
    // except the human bones of a humanoid.
    const jorvel::skeleton::Skeleton* skeleton = AvatarSkeleton(avatar);
    if (exposedCount > 0 && skeleton != nullptr && skeleton->m_Count > 0)
    {
        dynamic_array<uint8_t> scaled(kMemTempAlloc);
        scaled.resize_initialized(skeleton->m_Count, 0);
        for (uint32_t i = 0; i < set.transformBindingsCount; ++i)
            if (set.transformBindings[i].attribute == kBindTransformScale)
            {
                const int32_t node = jorvel::skeleton::SkeletonFindNode(skeleton, set.transformBindings[i].pathHash);
                if (node >= 0)
                    scaled[node] = 1;
            }
        const bool humanoid = avatar->IsHuman();
        // One pass is enough because a parent is accepted only if it comes before its child. If
        // node 2 is scaled, its child 3 and that one's child 4 become scaled as well. If 3 is a
        // human bone of a humanoid its flag is cleared, even when a binding names it, and 4
        // inherits nothing from it.
        for (uint32_t node = 1; node < skeleton->m_Count; ++node)
        {
            const int32_t parent = skeleton->m_Node[node].m_ParentId;
            if (humanoid && HumanNodeOf(avatar, int32_t(node)) != -1)
                scaled[node] = 0;
            else if (parent >= 0 && uint32_t(parent) < node && scaled[parent])
                scaled[node] = 1;
        }
        for (uint32_t i = 0; i < exposedCount; ++i)
        {
            const int32_t node = avatarBinding->exposedTransforms[i].skeletonIndex;
            // An exposed transform that lies outside the skeleton counts as not scaled.
            bindings->exposedScaleFlags[i] = node >= 0 && uint32_t(node) < skeleton->m_Count ? scaled[node] : 0;
        }
    }

    // No transform indices are passed: they are read only with a hierarchy, and here the nodes are
    // found by path hash.
    if (!FinishGenericBindings(set, *bindings, written, nullptr, map, avatar, false, allowConstantOptimization, allocator))
        return nullptr;
    return bindings;
}

// The address of the bindings goes along as the callbacks' user data, so the block must stay where
// it is until UnregisterGenericBindingObjects has run.
void RegisterGenericBindingObjects(AnimatorGenericBindingConstant& bindings)
{
    Animator::RegisterBoundCurveArray(bindings.transformBindings, bindings.transformBindingsCount, &bindings);
    Animator::RegisterBoundCurveArray(bindings.genericBindings, bindings.genericBindingsCount, &bindings);
    Animator::RegisterBoundCurveArray(bindings.genericPPtrBindings, bindings.genericPPtrBindingsCount, &bindings);
    Animator::RegisterBoundCurveArray(bindings.genericIntBindings, bindings.genericIntBindingsCount, &bindings);
}

// Removal names the callback together with the bindings' address, so other animators bound to the
// same object keep their own callbacks. Curves without an object are passed over.
void UnregisterBoundCurveArray(BoundCurve* curves, uint32_t count, AnimatorGenericBindingConstant& bindings)
{
    for (uint32_t i = 0; i < count; ++i)
        if (curves[i].boundObject != nullptr)
            curves[i].boundObject->RemoveEvent(&Animator::GenericBindingCallback, &bindings);
}

// Covers the same four arrays as the registration. It has to run while the curves are still
// allocated, so DestroyAnimatorGenericBindings calls it before anything is freed.
void UnregisterGenericBindingObjects(AnimatorGenericBindingConstant& bindings)
{
    UnregisterBoundCurveArray(bindings.transformBindings, bindings.transformBindingsCount, bindings);
    UnregisterBoundCurveArray(bindings.genericBindings, bindings.genericBindingsCount, bindings);
    UnregisterBoundCurveArray(bindings.genericPPtrBindings, bindings.genericPPtrBindingsCount, bindings);
    UnregisterBoundCurveArray(bindings.genericIntBindings, bindings.genericIntBindingsCount, bindings);
}
} // namespace Animation
} // namespace VorlaEngine
