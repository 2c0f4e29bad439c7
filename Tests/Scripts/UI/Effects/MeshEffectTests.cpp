// Mesh effects on one quad built by hand, and an outline on a graphic's own
// mesh as its canvas renderer receives it.
#include "Scripts/UI/Effects/Shadow.h"

#include "Platform/ManagedRuntime/DravikGC.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Core/MaskTestSupport.h"

#include <string_view>

using namespace UITests;
using namespace UIScripts;
using namespace VorlaEngineScripts;

namespace
{
struct MeshEffectTest : ::testing::Test
{
    // The object carries the effect components that the tests add; destroying it in TearDown takes
    // them along.
    GameObject* object = nullptr;
    VertexHelperScript* vh = nullptr;
    uint32_t keep = 0;

    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
        object = &NewUIObject("effects");
        vh = NewVertexHelper();
        // The helper is a managed object held here only through a native pointer, so this handle
        // is what keeps the collector from freeing it during a test. TearDown releases it.
        keep = dravik_gchandle_new(&vh->header, false);
    }
    void TearDown() override
    {
        dravik_gchandle_free(keep);
        DestroyNow(*object);
        CleanupBatchDelete();
    }
    // One quad, (0, 0) to (10, 20), two triangles.
    void Quad(uint8_t alpha)
    {
        // Starting from an empty helper lets a test call this again after an effect has grown the
        // mesh; otherwise the new corners would be added behind the old vertices.
        VertexHelperClear(vh);
        const Color32Script color{255, 255, 255, alpha};
        VertexHelperAddVert(vh, {0, 0, 0}, color, {0, 0});
        VertexHelperAddVert(vh, {0, 20, 0}, color, {0, 1});
        VertexHelperAddVert(vh, {10, 20, 0}, color, {1, 1});
        VertexHelperAddVert(vh, {10, 0, 0}, color, {1, 0});
        // Walking the indices 0, 1, 2, 2, 3, 0 yields the six positions of kQuadStream in the same
        // order.
        VertexHelperAddTriangle(vh, 0, 1, 2);
        VertexHelperAddTriangle(vh, 2, 3, 0);
    }
    template<class T>
    T* Add(const char* className)
    {
        // The cast is unchecked, so T must be the native layout of the named class or of one of
        // its bases.
        return reinterpret_cast<T*>(AddScript(*object, UIClass(className)));
    }
    UIVertexScript Vertex(int32_t i)
    {
        UIVertexScript v{};
        VertexHelperPopulateUIVertex(vh, v, i);
        return v;
    }
    static const Vector3Script kQuadStream[6];
};
// The quad as unshared triangle corners: corners 0 and 2 appear twice, which turns four vertices
// into six. Effects that copy the mesh leave it in this form.
const Vector3Script MeshEffectTest::kQuadStream[6] = {{0, 0, 0}, {0, 20, 0}, {10, 20, 0}, {10, 20, 0}, {10, 0, 0}, {0, 0, 0}};

TEST_F(MeshEffectTest, AShadowDrawsAnOffsetTintedCopyBeneathTheQuad)
{
    auto* shadow = Add<ShadowScript>("Shadow");
    EXPECT_EQ(shadow->m_EffectDistance.x, 1.0f);
    EXPECT_EQ(shadow->m_EffectDistance.y, -1.0f);
    EXPECT_EQ(shadow->m_EffectColor.a, 0.5f);
    ShadowSetEffectDistance(shadow, {2, -3});
    // The extra half step keeps the alpha clear of a rounding edge: 128.5 cut down to a byte is
    // 128, even if the float product comes out slightly low.
    ShadowSetEffectColor(shadow, {0, 0, 0, 128.5f / 255.0f});
    // With the graphic's alpha in use, the two alphas multiply: 128 * 100 / 255 is 50.2, stored as
    // 50. Without it the shadow keeps its own 128.
    const struct
    {
        uint8_t vertexAlpha;
        bool useGraphicAlpha;
        uint8_t shadowAlpha;
    } cases[] = {{255, true, 128}, {100, true, 50}, {100, false, 128}};
    for (const auto& c : cases)
    {
        ShadowSetUseGraphicAlpha(shadow, c.useGraphicAlpha);
        // The previous case left twelve vertices in the helper, so the quad is built afresh.
        Quad(c.vertexAlpha);
        BaseMeshEffectModifyMesh(&shadow->base, vh);
        // Two copies of six unshared corners. The indices number the same, as no vertex is shared
        // any more.
        ASSERT_EQ(VertexHelperVertCount(vh), 12);
        ASSERT_EQ(VertexHelperIndexCount(vh), 12);
        for (int32_t i = 0; i < 12; ++i)
        {
            const UIVertexScript v = Vertex(i);
            const Vector3Script source = kQuadStream[i % 6];
            // Triangles are drawn in index order, so the shadow has to fill the first six places
            // to lie beneath the quad.
            const bool shadowed = i < 6;
            EXPECT_EQ(v.position.x, source.x + (shadowed ? 2.0f : 0.0f)) << i;
            EXPECT_EQ(v.position.y, source.y + (shadowed ? -3.0f : 0.0f)) << i;
            EXPECT_EQ(v.color.r, shadowed ? 0 : 255) << i;
            EXPECT_EQ(v.color.a, shadowed ? c.shadowAlpha : c.vertexAlpha) << i << " alpha " << int(c.vertexAlpha);
        }
    }
}

TEST_F(MeshEffectTest, AnOutlineDrawsFourDiagonalCopiesInOrderThenTheQuad)
{
    auto* outline = Add<ShadowScript>("Outline");
    ShadowSetEffectDistance(outline, {2, 3});
    Quad(255);
    BaseMeshEffectModifyMesh(&outline->base, vh);
    ASSERT_EQ(VertexHelperVertCount(vh), 30);
    // Listed in drawing order, with the unmoved quad last and so on top. i / 6 selects the copy
    // and i % 6 the corner: vertex 13 is corner 1 of copy 2, (0, 20) moved by (-2, 3) to (-2, 23).
    const float offsets[5][2] = {{2, 3}, {2, -3}, {-2, 3}, {-2, -3}, {0, 0}};
    for (int32_t i = 0; i < 30; ++i)
    {
        const UIVertexScript v = Vertex(i);
        EXPECT_EQ(v.position.x, kQuadStream[i % 6].x + offsets[i / 6][0]) << i;
        EXPECT_EQ(v.position.y, kQuadStream[i % 6].y + offsets[i / 6][1]) << i;
        // The colour is left at its default here: half of 255 is 127.5, cut down to 127. The last
        // six vertices are the quad itself and stay opaque.
        EXPECT_EQ(v.color.a, i < 24 ? 127 : 255) << i;
    }
}

TEST_F(MeshEffectTest, DistancesAreClampedAndOnlyPositionAsUV1WorksWhileDisabled)
{
    auto* shadow = Add<ShadowScript>("Shadow");
    // Both components are limited to 600 in size and keep their sign.
    ShadowSetEffectDistance(shadow, {1000, -2000});
    EXPECT_EQ(shadow->m_EffectDistance.x, 600.0f);
    EXPECT_EQ(shadow->m_EffectDistance.y, -600.0f);

    SetEnabled(&shadow->base.base.base.base, false);
    Quad(255);
    BaseMeshEffectModifyMesh(&shadow->base, vh);
    // An enabled shadow would have left twelve vertices.
    EXPECT_EQ(VertexHelperVertCount(vh), 4) << "a disabled shadow leaves the mesh";

    auto* uv1 = Add<BaseMeshEffectScript>("PositionAsUV1");
    // One base fewer than for the shadow above, because this pointer is already typed as the base
    // effect.
    SetEnabled(&uv1->base.base.base, false);
    BaseMeshEffectModifyMesh(uv1, vh);
    ASSERT_EQ(VertexHelperVertCount(vh), 4);
    // Corner 2 is the one at (10, 20) with uv0 (1, 1), so a position written to the wrong uv set
    // would show.
    const UIVertexScript corner = Vertex(2);
    EXPECT_EQ(corner.uv1.x, 10.0f);
    EXPECT_EQ(corner.uv1.y, 20.0f);
    EXPECT_EQ(corner.uv0.x, 1.0f) << "the first uv set stays";
}

// The older path hands the effect the mesh: every uv set the mesh carries
// comes back out of the helper made from it, not only the first two.
TEST_F(MeshEffectTest, TheMeshPathKeepsAllFourUVSetsOfTheMesh)
{
    Quad(255);
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertexScript v = Vertex(i);
        // One component follows the vertex index and the other is fixed, in opposite places for
        // the two sets. Vertex 2 gets (2.25, 2) and (3, 2.5), so swapped sets, vertices or
        // components all fail.
        v.uv2 = {float(i) + 0.25f, 2.0f};
        v.uv3 = {3.0f, float(i) + 0.5f};
        VertexHelperSetUIVertex(vh, v, i);
    }
    MeshScript* mesh = NewMesh();
    const uint32_t keepMesh = dravik_gchandle_new(&mesh->base.header, false);
    VertexHelperFillMesh(vh, mesh);

    auto* uv1 = Add<BaseMeshEffectScript>("PositionAsUV1");
    DravikMethod* modify = nullptr;
    // ModifyMesh is overloaded, so the name alone does not pick a method; the type of the first
    // parameter does.
    for (DravikMethod* m : dravik_class_get_methods(UIClass("BaseMeshEffect")))
        if (std::string_view(dravik_method_get_name(m)) == "ModifyMesh" &&
            dravik_type_get_name(dravik_method_get_param_type(m, 0)) == "VorlaEngine.Mesh")
            modify = m;
    ASSERT_NE(modify, nullptr);
    void* arguments[] = {mesh};
    DravikObject* exception = nullptr;
    // The method found belongs to the base class. The virtual call is what reaches the override of
    // PositionAsUV1.
    dravik_runtime_invoke_virtual(modify, reinterpret_cast<DravikObject*>(uv1), arguments, &exception);
    ASSERT_EQ(exception, nullptr);

    auto channel = [mesh](const char* getter) {
        DravikMethod* get = dravik_class_get_method_from_name(ScriptClassOf<MeshScript>(), getter, 0);
        return reinterpret_cast<DravikArray*>(dravik_runtime_invoke(get, mesh, nullptr, nullptr));
    };
    // The script properties count from one and the vertex fields from zero: get_uv2 returns uv1,
    // get_uv3 returns uv2 and get_uv4 returns uv3.
    DravikArray* second = channel("get_uv2");
    DravikArray* third = channel("get_uv3");
    DravikArray* fourth = channel("get_uv4");
    ASSERT_TRUE(second != nullptr && third != nullptr && fourth != nullptr);
    ASSERT_EQ(dravik_array_length(third), 4u);
    ASSERT_EQ(dravik_array_length(fourth), 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(dravik_array_data<Vector2Script>(third)[i].x, float(i) + 0.25f);
        EXPECT_EQ(dravik_array_data<Vector2Script>(third)[i].y, 2.0f);
        EXPECT_EQ(dravik_array_data<Vector2Script>(fourth)[i].x, 3.0f);
        EXPECT_EQ(dravik_array_data<Vector2Script>(fourth)[i].y, float(i) + 0.5f);
    }
    EXPECT_EQ(dravik_array_data<Vector2Script>(second)[2].x, 10.0f) << "the effect itself still wrote uv1";
    dravik_gchandle_free(keepMesh);
    // The mesh hangs on no game object, so the fixture's TearDown would not destroy it.
    DestroySingleObject(reinterpret_cast<ObjectScript*>(mesh)->m_CachedPtr);
}

TEST_F(MeshEffectTest, AnOutlineOnAGraphicReachesItsRendererOnBothMeshPaths)
{
    GameObject& canvas = NewUIObject("canvas");
    ASSERT_NE(AddComponentUnchecked(canvas, TypeOf<UI::Canvas>()), nullptr);
    GameObject& text = NewUIObject("graphic", &canvas);
    static_cast<UI::RectTransform*>(text.QueryComponent<Transform>())->SetSizeDelta(Vector2f(40, 20));
    auto* graphic = reinterpret_cast<GraphicScript*>(AddScript(text, TestClass("TestGraphic")));
    AddScript(text, UIClass("Outline"));
    for (bool legacy : {true, false})
    {
        graphic->useLegacyMeshGeneration = legacy;
        // Without this the second pass could find the mesh of the first one, since nothing else
        // about the graphic changes.
        GraphicSetVerticesDirty(graphic);
        SettleUI();
        SharedMeshData* mesh = RendererOf(text)->GetMeshData();
        ASSERT_NE(mesh, nullptr);
        // Four outline copies and the quad, six indices apiece.
        EXPECT_EQ(mesh->GetTotalIndexCount(), 30u) << (legacy ? "through the mesh" : "through the vertex helper");
        const MinMaxAABB& bounds = RendererOf(text)->GetMeshBounds();
        // The 40 by 20 rectangle is centred on its pivot, from -20 to 20 and from -10 to 10. One
        // unit of outline gives -21 on the left and 11 at the top.
        EXPECT_EQ(bounds.m_Min.x, -21.0f) << "the default distance widens the quad by one";
        EXPECT_EQ(bounds.m_Max.y, 11.0f);
    }
    // The canvas is not a child of the fixture's object and has to be destroyed here; the graphic
    // goes with it.
    DestroyNow(canvas);
    SettleUI();
}
} // namespace
