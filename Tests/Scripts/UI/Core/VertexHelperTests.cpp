// The UI mesh builder: its channels, the record view and the copy into a real
// mesh with the vertex limit.
#include "Scripts/UI/Core/VertexHelper.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <vector>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
struct VertexHelperTest : ::testing::Test
{
    VertexHelperScript* vh = nullptr;
    MeshScript* mesh = nullptr;

    void SetUp() override
    {
        EnsureUIClasses();
        vh = NewVertexHelper();
        mesh = NewMesh();
    }
    void TearDown() override
    {
        VertexHelperDispose(vh);
        DestroySingleObject(static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(mesh))));
    }
    Outcome FillMesh() { return Call(UIClass("VertexHelper"), "FillMesh", vh, {mesh}); }
    void AddVerts(int count)
    {
        for (int i = 0; i < count; ++i)
            VertexHelperAddVert(vh, {float(i), 0.0f, 0.0f}, {255, 255, 255, 255}, {0.0f, 0.0f});
    }
    template <typename T>
    static std::vector<T> Elements(DravikArray* array)
    {
        if (array == nullptr)
            return {};
        T* data = dravik_array_data<T>(array);
        return std::vector<T>(data, data + dravik_array_length(array));
    }
};

TEST_F(VertexHelperTest, FillsTheMeshWithEveryChannelAndTheTriangles)
{
    const Color32Script red{200, 10, 20, 128};
    VertexHelperAddVert(vh, {0, 0, 0}, red, {0, 0}, {0.5f, 0.25f}, {0, 1, 0}, {0, 0, 1, 1});
    VertexHelperAddVert(vh, {0, 50, 0}, red, {0, 1});
    VertexHelperAddVert(vh, {100, 50, 0}, red, {1, 1});
    VertexHelperAddVert(vh, {100, 0, 0}, red, {1, 0});
    VertexHelperAddTriangle(vh, 0, 1, 2);
    VertexHelperAddTriangle(vh, 2, 3, 0);
    EXPECT_EQ(VertexHelperVertCount(vh), 4);
    EXPECT_EQ(VertexHelperIndexCount(vh), 6);

    UIVertexScript first{};
    VertexHelperPopulateUIVertex(vh, first, 0);
    EXPECT_EQ(first.uv1.y, 0.25f);
    EXPECT_EQ(first.normal.y, 1.0f);
    UIVertexScript second{};
    VertexHelperPopulateUIVertex(vh, second, 1);
    EXPECT_EQ(second.normal.z, -1.0f);   // the default normal and tangent
    EXPECT_EQ(second.tangent.x, 1.0f);
    EXPECT_EQ(second.tangent.w, -1.0f);

    ASSERT_EQ(FillMesh().exception, nullptr);
    const std::vector<Vector3Script> positions = Elements<Vector3Script>(MeshVertices(mesh));
    ASSERT_EQ(positions.size(), 4u);
    EXPECT_EQ(positions[2].x, 100.0f);
    EXPECT_EQ(positions[2].y, 50.0f);
    const std::vector<Color32Script> colors = Elements<Color32Script>(MeshColors32(mesh));
    ASSERT_EQ(colors.size(), 4u);
    EXPECT_EQ(colors[3].r, 200);
    EXPECT_EQ(colors[3].a, 128);
    EXPECT_EQ(Elements<int32_t>(MeshGetIndices(mesh, 0)), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

    VertexHelperClear(vh);
    EXPECT_EQ(VertexHelperVertCount(vh), 0);
    EXPECT_EQ(VertexHelperIndexCount(vh), 0);
}

TEST_F(VertexHelperTest, TheRecordsLaterUVsAreNotKeptButCanBeSet)
{
    UIVertexScript record{};
    record.position = {1, 2, 3};
    record.color = {1, 2, 3, 4};
    record.uv2 = {7, 7};
    record.uv3 = {8, 8};
    record.normal = {0, 0, -1};
    VertexHelperAddVert(vh, record);
    UIVertexScript back{};
    VertexHelperPopulateUIVertex(vh, back, 0);
    EXPECT_EQ(back.position.z, 3.0f);
    EXPECT_EQ(back.color.a, 4);
    EXPECT_EQ(back.uv2.x, 0.0f);
    EXPECT_EQ(back.uv3.y, 0.0f);

    VertexHelperSetUIVertex(vh, record, 0);
    VertexHelperPopulateUIVertex(vh, back, 0);
    EXPECT_EQ(back.uv2.x, 7.0f);
    EXPECT_EQ(back.uv3.y, 8.0f);
}

TEST_F(VertexHelperTest, SixtyFiveThousandVerticesRaiseAndLeaveTheMeshEmpty)
{
    AddVerts(64999);
    ASSERT_EQ(FillMesh().exception, nullptr);
    EXPECT_EQ(dravik_array_length(MeshVertices(mesh)), 64999u);

    AddVerts(1);
    const Outcome outcome = FillMesh();
    EXPECT_EQ(outcome.ExceptionClass(), "System.ArgumentException");
    EXPECT_EQ(Elements<Vector3Script>(MeshVertices(mesh)).size(), 0u);
}
} // namespace
