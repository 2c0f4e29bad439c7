// The canvas renderer's dirty bits, its sync into instructions, vertex
// counts, material slots and the messages it sends when it moves.
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <functional>
#include <string>
#include "Tests/Runtime/UI/CanvasTestSupport.h"

using namespace canvastests;

namespace
{
// Keeps its own material list beside the base's m_Assets. Its NewMaterial() hides
// CanvasTest::NewMaterial(const char*) and sets no shader, while base helpers such as
// NewDrawnElement still call the base one.
class CanvasRendererTest : public CanvasTest
{
protected:
    Material* NewMaterial()
    {
        Material* material = NewPlayerTestObject<Material>();
        material->Reset();
        m_Materials.push_back(material);
        return material;
    }
    // The base goes first: it destroys the roots, and with them the renderers whose slots may
    // point at these materials, before the materials themselves go.
    void TearDown() override
    {
        CanvasTest::TearDown();
        for (Material* m : m_Materials)
            DestroySingleObject(m);
    }
    std::vector<Material*> m_Materials;
};
} // namespace

TEST_F(CanvasRendererTest, SettersSetTheirDirtyBits)
{
    UI::Canvas* canvas = NewCanvas("canvas");
    UI::CanvasRenderer* r = NewRenderer("r", &canvas->GetGameObject());
    UpdateCanvases();
    // The update has synced the new renderer, so the bits seen below come from the setters.
    ASSERT_EQ(r->GetDirtyBits(), 0);
    struct Case
    {
        const char* what;
        std::function<void()> set;
        uint16_t bits;
    };
    Mesh* mesh = NewMesh(1);
    // The cases run in order on one renderer, so a later one starts from what the earlier ones
    // left. The six masks share 0x800: SetMesh adds 0x25 to it, setting an unchanged colour adds
    // 0x40.
    const Case cases[] = {
        {"SetMesh", [&] { r->SetMesh(mesh); }, 0x825},
        {"SetColor unchanged", [&] { r->SetColor(r->GetColor()); }, 0x840},
        {"Clear", [&] { r->Clear(); }, 0xc6d},
        {"SetShouldCull", [&] { r->SetShouldCull(true); }, 0xa00},
        {"EnableRectClipping", [&] { r->EnableRectClipping(Rectf(1, 2, 3, 4)); }, 0x810},
        {"attach", [&] { JobFence f; r->AttachToCanvas(f, canvas, UI::CanvasRenderer::kMainInstruction); }, 0xbff},
    };
    for (const Case& c : cases)
    {
        JobFence fence;
        // Syncs away what the previous case left dirty; otherwise the exact comparison below would
        // see its bits too.
        UI::GetCanvasManager().UpdateDirtyRenderers(fence, canvas);
        c.set();
        EXPECT_EQ(r->GetDirtyBits() & c.bits, c.bits) << c.what;
        // The other setters must set exactly their mask. Clear may set further bits, so just the
        // listed ones are required of it.
        if (std::string(c.what) != "Clear")
        {
            EXPECT_EQ(r->GetDirtyBits(), c.bits) << c.what;
        }
        EXPECT_TRUE(UI::GetCanvasManager().IsDirty(canvas, r)) << c.what;
    }
}

TEST_F(CanvasRendererTest, MoreThanEightSubMeshesWarnOnEverySetAndDrawAtMostEight)
{
    UI::Canvas* canvas = NewCanvas("canvas");
    UI::CanvasRenderer* r = NewRenderer("r", &canvas->GetGameObject());
    Mesh* mesh = NewMesh(10);
    {
        LogCapture log;
        r->SetMesh(mesh);
        r->SetMesh(mesh);
        // Two sets of the same mesh log twice: the warning is not held back for a mesh that has
        // already had it.
        EXPECT_EQ(log.Count("Mesh 'ui mesh' has more than the 8 submeshes. Extra submeshes will be ignored."), 2)
            << log.Text();
    }
    // Nine slots over ten sub-meshes still give eight in the instruction. The vertex total follows
    // the drawn part: 8 sub-meshes of 3 vertices make 24, not 30.
    r->SetMaterialCount(9);
    UpdateCanvases();
    const UI::UIInstruction& instruction = canvas->GetCanvasData().instructions[r->GetMainHandle().instructionIndex];
    EXPECT_EQ(instruction.materialCount, 8);
    EXPECT_EQ(canvas->GetCanvasData().totalVertexCount, 24u);
    // Below the cap the material count decides: 3 slots over 10 sub-meshes give 3.
    r->SetMaterialCount(3);
    UpdateCanvases();
    EXPECT_EQ(canvas->GetCanvasData().instructions[r->GetMainHandle().instructionIndex].materialCount, 3);
}

TEST_F(CanvasRendererTest, MaterialSlotsRefuseIndexesOutsideTheListIncludingNegativeOnes)
{
    UI::CanvasRenderer* r = NewRenderer("r", NewUIObject("holder"));
    Material* m = NewMaterial();
    r->SetMaterialCount(2);
    r->SetMaterial(m, 1);
    // With two slots, 2 is the first index past the end; the negative ones would pass a check of
    // the upper bound alone. Two refused setters per index make the two log lines.
    for (int index : {2, -1, -100000})
    {
        LogCapture log;
        r->SetMaterial(m, index);
        r->SetPopMaterial(m, index);
        EXPECT_EQ(log.Count("Failed setting material. Index is out of bounds."), 2) << index;
        EXPECT_EQ(r->GetMaterial(index), nullptr) << index;
    }
    // The refused writes touched neither slot: 1 keeps its material, and 0, which was not set,
    // stays null.
    EXPECT_EQ(r->GetMaterial(1), m);
    EXPECT_EQ(r->GetMaterial(0), nullptr);
    // A negative count is stored as 0.
    r->SetMaterialCount(-5);
    r->SetPopMaterialCount(-5);
    EXPECT_EQ(r->GetMaterialCount(), 0);
    EXPECT_EQ(r->GetPopMaterialCount(), 0);
}

TEST_F(CanvasRendererTest, CulledRenderersCountNothingAndPopInstructionsCountTwice)
{
    UI::Canvas* canvas = NewCanvas("canvas");
    UI::CanvasRenderer* r = NewRenderer("r", &canvas->GetGameObject());
    r->SetMesh(NewMesh(2));
    UpdateCanvases();
    UI::CanvasData& data = canvas->GetCanvasData();
    // Two sub-meshes of one triangle each: 2 * 3 vertices and as many indices.
    EXPECT_EQ(data.totalVertexCount, 6u);
    EXPECT_EQ(data.totalIndexCount, 6u);
    r->SetShouldCull(true);
    UpdateCanvases();
    EXPECT_EQ(data.totalVertexCount, 0u);
    EXPECT_EQ(data.totalIndexCount, 0u);
    r->SetShouldCull(false);
    // A pop instruction counts the same mesh a second time, so 6 vertices and 6 indices become 12
    // of each.
    r->SetHasPopInstruction(true);
    UpdateCanvases();
    EXPECT_EQ(data.totalVertexCount, 12u);
    EXPECT_EQ(data.totalIndexCount, 12u);
}

TEST_F(CanvasRendererTest, AnInactiveRendererIsSyncedOnlyWithTheInactiveBit)
{
    UI::Canvas* canvas = NewCanvas("canvas");
    UI::CanvasRenderer* r = NewRenderer("r", &canvas->GetGameObject());
    UpdateCanvases();
    GameObject& go = r->GetGameObject();
    go.SetSelfActive(false);
    const ColorRGBAf red(1, 0, 0, 1);
    r->SetColor(red);
    JobFence fence;
    r->SyncDirtyElements(fence);
    // While the object is inactive, the sync leaves the colour change pending: bits stay set and
    // the instruction does not turn red.
    EXPECT_NE(r->GetDirtyBits(), 0);
    EXPECT_FALSE(canvas->GetCanvasData().instructions[r->GetMainHandle().instructionIndex].color == red);
    // Clear sets bits that SetColor does not (0xc6d against 0x840), and after it the sync goes
    // through on the inactive object. The instruction ends up white, not red, because Clear has
    // also reset the colour.
    r->Clear();
    r->SyncDirtyElements(fence);
    EXPECT_EQ(r->GetDirtyBits(), 0);
    EXPECT_TRUE(canvas->GetCanvasData().instructions[r->GetMainHandle().instructionIndex].color == ColorRGBAf(1, 1, 1, 1));
}

TEST_F(CanvasRendererTest, MovingUnderAPixelPerfectScreenCanvasAsksForNewDimensions)
{
    struct Case
    {
        int mode;
        int messages;
    };
    // Both canvases are pixel perfect, so the render mode alone decides: one message for the
    // overlay, none in world space.
    for (const Case c : {Case{UI::kRenderModeScreenSpaceOverlay, 1}, Case{UI::kRenderModeWorldSpace, 0}})
    {
        UI::Canvas* canvas = NewCanvas("canvas", nullptr, c.mode);
        canvas->SetPixelPerfect(true);
        UI::CanvasRenderer* r = NewRenderer("r", &canvas->GetGameObject());
        DimensionRecorder* recorder = Add<DimensionRecorder>(r->GetGameObject());
        UpdateCanvases();
        // Drops the messages that building the scene caused, so the count covers the move alone.
        recorder->count = 0;
        TransformOf(r->GetGameObject()).SetPosition(Vector3f(3, 4, 0));
        UpdateCanvases();
        EXPECT_EQ(recorder->count, c.messages) << c.mode;
    }
}

TEST_F(CanvasRendererTest, AHierarchyChangeMessageLeavesOtherRenderersMovesForTheCanvasUpdate)
{
    UI::Canvas* canvas = NewCanvas("canvas");
    canvas->SetPixelPerfect(true);
    UI::CanvasRenderer* moved = NewRenderer("moved", &canvas->GetGameObject());
    UI::CanvasRenderer* other = NewRenderer("other", &canvas->GetGameObject());
    DimensionRecorder* recorder = Add<DimensionRecorder>(moved->GetGameObject());
    UpdateCanvases();
    recorder->count = 0;
    TransformOf(moved->GetGameObject()).SetPosition(Vector3f(3, 4, 0));
    MessageData data;
    // The message goes to the other renderer. The first one's move must stay pending through it:
    // the count is 0 here and exactly 1 after the canvas update.
    other->SendMessageAny(kCanvasHierarchyChanged, data);
    EXPECT_EQ(recorder->count, 0);
    UpdateCanvases();
    EXPECT_EQ(recorder->count, 1);
}
