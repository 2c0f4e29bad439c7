// Rect masks over real canvases: which graphics they clip, what a clipping
// pass hands their targets, culling outside the rectangle, and what
// disabling a mask or a sorting canvas between undoes.
#include "Scripts/UI/Core/RectMask2D.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/UI/Core/MaskUtilities.h"
#include "Scripts/UI/Core/StencilMaterial.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Core/MaskTestSupport.h"

using namespace UITests;
using namespace UIScripts;

namespace
{
// The mask object carries no graphic of its own, and each test adds the graphics it needs below
// it. Sizes and offsets are chosen around the mask's 100 by 100 rectangle, which reaches 50 to
// each side of its centre.
struct RectMask2DTest : ::testing::Test
{
    GameObject* canvasObject = nullptr;
    GameObject* maskObject = nullptr;
    RectMask2DScript* mask = nullptr;
    Material* material = nullptr;

    void SetUp() override
    {
        InitializeBatchDelete();
        EnsureUIClasses();
        material = NewStencilMaterial("Base");
        canvasObject = &NewUIObject("canvas");
        ASSERT_NE(AddComponentUnchecked(*canvasObject, TypeOf<UI::Canvas>()), nullptr);
        maskObject = &NewUIObject("mask", canvasObject);
        Place(*maskObject, 0, 0, 100, 100);
        mask = reinterpret_cast<RectMask2DScript*>(AddScript(*maskObject, UIClass("RectMask2D")));
        ASSERT_NE(mask, nullptr);
    }
    void TearDown() override
    {
        DestroyNow(*canvasObject);
        SettleUI();
        StencilMaterialClearAll();
        Shader* shader = material->GetShader();
        DestroySingleObject(material);
        DestroySingleObject(shader);
        CleanupBatchDelete();
    }
    // Positions are offsets between centres: a 20 wide graphic placed at x = 200 spans 190 to 210
    // as seen from the centre of its parent.
    static void Place(GameObject& go, float x, float y, float w, float h)
    {
        auto* rect = static_cast<UI::RectTransform*>(go.QueryComponent<Transform>());
        rect->SetSizeDelta(Vector2f(w, h));
        rect->SetAnchoredPosition(Vector2f(x, y));
    }
    // The tag prefixes the graphic's events, so tests that read Pass() give each graphic its own.
    // The mask is found while the component is being added, so m_ClipParent can be checked without
    // a rebuild pass.
    RecordingMaskable* Graphic(int32_t tag, GameObject& parent, float x, float y, GameObject** out = nullptr)
    {
        GameObject& go = NewUIObject(("graphic" + std::to_string(tag)).c_str(), &parent);
        Place(go, x, y, 20, 20);
        if (out != nullptr)
            *out = &go;
        return AddMaskable(go, tag, material);
    }
    static bool Culled(GameObject& go) { return RendererOf(go)->GetShouldCull(); }
    // The events of one rebuild pass; the canvases then take the renderers'
    // changes, as a frame does, so they have not moved in the next pass.
    std::string Pass()
    {
        // Events from set-up or from earlier steps are dropped here, so the returned text holds
        // only the calls of this pass.
        Events().clear();
        SettleUI();
        // Taken before the renderers are synced, so that the bookkeeping below cannot add to the
        // result.
        const std::string events = JoinedEvents();
        dynamic_array<Object*> renderers(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<UI::CanvasRenderer>(), renderers);
        JobFence fence;
        UI::Canvas* canvas = canvasObject->QueryComponent<UI::Canvas>();
        for (Object* object : renderers)
        {
            auto* renderer = static_cast<UI::CanvasRenderer*>(object);
            // A renderer is attached only the first time it is seen. All of them go to the root
            // canvas, also those below a nested canvas, which is enough to let them take their
            // changes.
            if (!renderer->GetMainHandle().IsAttached())
                renderer->AttachToCanvas(fence, canvas, UI::CanvasRenderer::kMainInstruction);
            // Without this a renderer would still count as moved in the next pass, and the graphic
            // would get another Cull call although nothing had changed.
            renderer->SyncDirtyElements(fence);
        }
        return events;
    }
};

TEST_F(RectMask2DTest, ARegisteredGraphicIsCalledOnlyWhenTheRectangleChangesOrItsRendererMoves)
{
    GameObject* inside = nullptr;
    RecordingMaskable* graphic = Graphic(1, *maskObject, 10, 10, &inside);
    EXPECT_EQ(reinterpret_cast<RectMask2DScript*>(graphic->base.m_ClipParent), mask);
    // The first pass hands out the initial rectangle and cull state, so its events are left
    // unchecked. The pass after it shows the quiet state.
    Pass();
    EXPECT_FALSE(Culled(*inside));
    EXPECT_EQ(Pass(), "") << "nothing changed";

    // The graphic is a child and moves along with the mask, so it stays inside. The changed
    // rectangle is handed over first and culling follows, both with the valid flag set.
    Place(*maskObject, 5, 0, 100, 100);
    EXPECT_EQ(Pass(), "1:SetClipRect1,1:Cull1") << "a moved mask";
    EXPECT_EQ(Pass(), "");
    EXPECT_FALSE(Culled(*inside));

    GameObject* own = nullptr;
    RecordingMaskable* onMask = Graphic(2, *maskObject, 0, 0, &own);
    // The search for a clipping mask has to pass over a mask on the graphic's own object. This one
    // sits nearer than the outer mask, yet the outer one stays the clip parent.
    AddScript(*own, UIClass("RectMask2D"));
    EXPECT_EQ(reinterpret_cast<RectMask2DScript*>(onMask->base.m_ClipParent), mask) << "a rect mask on its own object does not clip it";
}

TEST_F(RectMask2DTest, GraphicsOutsideTheRectangleOrUnderAnEmptyIntersectionAreCulled)
{
    GameObject* outside = nullptr;
    GameObject* inside = nullptr;
    // This graphic spans 190 to 210 while the mask ends at 50, so the two do not overlap. The
    // second one lies at the centre, well inside.
    Graphic(1, *maskObject, 200, 0, &outside);
    Graphic(2, *maskObject, 0, 0, &inside);
    Pass();
    EXPECT_TRUE(Culled(*outside));
    EXPECT_FALSE(Culled(*inside));

    GameObject& apart = NewUIObject("apart", maskObject);
    // The nested mask spans 450 to 550 and the outer one -50 to 50, so they share no area. Both
    // graphics below fit inside the nested mask and are culled only because the intersection is
    // empty.
    Place(apart, 500, 0, 100, 100);
    AddScript(apart, UIClass("RectMask2D"));
    GameObject* under = nullptr;
    GameObject* alsoUnder = nullptr;
    Graphic(3, apart, 0, 0, &under);
    Graphic(4, apart, 10, 0, &alsoUnder);
    const std::string events = Pass();
    // The 0 after the name is the valid flag: an empty intersection is passed on as an invalid
    // rectangle. Single events are looked up, so the order in which the graphics are visited does
    // not matter.
    EXPECT_NE(events.find("3:SetClipRect0"), std::string::npos) << events;
    EXPECT_NE(events.find("4:Cull0"), std::string::npos) << events;
    EXPECT_TRUE(Culled(*under));
    EXPECT_TRUE(Culled(*alsoUnder));
}

TEST_F(RectMask2DTest, DisablingTheMaskOrASortingCanvasBetweenLeavesGraphicsUnclippedAndUnculled)
{
    GameObject* outside = nullptr;
    RecordingMaskable* graphic = Graphic(1, *maskObject, 200, 0, &outside);
    Pass();
    ASSERT_TRUE(Culled(*outside));

    Events().clear();
    // Disabling acts at once, so no rebuild pass runs before the checks. Clipping is switched off
    // with an invalid rectangle, and the cull state is lifted without a Cull event.
    VorlaEngineScripts::SetEnabled(&mask->base.base.base, false);
    EXPECT_EQ(JoinedEvents(), "1:SetClipRect0");
    EXPECT_FALSE(Culled(*outside));
    EXPECT_EQ(graphic->base.m_ClipParent, nullptr);
    EXPECT_EQ(IndexedSetCount(mask->m_Clippables), 0);

    VorlaEngineScripts::SetEnabled(&mask->base.base.base, true);
    EXPECT_EQ(reinterpret_cast<RectMask2DScript*>(graphic->base.m_ClipParent), mask);
    EXPECT_EQ(Pass(), "1:SetClipRect1") << "registering again hands the rectangle; the unmoved graphic is not culled again";
    // Still outside, now from 200 to 220, but the move makes the next pass cull it again. The
    // rectangle is unchanged, so no SetClipRect comes with it.
    Place(*outside, 210, 0, 20, 20);
    EXPECT_EQ(Pass(), "1:Cull1");
    EXPECT_TRUE(Culled(*outside));

    GameObject& sorting = NewUIObject("sorting", maskObject);
    // A canvas that overrides sorting cuts the search for a mask above it. The graphic at x = 300
    // would be culled if the outer mask still reached it.
    static_cast<UI::Canvas*>(AddComponentUnchecked(sorting, TypeOf<UI::Canvas>()))->SetOverrideSorting(true);
    GameObject* beyond = nullptr;
    RecordingMaskable* cut = Graphic(2, sorting, 300, 0, &beyond);
    Pass();
    EXPECT_EQ(cut->base.m_ClipParent, nullptr);
    EXPECT_FALSE(Culled(*beyond));

    SetActive(reinterpret_cast<VorlaEngineScripts::GameObjectScript*>(Wrapped(outside)), false);
    // Zero also shows that the graphic under the sorting canvas is not registered, since it is
    // still active at this point.
    EXPECT_EQ(IndexedSetCount(mask->m_Clippables), 0) << "a disabled graphic leaves its mask";
    EXPECT_FALSE(Culled(*outside));
}

// Scripts reach the nested-mask intersection with a list of masks.
TEST_F(RectMask2DTest, ScriptsFindTheClipRectangleOfAListOfMasks)
{
    GameObject& innerObject = NewUIObject("inner", maskObject);
    Place(innerObject, 40, 0, 100, 40);
    auto* inner = reinterpret_cast<RectMask2DScript*>(AddScript(innerObject, UIClass("RectMask2D")));
    DravikObject* masks = dravik_list_new(UIClass("RectMask2D"), 0);
    DravikClass* clipping = UIClass("Clipping");
    auto find = [&](bool& valid) {
        // The second argument is the address of the bool, so the script method writes its answer
        // straight into the caller's variable.
        Outcome outcome = Call(clipping, "FindCullAndClipWorldRect", nullptr, {masks, &valid});
        EXPECT_EQ(outcome.exception, nullptr);
        // A struct result comes back boxed and has to be unboxed. The -1 rectangle stands for a
        // call without a result, so that it cannot pass for the all-zero rectangle of an empty
        // list.
        return outcome.result == nullptr ? VorlaEngineScripts::RectScript{-1, -1, -1, -1}
                                         : *static_cast<VorlaEngineScripts::RectScript*>(dravik_object_unbox(outcome.result));
    };
    // Turned into a vector so that one EXPECT_EQ compares all four numbers and prints them on
    // failure.
    auto values = [](const VorlaEngineScripts::RectScript& r) { return std::vector<float>({r.m_XMin, r.m_YMin, r.m_Width, r.m_Height}); };

    // Starts as true, so the false checked after the first call must have been written by it.
    bool valid = true;
    EXPECT_EQ(values(find(valid)), std::vector<float>({0, 0, 0, 0}));
    EXPECT_FALSE(valid);

    dravik_list_add(masks, mask);
    const VorlaEngineScripts::RectScript outer = RectMask2DCanvasRect(mask);
    EXPECT_EQ(values(find(valid)), values(outer));
    EXPECT_TRUE(valid);

    // The inner mask sticks out 10 to the right of the outer one: 60 of its 100 remain.
    dravik_list_add(masks, inner);
    const VorlaEngineScripts::RectScript both = find(valid);
    EXPECT_TRUE(valid);
    // From the outer centre, the outer mask covers -50 to 50 both ways and the inner one -10 to 90
    // by -20 to 20. They share -10 to 50 by -20 to 20, which starts 40 and 30 past the outer
    // corner and measures 60 by 40.
    EXPECT_EQ(values(both), std::vector<float>({outer.m_XMin + 40, outer.m_YMin + 30, 60, 40}));
}
} // namespace
