// The animation core's skeleton over a hierarchy of the running player:
// built at frame 3 from the "Canvas" objects' transforms, turned and scaled
// just before that frame, its global pose must land every node where the
// transform hierarchy puts it.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/crc32.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"
#include "Tests/Support/PlayerFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace jorvel::skeleton;

namespace
{
struct Entry
{
    Transform* transform;
    int32_t parent;
    std::string path;
};

// Depth first, so every parent precedes its children; paths below the root.
void Collect(Transform& transform, int32_t parent, const std::string& path, std::vector<Entry>& out)
{
    int32_t self = int32_t(out.size());
    out.push_back({&transform, parent, path});
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        const char* name = child.GetGameObject().GetName();
        Collect(child, self, path.empty() ? std::string(name) : path + "/" + name, out);
    }
}

math::float4 Float4(const Vector3f& v) { return math::float4(v.x, v.y, v.z, 0.0f); }
math::float4 Float4(const Quaternionf& q) { return math::float4(q.x, q.y, q.z, q.w); }

// The UI hierarchy stands upright at scale 1; turning and scaling each of its
// objects before frame 3 makes the comparison exercise the rotations.
void TurnAll(Transform& transform, int depth)
{
    float a = 0.3f + 0.2f * depth;
    Quaternionf q = Normalize(Quaternionf(std::sin(a) * 0.6f, std::cos(a) * 0.3f, 0.5f, 1.0f));
    transform.SetLocalRotation(q);
    float s = 1.0f + 0.1f * depth;
    transform.SetLocalScale(Vector3f(s, s, s));
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        TurnAll(transform.GetChild(i), depth + 1);
}

class SkeletonController : public playerscene::CountingController
{
    void BeforeFrame(uint64_t frame) override
    {
        GameObject* canvas = frame == 3 ? playerscene::Named("Canvas") : nullptr;
        if (canvas != nullptr)
            for (int i = 0; i < canvas->QueryComponent<Transform>()->GetChildrenCount(); ++i)
                TurnAll(canvas->QueryComponent<Transform>()->GetChild(i), 1);
    }

    void AfterFrame(uint64_t frame) override
    {
        if (frame != 3)
            return;
        GameObject* canvas = playerscene::Named("Canvas");
        Transform* root = canvas != nullptr ? canvas->QueryComponent<Transform>() : nullptr;
        if (root == nullptr)
        {
            std::fprintf(stderr, "no Canvas\n");
            return;
        }
        std::vector<Entry> entries;
        Collect(*root, -1, std::string(), entries);

        JorvelAllocator allocator(kMemTempAlloc);
        Skeleton* skeleton = CreateSkeleton(uint32_t(entries.size()), 0, allocator);
        SkeletonPose* local = CreateSkeletonPose<math::trsX>(skeleton, allocator);
        SkeletonPose* global = CreateSkeletonPose<math::trsX>(skeleton, allocator);
        int uneven = 0;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const Entry& e = entries[i];
            skeleton->m_Node[i].m_ParentId = e.parent;
            skeleton->m_ID[i] = jorvel::crc32(e.path.c_str());
            // The root stands in its parent's space: its world transform.
            Vector3f s = e.transform->GetLocalScale();
            if (std::fabs(s.x - s.y) > 1e-6f || std::fabs(s.x - s.z) > 1e-6f)
                ++uneven;
            math::trsX& x = local->m_X[i];
            x.t = Float4(i == 0 ? e.transform->GetPosition() : e.transform->GetLocalPosition());
            x.q = Float4(i == 0 ? e.transform->GetRotation() : e.transform->GetLocalRotation());
            x.s = math::float4(s.x, s.y, s.z, 1.0f);
        }
        if (root->GetParent() != nullptr)
            ++uneven;
        SkeletonPoseComputeGlobal(skeleton, local, global);

        int matched = 0, found = 0;
        double worst = 0.0;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const math::trsX& g = global->m_X[i];
            Vector3f p = entries[i].transform->GetPosition();
            Quaternionf q = entries[i].transform->GetRotation();
            double scale = std::fmax(1.0, std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z));
            double dp = std::fmax(std::fabs(g.t.x - p.x), std::fmax(std::fabs(g.t.y - p.y), std::fabs(g.t.z - p.z))) / scale;
            double dq = 1.0 - std::fabs(double(g.q.x) * q.x + double(g.q.y) * q.y + double(g.q.z) * q.z + double(g.q.w) * q.w);
            worst = std::fmax(worst, std::fmax(dp, dq));
            if (dp <= 1e-5 && dq <= 1e-5)
                ++matched;
            if (SkeletonFindNode(skeleton, jorvel::crc32(entries[i].path.c_str())) == int32_t(i))
                ++found;
        }
        bool all = entries.size() > 1 && matched == int(entries.size()) && found == int(entries.size()) && uneven == 0;
        std::fprintf(stderr, "skeleton of %zu nodes: %s (worst %.3g)\n", entries.size(), all ? "every node matched and found" : "MISMATCH",
                     worst);
        DestroySkeletonPose(local, allocator);
        DestroySkeletonPose(global, allocator);
        DestroySkeleton(skeleton, allocator);
    }
};
} // namespace

TEST(PlayerJorvelSkeletonDeathTest, SkeletonOfTheCanvasHierarchyMatchesItsTransforms)
{
    EXPECT_EXIT(std::exit(playerscene::RunBuiltPlayerHere(*new SkeletonController(), 3)), ::testing::ExitedWithCode(0),
                "skeleton of [0-9]+ nodes: every node matched and found");
}
