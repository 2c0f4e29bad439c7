// Drawing canvases on the recording device: the overlay projection against
// Eigen, draws in batch order with nested canvases between, the clip keyword
// as each batch needs it, camera renderers with their layering data and
// bounds, and the default materials.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/UI/UIDefaultMaterials.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"

#include <Eigen/Dense>

using namespace canvastests;

namespace
{
// Offers two ways to look at a result: the ranges the device recorded for overlay canvases, and
// the renderers that a canvas put into a camera's list.
class CanvasDrawingTest : public CanvasDeviceTest
{
protected:
    // The update runs first so that the batches are current. The record is cleared after it, so
    // the returned ranges come from the overlay pass alone.
    dynamic_array<DrawBuffersRange> DrawOverlays()
    {
        UpdateCanvases();
        Device().ClearRecord();
        UI::GetCanvasManager().RenderOverlays(0);
        return Device().GetDrawnRanges();
    }
    // The lists are kept per camera and looked up by the camera's instance ID.
    IntermediateRenderers& ListOf(Camera& camera)
    {
        return GetIntermediateRendererManager().GetIntermediateRenderers(camera.GetInstanceID());
    }
    // The cast is unchecked: it holds only for a node that a canvas batch put there, and i must be
    // below the list's renderer count.
    CanvasBatchIntermediateRenderer& Emitted(Camera& camera, size_t i)
    {
        return *static_cast<CanvasBatchIntermediateRenderer*>(ListOf(camera).GetSceneNodes()[i].renderer);
    }
};
} // namespace

TEST_F(CanvasDrawingTest, TheOverlayProjectionIsThePixelOrthoTimesTheTopCanvasTransform)
{
    // An odd width puts the display centre at 562.5, so the projection is also tried with a centre
    // that is not a whole pixel.
    SetScreenSize(1125, 2436);
    UI::Canvas* canvas = NewCanvas("overlay");
    canvas->SetScaleFactor(2);
    NewDrawnElement(canvas->GetGameObject(), Rectf(-10, -10, 20, 20), NewDrawingMaterial());
    // The matrices are read from the device after the pass, so something has to be drawn before
    // the comparisons mean anything.
    ASSERT_EQ(DrawOverlays().size(), 1u);

    // Orthographic projection (left 0, right w, bottom 0, top h, near -1000,
    // far 1000) times the canvas placed at the display centre, scaled by 2.
    const double w = 1125, h = 2436, n = -1000, f = 1000;
    Eigen::Matrix4d ortho = Eigen::Matrix4d::Zero();
    ortho(0, 0) = 2 / w;
    ortho(1, 1) = 2 / h;
    ortho(2, 2) = -2 / (f - n);
    ortho(0, 3) = -1;
    ortho(1, 3) = -1;
    ortho(2, 3) = -(f + n) / (f - n);
    ortho(3, 3) = 1;
    Eigen::Affine3d placed = Eigen::Translation3d(w / 2, h / 2, 0) * Eigen::Scaling(2.0);
    // With these sizes the x scale is 2 * 2 / 1125, about 0.00356, and the z scale is 2 * -0.001 =
    // -0.002. The x offset is 2 / 1125 * 562.5 - 1 = 0, which puts the canvas centre in the middle
    // of clip space.
    const Eigen::Matrix4d expected = ortho * placed.matrix();
    // Elements are compared by row and column, so the storage order of the two matrix types does
    // not matter.
    const Matrix4x4f& projection = Device().GetProjectionMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(projection.Get(r, c), expected(r, c), 1e-6) << r << "," << c;
    // The canvas transform is already part of the projection. A view or world matrix other than
    // identity would apply a second transform to the vertices.
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(Device().GetViewMatrix().m_Data[i], Matrix4x4f::identity.m_Data[i]) << i;
        EXPECT_EQ(Device().GetWorldMatrix().m_Data[i], Matrix4x4f::identity.m_Data[i]) << i;
    }
}

TEST_F(CanvasDrawingTest, OverlayBatchesDrawInOrderWithANestedCanvasWhereItsPlaceholderStands)
{
    UI::Canvas* canvas = NewCanvas("overlay");
    Material* first = NewDrawingMaterial("first");
    Material* second = NewDrawingMaterial("second");
    // Overlapping, so that nothing reorders: first, nested, second.
    NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 100), first);
    UI::Canvas* nested = NewCanvas("nested", &canvas->GetGameObject());
    NewDrawnElement(nested->GetGameObject(), Rectf(0, 0, 100, 100), second);
    // The two nested elements use different materials, which keeps them in two batches.
    NewDrawnElement(nested->GetGameObject(), Rectf(10, 0, 100, 100), first);
    NewDrawnElement(canvas->GetGameObject(), Rectf(0, 10, 100, 100), second);
    const dynamic_array<DrawBuffersRange> drawn = DrawOverlays();

    // The root has a batch, a placeholder and another batch. The placeholder stands for the two
    // nested batches, so the device sees 1 + 2 + 1 = 4 draws.
    ASSERT_EQ(canvas->GetBatches().batches.size(), 3u);
    EXPECT_TRUE(canvas->GetBatches().batches[1].nestedCanvas);
    ASSERT_EQ(drawn.size(), 4u);
    // The root's two batches each start at vertex 0 of their own buffers
    // (0, then 4); the nested canvas's come between them.
    EXPECT_EQ(drawn[0].baseVertex, 0u);
    // The sequence 0, 0, 4, 4 fixes the place of the nested canvas: drawn before or after the
    // whole root it would give 0, 4, 0, 4.
    EXPECT_EQ(drawn[1].baseVertex, 0u);
    EXPECT_EQ(drawn[2].baseVertex, 4u);
    EXPECT_EQ(drawn[3].baseVertex, 4u);
    // The last draw must read the root's buffer, which shows that the root resumed after the
    // nested canvas.
    EXPECT_EQ(Device().GetLastDrawStreams()[0].buffer, canvas->GetBatches().buffers->vertexBuffer);
}

TEST_F(CanvasDrawingTest, TheClipKeywordIsSetForEachBatchAsItNeedsAndRestoredAfterwards)
{
    UI::Canvas* canvas = NewCanvas("overlay");
    Material* material = NewDrawingMaterial();
    UI::CanvasRenderer* element = NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 100), material);
    // The device notes the clip keyword of the watched material at each draw. The state has to be
    // caught there, because it is put back by the time the pass returns.
    CanvasRecordingDevice::s_Watched = material;
    struct Case
    {
        bool materialHasIt;
        bool clipped;
    };
    // All four combinations run on the same material and element, so each round sets both states
    // explicitly and inherits nothing from the round before.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}})
    {
        if (c.materialHasIt)
            material->EnableKeyword("VORLA_UI_CLIP_RECT");
        else
            material->DisableKeyword("VORLA_UI_CLIP_RECT");
        if (c.clipped)
            element->EnableRectClipping(Rectf(0, 0, 50, 50));
        else
            element->DisableRectClipping();
        // The list is static and grows with each draw. Emptied here, it must hold exactly one
        // entry after the pass.
        CanvasRecordingDevice::s_ClipKeywordAtDraws.clear();
        DrawOverlays();
        // The draw follows the clipping and not the material. In the first case the material has
        // the keyword but the element is not clipped, so the draw sees it off and the material has
        // it on again afterwards.
        EXPECT_EQ(CanvasRecordingDevice::s_ClipKeywordAtDraws, std::vector<bool>{c.clipped})
            << c.materialHasIt << c.clipped;
        EXPECT_EQ(material->IsKeywordEnabled("VORLA_UI_CLIP_RECT"), c.materialHasIt) << c.materialHasIt << c.clipped;
    }
}

TEST_F(CanvasDrawingTest, TheClipKeywordFollowsTheRegistryWhenItIsRebuiltWithOtherIndices)
{
    UI::Canvas* canvas = NewCanvas("overlay");
    Material* material = NewDrawingMaterial();
    NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 100), material);
    CanvasRecordingDevice::s_Watched = material;
    material->EnableKeyword("VORLA_UI_CLIP_RECT");
    CanvasRecordingDevice::s_ClipKeywordAtDraws.clear();
    // Draws once under the old registry, so that an index remembered from this pass would be out
    // of date in the second one.
    DrawOverlays();
    EXPECT_EQ(CanvasRecordingDevice::s_ClipKeywordAtDraws, std::vector<bool>{false});
    const int before = keywords::Create("VORLA_UI_CLIP_RECT");

    // A new registry where other names come first gives the keyword another index.
    keywords::Cleanup();
    keywords::Initialize();
    keywords::Create("CANVAS_TEST_FIRST");
    keywords::Create("CANVAS_TEST_SECOND");
    // The premise of the test: if the keyword got its old index again, a remembered index would
    // still work and nothing would be proved.
    ASSERT_NE(keywords::Create("VORLA_UI_CLIP_RECT"), before);
    // Only the new index's bit set: the old one would read as absent.
    material->SetShaderKeywords(ShaderKeywordSet());
    material->EnableKeyword("VORLA_UI_CLIP_RECT");
    CanvasRecordingDevice::s_ClipKeywordAtDraws.clear();
    DrawOverlays();
    // An unclipped batch draws without the keyword, and the material keeps it.
    EXPECT_EQ(CanvasRecordingDevice::s_ClipKeywordAtDraws, std::vector<bool>{false});
    EXPECT_TRUE(material->IsKeywordEnabled("VORLA_UI_CLIP_RECT"));

    // Rebuilds the registry once more without the two extra names, so that later tests do not
    // start with them.
    keywords::Cleanup();
    keywords::Initialize();
}

TEST_F(CanvasDrawingTest, ABatchWhoseMaterialIsGoneDrawsNothing)
{
    UI::Canvas* canvas = NewCanvas("overlay");
    Material* material = NewDrawingMaterial();
    NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 100), material);
    UpdateCanvases();
    // Batch generation must have finished before the batches are read and before the material they
    // refer to is destroyed.
    canvas->WaitOnBatchGeneration();
    ASSERT_EQ(canvas->GetBatches().batches.size(), 1u);
    // Taken out of the fixture's list before it is destroyed, or the list would keep a dangling
    // pointer.
    m_Assets.erase(std::find(m_Assets.begin(), m_Assets.end(), material));
    DestroySingleObject(material);
    Device().ClearRecord();
    // Renders directly instead of through DrawOverlays, which would update the canvases first. The
    // batch built while the material existed is the one that has to cope with its loss.
    UI::GetCanvasManager().RenderOverlays(0);
    EXPECT_TRUE(Device().GetDrawnRanges().empty());
}

TEST_F(CanvasDrawingTest, AWorldCanvasGivesItsCameraOneRendererPerBatchWithTheDefaultLayering)
{
    Camera* camera = NewCamera("camera");
    UI::Canvas* canvas = NewCanvas("world", nullptr, UI::kRenderModeWorldSpace);
    NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 50), NewDrawingMaterial("one"));
    NewDrawnElement(canvas->GetGameObject(), Rectf(200, 0, 100, 50), NewDrawingMaterial("two"));
    UpdateCanvases();
    UI::GetCanvasManager().EmitWorldScreenspaceCameraGeometry(UI::kCanvasOnScreenCameras, -1);
    // Two materials give two batches, and each batch becomes one renderer.
    ASSERT_EQ(ListOf(*camera).GetRendererCount(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        CanvasBatchIntermediateRenderer& renderer = Emitted(*camera, i);
        const GlobalLayeringData layering = renderer.GetGlobalLayeringData(0);
        // Sorting layer value 0 and order 0: only bits 15 and 31 low, the top 20 bits high.
        EXPECT_EQ(layering.layerAndOrder, 0x80008000u) << i;
        EXPECT_EQ(layering.sortingGroup & 0xFFFFF000u, 0xFFFFF000u) << i;
        // The two masks together cover all 32 bits, so the whole value is pinned to 0xFFFFF000.
        EXPECT_EQ(layering.sortingGroup & 0xFFFu, 0u) << i;
        EXPECT_EQ(renderer.GetSubBatches().size(), 1u);
        // Pointer equality: the renderer refers to the canvas's own buffers and not to a copy.
        EXPECT_EQ(renderer.GetCanvasBuffers(), canvas->GetBatches().buffers);
    }
    // The renderers' bounds are the canvas's children bounds.
    const AABB& bounds = ListOf(*camera).GetBoundingBoxes()[0];
    // The elements span x 0 to 100 and 200 to 300, and y 0 to 50. Together that is 300 by 50, so
    // centre and extent are both (150, 25). The first element alone would give (50, 25).
    EXPECT_EQ(bounds.m_Center, Vector3f(150, 25, 0));
    EXPECT_EQ(bounds.m_Extent, Vector3f(150, 25, 0));
    // Nothing renders the camera in this test, so the list is emptied by hand and the emitted
    // renderers do not outlive it.
    ListOf(*camera).Clear(0);
}

TEST_F(CanvasDrawingTest, ACanvasWithNothingDrawnEmitsNoRenderer)
{
    Camera* camera = NewCamera("camera");
    UI::Canvas* canvas = NewCanvas("world", nullptr, UI::kRenderModeWorldSpace);
    UI::Canvas* nested = NewCanvas("nested", &canvas->GetGameObject());
    // A renderer without a mesh, one level down, makes sure that the zero count is not merely due
    // to an empty hierarchy.
    NewRenderer("no mesh", &nested->GetGameObject());
    UpdateCanvases();
    UI::GetCanvasManager().EmitWorldScreenspaceCameraGeometry(UI::kCanvasOnScreenCameras, -1);
    EXPECT_EQ(ListOf(*camera).GetRendererCount(), 0u);
    const MinMaxAABB bounds = canvas->EncapsulateChildrenMeshBounds();
    // With no mesh to enclose, the bounds stay invalid instead of shrinking to a box at the
    // origin, so callers must test them before use.
    EXPECT_FALSE(bounds.IsValid());
}

TEST_F(CanvasDrawingTest, ACameraThatIsNotActiveGetsNothingUnlessForced)
{
    Camera* camera = NewCamera("camera");
    UI::Canvas* canvas = NewCanvas("world", nullptr, UI::kRenderModeWorldSpace);
    NewDrawnElement(canvas->GetGameObject(), Rectf(0, 0, 100, 50), NewDrawingMaterial());
    UpdateCanvases();
    // Disabled after the update, so the batches exist and the camera's state is what decides.
    camera->SetEnabled(false);
    uint16_t counter = 0;
    canvas->EmitWorldGeometry(camera, counter, false);
    EXPECT_EQ(ListOf(*camera).GetRendererCount(), 0u);
    canvas->EmitWorldGeometry(camera, counter, true);
    EXPECT_EQ(ListOf(*camera).GetRendererCount(), 1u);
    // The counter is passed by reference and advances with each emitted renderer. The value 1
    // after two calls shows that the refused call left it alone.
    EXPECT_EQ(counter, 1);
    ListOf(*camera).Clear(0);
}

TEST_F(CanvasDrawingTest, TheDefaultMaterialsAreMadeOnceOverTheirShaders)
{
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    m_Assets.push_back(mapper);
    // The mapper in the context is shared state, so the previous one is kept and put back at the
    // end.
    Object* previous = GetManagerPtrFromContext(kScriptMapper);
    SetManagerPtrInContext(kScriptMapper, mapper);
    Shader* ui = NewPassShader("UI/Default");
    Shader* etc1 = NewPassShader("UI/DefaultETC1");
    // The shaders are registered by name before the materials are first asked for, because a
    // material is made on the first request and then kept.
    mapper->AddShader(ui, "UI/Default");
    mapper->AddShader(etc1, "UI/DefaultETC1");

    Material* material = UI::GetDefaultUIMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShader(), ui);
    EXPECT_STREQ(material->GetName(), "Default UI Material");
    EXPECT_EQ(int(material->GetHideFlags()), 61);
    // The second request must return the same object, not an equal new one.
    EXPECT_EQ(UI::GetDefaultUIMaterial(), material);
    Material* etc1Material = UI::GetETC1SupportedCanvasMaterial();
    ASSERT_NE(etc1Material, nullptr);
    EXPECT_EQ(etc1Material->GetShader(), etc1);
    EXPECT_STREQ(etc1Material->GetName(), "ETC1 Supported UI Material");
    EXPECT_EQ(UI::GetETC1SupportedCanvasMaterial(), etc1Material);
    SetManagerPtrInContext(kScriptMapper, previous);
}
