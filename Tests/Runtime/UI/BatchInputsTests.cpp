// What a canvas's recorded batch inputs accept as the same build: every
// byte of every instruction but its mesh pointer, which may only give way
// to another mesh.
#include "Runtime/UI/BatchInputs.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace canvastests;

namespace
{
class BatchInputsTest : public CanvasDeviceTest
{
protected:
    void TearDown() override
    {
        m_Inputs.Clear();
        for (SharedMeshData* data : m_Shared)
            data->Release();
        CanvasDeviceTest::TearDown();
    }
    SharedMeshData* NewMeshData()
    {
        SharedMeshData* data = NewQuadMesh(Rectf(0, 0, 10, 10))->AcquireSharedMeshData();
        m_Shared.push_back(data);
        return data;
    }
    // Elements without materials, so that only their bytes and meshes count.
    std::vector<UI::UIInstruction> NewInstructions(int count)
    {
        std::vector<UI::UIInstruction> list(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            list[size_t(i)].meshData = NewMeshData();
            list[size_t(i)].index = i;
            list[size_t(i)].color = ColorRGBAf(1, 1, 1, 0.5f + 0.1f * float(i));
        }
        return list;
    }
    static UI::BatchBuild BuildOf(const std::vector<UI::UIInstruction>& list)
    {
        UI::BatchBuild build;
        build.instructions = list.data();
        build.instructionCount = unsigned(list.size());
        build.alpha = 1.0f;
        build.totalVertexCount = 4 * unsigned(list.size());
        build.totalIndexCount = 6 * unsigned(list.size());
        return build;
    }

    UI::BatchInputs m_Inputs;
    std::vector<SharedMeshData*> m_Shared;
};
} // namespace

// A field before or after the mesh pointer changed in the first, a middle
// or the last instruction: no longer the same build, meshes or not.
TEST_F(BatchInputsTest, AnyByteButTheMeshPointerMakesAnotherBuild)
{
    struct Field
    {
        const char* name;
        std::function<void(UI::UIInstruction&)> change;
    };
    const Field fields[] = {
        {"first material", [](UI::UIInstruction& in) { in.materials[0] = PPtr<Material>(12345); }},
        {"material count", [](UI::UIInstruction& in) { in.materialCount = 3; }},
        {"texel size", [](UI::UIInstruction& in) { in.texelSize.w = 3; }},
        {"index", [](UI::UIInstruction& in) { in.index += 100; }},
        {"transform", [](UI::UIInstruction& in) { in.transform.Get(0, 3) = 5; }},
        {"colour", [](UI::UIInstruction& in) { in.color.g = 0.25f; }},
        {"clip rect", [](UI::UIInstruction& in) { in.clipRect.width = 9; }},
        {"culled", [](UI::UIInstruction& in) { in.culled = !in.culled; }},
    };
    const int kCount = 5;
    for (int changed : {0, 2, kCount - 1})
        for (const Field& field : fields)
            for (bool newMesh : {false, true})
            {
                const std::vector<UI::UIInstruction> recorded = NewInstructions(kCount);
                m_Inputs.Record(BuildOf(recorded));
                std::vector<UI::UIInstruction> now = recorded;
                field.change(now[size_t(changed)]);
                if (newMesh)
                    now[size_t(changed)].meshData = NewMeshData();
                dynamic_array<UI::MeshSwap> swaps(kMemTempAlloc);
                EXPECT_FALSE(m_Inputs.Matches(BuildOf(now))) << field.name << " of " << changed;
                EXPECT_FALSE(m_Inputs.MatchesExceptMeshes(BuildOf(now), swaps))
                    << field.name << " of " << changed << (newMesh ? " with a new mesh" : "");
            }
}

// Meshes given way to others, anywhere in the list, are the swaps, sorted
// by the old mesh; the same list again is the same build.
TEST_F(BatchInputsTest, OnlyNewMeshesAreSwapsAndTheSameListMatches)
{
    const int kCount = 5;
    for (const std::vector<int>& changed : std::vector<std::vector<int>>{{}, {0}, {kCount - 1}, {1, 3}, {0, 2, 4}})
    {
        const std::vector<UI::UIInstruction> recorded = NewInstructions(kCount);
        m_Inputs.Record(BuildOf(recorded));
        std::vector<UI::UIInstruction> now = recorded;
        std::vector<UI::MeshSwap> expected;
        for (int i : changed)
        {
            now[size_t(i)].meshData = NewMeshData();
            expected.push_back(UI::MeshSwap{recorded[size_t(i)].meshData, now[size_t(i)].meshData});
        }
        std::sort(expected.begin(), expected.end(),
                  [](const UI::MeshSwap& a, const UI::MeshSwap& b) { return a.from < b.from; });
        EXPECT_EQ(m_Inputs.Matches(BuildOf(now)), changed.empty()) << changed.size();
        dynamic_array<UI::MeshSwap> swaps(kMemTempAlloc);
        ASSERT_TRUE(m_Inputs.MatchesExceptMeshes(BuildOf(now), swaps)) << changed.size();
        ASSERT_EQ(swaps.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k)
        {
            EXPECT_EQ(swaps[k].from, expected[k].from) << k;
            EXPECT_EQ(swaps[k].to, expected[k].to) << k;
        }
    }
}
