/*
 * Matches an avatar skeleton against a transform hierarchy by path hash and records which
 * transform plays which node. FindAvatarRoot scores candidate roots; the two Create functions then
 * map the hierarchy below the chosen root and keep the transforms they need. Each finished binding
 * registers a destroy callback on its transforms, with the binding's own address as user data, and
 * the callback nulls the entries of a transform that dies. A binding therefore has to be
 * unregistered before its memory is freed, or a later event would reach freed memory.
 */
#include "Runtime/Animation/AvatarBindings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/crc32.h"

#include <cstring>

namespace VorlaEngine
{
namespace Animation
{
// Depth-first order puts all descendants of a transform directly after it; the early stop in
// FindAvatarRoot depends on this.
void BuildTransformList(Transform& transform, dynamic_array<Transform*>& out)
{
    out.push_back(&transform);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        BuildTransformList(transform.GetChild(i), out);
}

Transform* FindChildWithID(Transform& transform, uint32_t parentRegister, uint32_t nodeID, uint32_t& outRegister, int startIndex)
{
    const int count = transform.GetChildrenCount();
    if (count == 0)
        return nullptr;
    // The empty case has returned above, so the modulo never divides by zero. With 3 children and
    // startIndex 4 the search visits children 1, 2 and 0.
    const int start = startIndex % count;
    for (int k = 0; k < count; ++k)
    {
        Transform& child = transform.GetChild((start + k) % count);
        const uint32_t reg = AppendPathToHash(parentRegister, child.GetName());
        if (PathHashOf(reg) == nodeID)
        {
            // The register, not the finished hash, is handed back, because the paths of the next
            // level are continued from it.
            outRegister = reg;
            return &child;
        }
    }
    return nullptr;
}

// Recursive: each skeleton child of node that has a matching transform adds 1 plus the score below
// that transform. If node 0 has matched children 1 and 2, and 2 has a matched child 3, the score
// is 1 + (1 + 1) = 3. Nodes below an unmatched one are not tried.
int HiearchyMatches(Transform& transform, const jorvel::skeleton::Skeleton& skeleton, int32_t node, uint32_t pathRegister)
{
    int score = 0;
    int matched = 0;
    // The scan can start at node itself because parents precede their children; a negative node
    // starts at 0.
    for (uint32_t j = uint32_t(node < 0 ? 0 : node); j < skeleton.m_Count; ++j)
    {
        if (skeleton.m_Node[j].m_ParentId != node)
            continue;
        uint32_t childRegister = 0;
        // The number of matches so far is the first child to try, so siblings in skeleton order
        // are found at the first probe. Another order costs more probes but finds the same
        // children.
        Transform* child = FindChildWithID(transform, pathRegister, skeleton.m_ID[j], childRegister, matched);
        if (child == nullptr)
            continue;
        ++matched;
        score += 1 + HiearchyMatches(*child, skeleton, int32_t(j), childRegister);
    }
    return score;
}

// Looks one level deep and hashes the bare name, not the path. A hash listed twice in nameIDs
// counts twice.
int HiearchyMatchesOpt(Transform& transform, const uint32_t* nameIDs, uint32_t nameIDCount)
{
    int score = 0;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        const uint32_t hash = jorvel::crc32(transform.GetChild(i).GetName());
        for (uint32_t k = 0; k < nameIDCount; ++k)
            if (nameIDs[k] == hash)
                ++score;
    }
    return score;
}

Transform* FindAvatarRoot(const jorvel::skeleton::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount, Transform& transform,
                          bool useFullPaths)
{
    dynamic_array<Transform*> list(kMemTempAlloc);
    // Room for twice the skeleton's nodes is a starting size; the list still grows for larger
    // hierarchies.
    list.reserve(size_t(skeleton.m_Count) * 2);
    BuildTransformList(transform, list);

    Transform* best = nullptr;
    int bestScore = 0;
    // A transform's descendants all follow it in the list, which bounds its score by what is left.
    // With 10 transforms and a best score of 4, the scan stops at i = 6, where 4 remain.
    for (size_t i = 0; i < list.size(); ++i)
    {
        // No transform left could beat it.
        if (bestScore > 0 && size_t(bestScore) >= list.size() - i)
            break;
        // Full paths are hashed from the candidate itself, as if it were skeleton node 0, so a
        // candidate's own name does not count towards its score.
        const int score = useFullPaths ? HiearchyMatches(*list[i], skeleton, 0, kPathHashStart)
                                       : HiearchyMatchesOpt(*list[i], nameIDs, nameIDCount);
        // The earlier of equal scores stays.
        if (score > bestScore)
        {
            bestScore = score;
            best = list[i];
        }
    }
    return best;
}

namespace
{
// Makes a binding with every node unbound. The count is set after its array exists, so a nonzero
// count implies a valid array.
AvatarBindingConstant* NewAvatarBinding(Transform& root, uint32_t skeletonCount, jorvel::memory::Allocator& allocator)
{
    AvatarBindingConstant* binding = allocator.Construct<AvatarBindingConstant>();
    if (binding == nullptr)
        return nullptr;
    GameObject* go = root.GetGameObjectPtr();
    binding->transformRootInstanceID = go != nullptr ? go->GetInstanceID() : 0;
    if (skeletonCount > 0)
    {
        binding->skeletonBindings = allocator.Construct<Transform*>(skeletonCount);
        if (binding->skeletonBindings == nullptr)
        {
            // The half-built binding is given back, so the caller sees either a complete one or
            // null.
            allocator.Deallocate(binding);
            return nullptr;
        }
        std::memset(binding->skeletonBindings, 0, sizeof(Transform*) * skeletonCount);
        binding->skeletonBindingsCount = skeletonCount;
    }
    return binding;
}
} // namespace

AvatarBindingConstant* CreateAvatarBindingConstant(Transform& root, const jorvel::animation::AvatarConstant* avatar,
                                                   jorvel::memory::Allocator& allocator)
{
    dynamic_array<BoundTransform> map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, kPathHashStart, map, avatar, true);

    const jorvel::skeleton::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    const uint32_t count = skeleton != nullptr ? skeleton->m_Count : 0;
    AvatarBindingConstant* binding = NewAvatarBinding(root, count, allocator);
    // Without skeleton nodes the result is still a usable binding that holds the root's instance
    // ID and no transforms.
    if (binding == nullptr || count == 0)
    {
        if (binding != nullptr)
            RegisterAvatarBindingObjects(*binding);
        return binding;
    }

    binding->skeletonPose = jorvel::skeleton::CreateSkeletonPose<math::trsX>(skeleton, allocator);

    // Only the human bones and the chain above the first are bound.
    dynamic_array<uint8_t> wanted(kMemTempAlloc);
    // One flag per skeleton node, indexed like skeletonBindings.
    wanted.resize_initialized(count, 0);
    const uint32_t humanCount = avatar->m_HumanSkeletonIndexCount;
    const int32_t* humanIndex = avatar->m_HumanSkeletonIndexArray.Get();
    if (humanCount > 0 && humanIndex != nullptr)
    {
        // Parents precede children, so the walk up ends.
        for (int32_t node = humanIndex[0]; node >= 0 && uint32_t(node) < count; node = skeleton->m_Node[node].m_ParentId)
        {
            wanted[node] = 1;
            if (skeleton->m_Node[node].m_ParentId >= node)
                break;
        }
        for (uint32_t i = 0; i < humanCount; ++i)
            if (humanIndex[i] >= 0 && uint32_t(humanIndex[i]) < count)
                wanted[humanIndex[i]] = 1;
    }
    // The first mapped transform of a node wins; later ones for the same node are ignored. Nodes
    // without the flag stay null even when the hierarchy has a transform for them.
    for (const BoundTransform& mapped : map)
    {
        const int32_t node = mapped.skeletonIndex;
        if (node >= 0 && uint32_t(node) < count && wanted[node] && binding->skeletonBindings[node] == nullptr)
            binding->skeletonBindings[node] = mapped.transform;
    }
    // Has to follow the binding loop, since it reads the transforms through skeletonBindings.
    if (binding->skeletonPose != nullptr)
        GetHumanTransformPropertyValues(*binding, *binding->skeletonPose);
    RegisterAvatarBindingObjects(*binding);
    return binding;
}

// The binding has no skeleton array and no pose here. Its content is the list of direct children
// of root that map to a skeleton node.
AvatarBindingConstant* CreateAvatarBindingConstantOpt(Transform& root, const jorvel::animation::AvatarConstant* avatar,
                                                      jorvel::memory::Allocator& allocator)
{
    dynamic_array<BoundTransform> map(kMemTempAlloc);
    GenerateTransformBindingMapRecursive(root, kPathHashStart, map, avatar, false);

    AvatarBindingConstant* binding = NewAvatarBinding(root, 0, allocator);
    if (binding == nullptr)
        return nullptr;

    dynamic_array<ExposedTransform> exposed(kMemTempAlloc);
    for (const BoundTransform& mapped : map)
    {
        // Deeper transforms are skipped: they follow their exposed parent through the hierarchy.
        if (mapped.transform == nullptr || mapped.transform->GetParent() != &root)
            continue;
        // Skinned mesh holders would take their mesh's root bone as the update
        // node; this system has no skinned mesh component, so none does.
        ExposedTransform entry;
        entry.transform = mapped.transform;
        entry.skeletonIndex = mapped.skeletonIndex;
        entry.updateSkeletonIndex = mapped.skeletonIndex;
        if (entry.updateSkeletonIndex != -1)
            exposed.push_back(entry);
    }
    if (!exposed.empty())
    {
        // If this allocation fails the count stays 0, and the binding is returned with no exposed
        // transforms.
        binding->exposedTransforms = allocator.Construct<ExposedTransform>(exposed.size());
        if (binding->exposedTransforms != nullptr)
        {
            std::copy(exposed.begin(), exposed.end(), binding->exposedTransforms);
            binding->exposedTransformCount = uint32_t(exposed.size());
        }
    }
    RegisterAvatarBindingObjects(*binding);
    return binding;
}

void GetHumanTransformPropertyValues(const AvatarBindingConstant& binding, jorvel::skeleton::SkeletonPose& pose)
{
    // The smaller count bounds both arrays.
    const uint32_t count = binding.skeletonBindingsCount < pose.m_Count ? binding.skeletonBindingsCount : pose.m_Count;
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = binding.skeletonBindings[i];
        // An unbound node keeps the value the pose already has. Scale is not written for any node.
        if (transform == nullptr)
            continue;
        const Vector3f t = transform->GetLocalPosition();
        const Quaternionf q = transform->GetLocalRotation();
        pose.m_X[i].t = math::float4(t.x, t.y, t.z, 0.0f);
        pose.m_X[i].q = math::float4(q.x, q.y, q.z, q.w);
    }
}

namespace
{
// Visits the non-null entries of both arrays. A transform entered more than once is visited once
// per entry.
void ForEachAvatarBindingObject(AvatarBindingConstant& binding, void (*f)(Object& object, void* userData))
{
    for (uint32_t i = 0; i < binding.skeletonBindingsCount; ++i)
        if (binding.skeletonBindings[i] != nullptr)
            f(*binding.skeletonBindings[i], &binding);
    for (uint32_t i = 0; i < binding.exposedTransformCount; ++i)
        if (binding.exposedTransforms[i].transform != nullptr)
            f(*binding.exposedTransforms[i].transform, &binding);
}
} // namespace

void RegisterAvatarBindingObjects(AvatarBindingConstant& binding)
{
    ForEachAvatarBindingObject(binding, [](Object& object, void* userData) {
        // The test keeps a transform with several entries from getting the callback twice for this
        // binding.
        if (!object.HasEvent(&AvatarBindingCallback, userData))
            object.AddEvent(&AvatarBindingCallback, userData);
    });
}

void UnregisterAvatarBindingObjects(AvatarBindingConstant& binding)
{
    ForEachAvatarBindingObject(binding, [](Object& object, void* userData) { object.RemoveEvent(&AvatarBindingCallback, userData); });
}

// The loops run on after a hit, because one transform can stand in several entries. The object is
// compared by address and not read, which matters while it is being destroyed.
void InvalidateAvatarBindingObject(AvatarBindingConstant& binding, const Object* object)
{
    for (uint32_t i = 0; i < binding.skeletonBindingsCount; ++i)
        if (binding.skeletonBindings[i] == object)
            binding.skeletonBindings[i] = nullptr;
    for (uint32_t i = 0; i < binding.exposedTransformCount; ++i)
        if (binding.exposedTransforms[i].transform == object)
            binding.exposedTransforms[i].transform = nullptr;
}

void AvatarBindingCallback(void* userData, Object* sender, int eventKind)
{
    // Other event kinds leave the binding as it is.
    if (eventKind == kDidDestroyObject && userData != nullptr)
        InvalidateAvatarBindingObject(*static_cast<AvatarBindingConstant*>(userData), sender);
}
} // namespace Animation
} // namespace VorlaEngine
