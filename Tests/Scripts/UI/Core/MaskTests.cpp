// Stencil masks over real canvases: the writing and pop copies masks draw
// with at each nesting level, the testing copies of the graphics below them,
// and the limit of eight levels.
#include "Scripts/UI/Core/Mask.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/StencilMaterial.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Core/MaskTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <vector>

using namespace UITests;
using namespace UIScripts;

namespace
{
// Every field is a plain int and the tests fill them by position, so reordering them would compile
// and quietly change what each expectation means. {3, kStencilOpReplace, kCompareEqual, 1, 3, 15}
// reads as reference 3, replace, equal, read mask 1, write mask 3, colour mask 15.
struct Stencil
{
    int ref, op, comp, read, write, colour;
};

Stencil StencilOf(Material* m)
{
    return {StencilValue(m, UI::kStencilRef),      StencilValue(m, UI::kStencilOp),        StencilValue(m, UI::kStencilComp),
            StencilValue(m, UI::kStencilReadMask), StencilValue(m, UI::kStencilWriteMask), StencilValue(m, UI::kColorMask)};
}

// ASSERT_NE leaves only this helper, so after a null material the calling test still goes on to
// its next check. The label in what tells the calls apart, because failures are reported at the
// lines in here.
void ExpectStencil(Material* m, Stencil expected, const char* what)
{
    ASSERT_NE(m, nullptr) << what;
    const Stencil s = StencilOf(m);
    EXPECT_EQ(s.ref, expected.ref) << what;
    EXPECT_EQ(s.op, expected.op) << what;
    EXPECT_EQ(s.comp, expected.comp) << what;
    EXPECT_EQ(s.read, expected.read) << what;
    EXPECT_EQ(s.write, expected.write) << what;
    EXPECT_EQ(s.colour, expected.colour) << what;
}

// All graphics share one base material, so a renderer that holds exactly that pointer draws
// without a stencil copy, and a different pointer means a copy from the cache.
struct MaskTest : ::testing::Test
{
    GameObject* canvasObject = nullptr;
    Material* material = nullptr;

    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
        material = NewStencilMaterial("Base");
        canvasObject = &NewUIObject("canvas");
        ASSERT_NE(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()), nullptr);
    }
    void TearDown() override
    {
        // The canvas goes first so that its masks and graphics can give back their copies while
        // the cache and the base still exist. The rebuild pass then works off what that queued,
        // and the cache is emptied before the base is destroyed.
        DestroyNow(*canvasObject);
        SettleUI();
        StencilMaterialClearAll();
        // The shader is reached through the material, so it has to be read before the material is
        // destroyed.
        Shader* shader = material->GetShader();
        DestroySingleObject(material);
        DestroySingleObject(shader);
        CleanupBatchDelete();
    }
    // A graphic under the parent, with a mask when asked.
    GameObject& Add(const char* name, GameObject& parent, bool mask, MaskScript** maskOut = nullptr)
    {
        GameObject& go = NewUIObject(name, &parent);
        static_cast<UI::RectTransform*>(go.QueryComponent<Transform>())->SetSizeDelta(Vector2f(100, 100));
        AddMaskable(go, 0, material);
        if (mask)
        {
            auto* m = reinterpret_cast<MaskScript*>(AddScript(go, UIClass("Mask")));
            if (maskOut != nullptr)
                *maskOut = m;
        }
        return go;
    }
    // This reads what the renderer holds now. The rebuild pass hands over the materials, so a test
    // calls SettleUI() before looking.
    static Material* Drawn(GameObject& go) { return RendererOf(go)->GetMaterial(0); }
    // Gives null when there is no pop material, which ExpectStencil reports as a failure instead
    // of indexing an empty list.
    static Material* Pop(GameObject& go) { return RendererOf(go)->GetPopMaterialCount() > 0 ? RendererOf(go)->GetPopMaterial(0) : nullptr; }
};

TEST_F(MaskTest, MasksWriteTheirLevelsBitAndTheirPopCopiesTakeItAway)
{
    GameObject& outer = Add("outer", *canvasObject, true);
    GameObject& inner = Add("inner", outer, true);
    GameObject& child = Add("child", inner, false);
    SettleUI();

    // The outermost mask has nothing to test against, so it always passes and replaces the whole
    // byte with 1. Its pop copy zeroes the byte again with the colour mask at 0, so it shows
    // nothing on screen.
    ExpectStencil(Drawn(outer), {1, kStencilOpReplace, kCompareAlways, 255, 255, 15}, "first level");
    ExpectStencil(Pop(outer), {1, kStencilOpZero, kCompareAlways, 255, 255, 0}, "first level pop");
    EXPECT_EQ(RendererOf(outer)->GetPopMaterialCount(), 1);
    EXPECT_TRUE(RendererOf(outer)->GetHasPopInstruction());

    // The second level owns bit 2. Read mask 1 compares only the parent's bit (3 & 1 = 1), so it
    // draws just inside the outer mask and there writes 1 | 2 = 3.
    ExpectStencil(Drawn(inner), {3, kStencilOpReplace, kCompareEqual, 1, 3, 15}, "second level");
    // Replacing with 1 under write mask 3 turns binary 11 back into 01, so the inner bit goes and
    // the outer mask stays in force for later siblings.
    ExpectStencil(Pop(inner), {1, kStencilOpReplace, kCompareEqual, 1, 3, 0}, "second level pop");
    EXPECT_TRUE(RendererOf(inner)->GetHasPopInstruction());

    // Two masks above give (1 << 2) - 1 = 3 as both reference and read mask. Write mask 0 with the
    // keep operation leaves the stencil untouched for the graphics drawn after it.
    ExpectStencil(Drawn(child), {3, kStencilOpKeep, kCompareEqual, 3, 0, 15}, "graphic under two masks");
    EXPECT_EQ(RendererOf(child)->GetPopMaterialCount(), 0);
}

TEST_F(MaskTest, AnUnmaskableGraphicDrawsItsBaseUntilMaskableAgain)
{
    GameObject& outer = Add("outer", *canvasObject, true);
    GameObject& inner = Add("inner", outer, true);
    GameObject& child = NewUIObject("child", &inner);
    RecordingMaskable* graphic = AddMaskable(child, 0, material);
    // Turned off before the first rebuild, so the depth is still 0 when the material is chosen,
    // although two masks lie above.
    MaskableGraphicSetMaskable(&graphic->base, false);
    SettleUI();
    EXPECT_EQ(Drawn(child), material);
    EXPECT_EQ(graphic->base.m_StencilDepth, 0);

    MaskableGraphicSetMaskable(&graphic->base, true);
    SettleUI();
    ExpectStencil(Drawn(child), {3, kStencilOpKeep, kCompareEqual, 3, 0, 15}, "maskable again");
    EXPECT_EQ(graphic->base.m_StencilDepth, 2);
}

TEST_F(MaskTest, AHiddenMaskGraphicStillWritesTheStencilAndDisablingReleasesBothCopies)
{
    MaskScript* mask = nullptr;
    GameObject& masked = Add("mask", *canvasObject, true, &mask);
    GameObject& child = Add("child", masked, false);
    // Only the colour mask drops, from 15 to 0. The reference, operation and masks stay as for a
    // visible mask, so the child is still cut to its shape.
    MaskSetShowMaskGraphic(mask, false);
    SettleUI();
    ExpectStencil(Drawn(masked), {1, kStencilOpReplace, kCompareAlways, 255, 255, 0}, "hidden mask graphic");
    ExpectStencil(Drawn(child), {1, kStencilOpKeep, kCompareEqual, 1, 0, 15}, "child");

    VorlaEngineScripts::SetEnabled(&mask->base.base.base, false);
    SettleUI();
    EXPECT_EQ(Drawn(masked), material);
    EXPECT_EQ(Drawn(child), material) << "the child's depth was recomputed";
    EXPECT_FALSE(RendererOf(masked)->GetHasPopInstruction());
    EXPECT_EQ(RendererOf(masked)->GetPopMaterialCount(), 0);
    // The mask's two copies went back; the child keeps its testing copy until it is disabled.
    DravikObject* entries = StencilMaterialEntries();
    ASSERT_EQ(dravik_list_count(entries), 1);
    // The comparison tells which entry is left: the first-level mask and its pop copy use
    // kCompareAlways, while the child's testing copy uses kCompareEqual.
    EXPECT_EQ((*static_cast<MatEntryScript**>(dravik_list_element_addr(entries, 0)))->compareFunction, kCompareEqual);
    SetActive(reinterpret_cast<VorlaEngineScripts::GameObjectScript*>(Wrapped(&child)), false);
    EXPECT_EQ(dravik_list_count(entries), 0);
}

TEST_F(MaskTest, ASortingCanvasStartsTheCountAgainAndEightLevelsAreTheLimit)
{
    GameObject* parent = canvasObject;
    std::vector<GameObject*> levels;
    // Nine nested masks, one more than the eight bits of a stencil value can hold. Index i is
    // nesting depth i and would own bit 1 << i.
    for (int i = 0; i < 9; ++i)
    {
        levels.push_back(&Add(("mask" + std::to_string(i)).c_str(), *parent, true));
        parent = levels.back();
    }
    // The capture has to exist before the rebuild, because the message about the limit is logged
    // during that pass.
    LogCapture log;
    SettleUI();
    // Depth 7 owns bit 128: it tests the seven bits above it (127) and writes 127 | 128 = 255. The
    // next depth would need 256, which does not fit.
    ExpectStencil(Drawn(*levels[7]), {255, kStencilOpReplace, kCompareEqual, 127, 255, 15}, "eighth level");
    EXPECT_EQ(Drawn(*levels[8]), material) << "a ninth level draws unmasked";
    EXPECT_EQ(log.Count("8 stencil levels"), 1u) << log.Text();

    auto* sorting = static_cast<UI::Canvas*>(AddComponentUnchecked(*levels[5], TypeOf<UI::Canvas>()));
    // Overriding the sorting makes levels[5] the new root of the count. That mask becomes bit 1
    // and levels[6] bit 2, so the child tests for 3; counted from the outer canvas, its seven
    // masks would give 127.
    sorting->SetOverrideSorting(true);
    GameObject& child = Add("child", *levels[6], false);
    SettleUI();
    ExpectStencil(Drawn(child), {3, kStencilOpKeep, kCompareEqual, 3, 0, 15}, "the sorting canvas's level and the one below");
}

TEST_F(MaskTest, RaycastsOutsideAnEnabledMaskMissWhatLiesBelowIt)
{
    MaskScript* mask = nullptr;
    GameObject& masked = Add("mask", *canvasObject, true, &mask);
    GameObject& child = NewUIObject("child", &masked);
    // The child is 300 wide and the mask 100, so a point at x = 120 lies on the child but beyond
    // the mask. Only the mask's filter can turn that raycast down.
    static_cast<UI::RectTransform*>(child.QueryComponent<Transform>())->SetSizeDelta(Vector2f(300, 300));
    RecordingMaskable* graphic = AddMaskable(child, 0, material);
    GraphicScript* target = &graphic->base.base;
    EXPECT_TRUE(GraphicRaycast(target, {10, 10}, nullptr));
    EXPECT_FALSE(GraphicRaycast(target, {120, 0}, nullptr)) << "outside the mask, inside the child";
    VorlaEngineScripts::SetEnabled(&mask->base.base.base, false);
    EXPECT_TRUE(GraphicRaycast(target, {120, 0}, nullptr)) << "a disabled mask filters nothing";
}
} // namespace
