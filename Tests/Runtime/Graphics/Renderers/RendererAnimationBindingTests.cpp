/*
 * Checks how animation curve paths become renderer bindings and how values written through them
 * reach renderers. A path is first turned into a packed attribute, then bound to a runtime
 * property, and the bound value is used to read or write one renderer. The fixture gives two
 * renderers the same material, so a write that leaked from one to the other would show. Later
 * tests replace the global realtime GI interface with a recorder and repeat the writes through the
 * animation binding cache, as a clip would make them.
 */
#include "Runtime/Graphics/RendererAnimationBinding.h"

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Animation/JorvelAnimation.h"
#include "Runtime/Core/Modules/IAnimation.h"
#include "Runtime/Core/Modules/IEnlighten.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace graphicstests;
using namespace RendererAnimationBinding;

TEST(RendererAnimationBinding, MaterialPropertyPathsGiveKindAndComponent)
{
    EnsureGraphicsObjectClasses();
    uint32_t attribute = 0;
    ASSERT_TRUE(GenerateMaterialPropertyBinding(core::string("material._Color.a"), false, attribute));
    EXPECT_EQ(MaterialPropertyKindOf(attribute), uint32_t(kMaterialPropertyColor));
    // The suffix letter gives the component: r, g, b, a count from 0 to 3, as do x, y, z, w, so
    // ".z" below yields 2.
    EXPECT_EQ(MaterialPropertyComponentOf(attribute), 3);
    EXPECT_EQ(MaterialPropertyNameOf(attribute), Lumaq::GenerateFastPropertyName28BitHash("_Color"));

    ASSERT_TRUE(GenerateMaterialPropertyBinding(core::string("material._MainTex_ST.z"), false, attribute));
    EXPECT_EQ(MaterialPropertyKindOf(attribute), uint32_t(kMaterialPropertyVector));
    EXPECT_EQ(MaterialPropertyComponentOf(attribute), 2);

    ASSERT_TRUE(GenerateMaterialPropertyBinding(core::string("material._Glossiness"), false, attribute));
    // The top four bits hold kind and component and the low 28 the name hash. A path without a
    // suffix is a plain float, marked 0x8.
    EXPECT_EQ(attribute >> 28, 0x8u);
    EXPECT_EQ(MaterialPropertyNameOf(attribute), Lumaq::GenerateFastPropertyName28BitHash("_Glossiness"));
    // Binding replaces the name hash with the property's runtime index and keeps the top four
    // bits, so a bound value must not be bound again.
    const uint32_t bound = BindMaterialProperty(attribute);
    EXPECT_EQ(int32_t(MaterialPropertyNameOf(bound)), Lumaq::FastPropertyName("_Glossiness").index);
    EXPECT_EQ(bound >> 28, 0x8u);

    // In turn: a suffix of two letters, a letter that names no component, a misspelt prefix, and
    // no material prefix at all.
    for (const char* refused : {"material._Color.ab", "material._Color.q", "materials._Color", "m_Color"})
        EXPECT_FALSE(GenerateMaterialPropertyBinding(core::string(refused), false, attribute)) << refused;
    // The flag marks an object curve, and material properties take numbers only, so an otherwise
    // good path is refused.
    EXPECT_FALSE(GenerateMaterialPropertyBinding(core::string("material._Color.a"), true, attribute));
}

TEST(RendererAnimationBinding, MaterialSlotPathsNeedAnObjectCurveAndAnIndex)
{
    uint32_t attribute = 0;
    ASSERT_TRUE(GenerateMaterialSlotBinding(core::string("m_Materials.Array.data[2]"), true, attribute));
    // The number in brackets is the whole attribute; there is no hash or kind to unpack.
    EXPECT_EQ(attribute, 2u);
    EXPECT_FALSE(GenerateMaterialSlotBinding(core::string("m_Materials.Array.data[-1]"), true, attribute));
    EXPECT_FALSE(GenerateMaterialSlotBinding(core::string("m_Materials.Array.data[2"), true, attribute));
    EXPECT_FALSE(GenerateMaterialSlotBinding(core::string("m_Materials.Array.data[2]"), false, attribute));
}

namespace
{
// Two renderers share one material and start without property sheets of their own, so reads fall
// back to the material until a renderer is written to.
class RendererBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        m_Shader = NewBuiltShader("Test/Animated", 1, true);
        m_Material = NewPlayerTestObject<Material>();
        m_Material->Reset();
        m_Material->SetShader(m_Shader);
        for (const char* name : {"a", "b"})
        {
            GameObject* go = NewActiveGameObject(name);
            m_Objects.push_back(go);
            MeshRenderer* renderer = AddNew<MeshRenderer>(*go);
            // One slot only: slot 0 is the valid index, and the slot test uses 3 as a missing one.
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(m_Material, 0);
            m_Renderers.push_back(renderer);
        }
    }
    void TearDown() override
    {
        // The objects go first because their renderers still refer to the material, and the
        // material to the shader.
        for (GameObject* go : m_Objects)
            DestroyGameObject(go);
        DestroySingleObject(m_Material);
        DestroySingleObject(m_Shader);
    }
    // Goes from path to bound property in both steps. A refused path fails the test but does not
    // stop it, since a function returning a value can use EXPECT only.
    static uint32_t Bound(const char* path)
    {
        uint32_t attribute = 0;
        EXPECT_TRUE(GenerateMaterialPropertyBinding(core::string(path), false, attribute));
        return BindMaterialProperty(attribute);
    }

    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<MeshRenderer*> m_Renderers;
};
} // namespace

TEST_F(RendererBindingTest, AnimatingRedMakesASheetForThatRendererOnly)
{
    MeshRenderer& a = *m_Renderers[0];
    MeshRenderer& b = *m_Renderers[1];
    ASSERT_EQ(a.GetCustomProperties(), nullptr);
    const uint32_t red = Bound("material._Color.r");
    EXPECT_FLOAT_EQ(GetMaterialPropertyValue(a, red), 1.0f); // the shared material's value
    // The first write creates the renderer's own property sheet, which then hides the material's
    // value for this renderer alone.
    SetMaterialPropertyValue(a, red, 0.25f);
    ASSERT_NE(a.GetCustomProperties(), nullptr);
    EXPECT_EQ(b.GetCustomProperties(), nullptr);
    EXPECT_FLOAT_EQ(GetMaterialPropertyValue(a, red), 0.25f);
    EXPECT_FLOAT_EQ(GetMaterialPropertyValue(b, red), 1.0f);
    EXPECT_FLOAT_EQ(m_Material->GetColor(Lumaq::FastPropertyName("_Color")).r, 1.0f);

    // A float never written reads the first material that has it.
    const uint32_t gloss = Bound("material._Glossiness");
    EXPECT_FLOAT_EQ(GetMaterialPropertyValue(a, gloss), 0.5f);
    SetMaterialPropertyValue(a, gloss, 0.75f);
    EXPECT_FLOAT_EQ(GetMaterialPropertyValue(a, gloss), 0.75f);
    EXPECT_FLOAT_EQ(GetMaterialPropertyValue(b, gloss), 0.5f);
}

TEST_F(RendererBindingTest, ReceiveShadowsIsSetOutsideTheSmallBand)
{
    MeshRenderer& r = *m_Renderers[0];
    // The size of the value counts, not its sign: -1 and 0.002 turn shadows on, while 0.0005 lies
    // inside the band around zero and turns them off.
    SetReceiveShadowsValue(r, -1.0f);
    EXPECT_TRUE(r.GetReceiveShadows());
    // Reading gives back the stored flag as 1 or 0, not the number that was written.
    EXPECT_FLOAT_EQ(GetReceiveShadowsValue(r), 1.0f);
    SetReceiveShadowsValue(r, 0.0005f);
    EXPECT_FALSE(r.GetReceiveShadows());
    EXPECT_FLOAT_EQ(GetReceiveShadowsValue(r), 0.0f);
    SetReceiveShadowsValue(r, 0.002f);
    EXPECT_TRUE(r.GetReceiveShadows());
}

TEST_F(RendererBindingTest, MaterialSlotCurvesReachOnlyExistingSlots)
{
    MeshRenderer& r = *m_Renderers[0];
    EXPECT_EQ(GetMaterialSlotValue(r, 0), m_Material->GetInstanceID());
    // A missing slot reads as 0, the same as an empty one, so the value alone cannot tell them
    // apart.
    EXPECT_EQ(GetMaterialSlotValue(r, 3), 0);
    // The write is dropped: a curve never grows the material array.
    SetMaterialSlotValue(r, 3, m_Material->GetInstanceID());
    EXPECT_EQ(r.GetMaterialCount(), 1);
    // Instance ID 0 empties the slot but does not remove it.
    SetMaterialSlotValue(r, 0, 0);
    EXPECT_TRUE(r.GetMaterial(0).IsNull());
}

namespace
{
// Records the emission changes the realtime GI is told of.
struct RecordingEnlighten : IEnlighten
{
    struct Call
    {
        Renderer* renderer;
        ColorRGBAf color;
    };
    // Calls in the order they arrive; the test needs both their number and their content.
    std::vector<Call> calls;

    // The one method that records. The colour is copied, so later writes cannot change what was
    // captured.
    bool FastUpdateEmissive(Renderer* renderer, const ColorRGBAf& color) override
    {
        calls.push_back(Call{renderer, color});
        return true;
    }
    // This and the methods below are stubs that satisfy the interface and record nothing.
    bool ScheduleMaterialUpdate(int) override { return false; }
    void SyncRuntimeData(int, int) override {}
    void SyncRuntimeData(int, bool, const core::string&) override {}
    bool LoadDataTimeSliced(int, int, LightmapSettings*, int) override { return true; }
    void UpdateAllMaterials() override {}
    void ScheduleEnvironmentUpdate() override {}
    void BeginLoading() override {}
    void GetProfilerStats(GlobalIlluminationStats&) override {}
};
} // namespace

// An animated emission colour reaches the realtime GI once per colour (after
// its blue channel, in sRGB), and only for a renderer with a realtime lightmap.
TEST_F(RendererBindingTest, AnimatedEmissionColorReachesTheRealtimeGIOncePerColour)
{
    IEnlighten* saved = GetIEnlighten();
    RecordingEnlighten enlighten;
    SetIEnlighten(&enlighten);
    MeshRenderer& lit = *m_Renderers[0];
    MeshRenderer& unlit = *m_Renderers[1];
    // The two neighbouring values mark the border: 0xFFFD still counts as a realtime lightmap,
    // 0xFFFE as none.
    lit.GetRendererData().realtimeLightmapIndex = 0xFFFD;
    unlit.GetRendererData().realtimeLightmapIndex = 0xFFFE;
    const float values[4] = {0.5f, 0.25f, 0.75f, 1.0f};
    const char* const channels[4] = {"material._EmissionColor.r", "material._EmissionColor.g",
                                     "material._EmissionColor.b", "material._EmissionColor.a"};
    // Channels are written in the order r, g, b, a, so by the time blue triggers the update, red
    // and green are already in place. Four writes thus give one call for the lit renderer and none
    // for the other.
    for (MeshRenderer* renderer : {&lit, &unlit})
        for (int i = 0; i < 4; ++i)
            SetMaterialPropertyValue(*renderer, Bound(channels[i]), values[i]);
    // Blue of a different property must not trigger an update, so the total stays at one.
    SetMaterialPropertyValue(lit, Bound("material._Color.b"), 0.5f);
    // Put back before the first ASSERT, so a failure cannot leave the global pointing at a
    // recorder that has gone out of scope.
    SetIEnlighten(saved);

    ASSERT_EQ(1u, enlighten.calls.size());
    EXPECT_EQ(&lit, enlighten.calls[0].renderer);
    // Alpha is still the default's when blue arrives.
    EXPECT_NEAR(0.5f, enlighten.calls[0].color.r, 1e-5f);
    EXPECT_NEAR(0.25f, enlighten.calls[0].color.g, 1e-5f);
    EXPECT_NEAR(0.75f, enlighten.calls[0].color.b, 1e-5f);
    EXPECT_FLOAT_EQ(0.0f, enlighten.calls[0].color.a);
}

namespace
{
using VorlaEngine::Animation::BoundCurve;
using VorlaEngine::Animation::GenericAnimationBindingCache;
using VorlaEngine::Animation::GenericBinding;

// The animation module as the player starts it, with the renderer's bindings.
GenericAnimationBindingCache& CacheWithRendererBindings()
{
    // Both start-up steps are skipped when already done, so each test may call this whatever ran
    // before it. The cache has to exist before its reference is returned.
    if (VorlaEngine::Animation::GetGenericAnimationBindingCachePtr() == nullptr)
        VorlaEngine::Animation::InitializeGenericAnimationBindingCache(nullptr);
    if (GetIAnimation() == nullptr)
        InitializeModule_Animation();
    InitializeRendererAnimationBindingInterface();
    return VorlaEngine::Animation::GetGenericAnimationBindingCache();
}

// A clip's binding of a renderer property, its attribute generated by the
// custom binding of that number.
GenericBinding RendererCurve(GenericAnimationBindingCache& cache, int number, const char* path, bool pptr)
{
    // No object path is set, so the curve applies to the object whose transform is passed when
    // binding.
    GenericBinding binding;
    binding.persistentTypeID = TypeOf<MeshRenderer>()->GetPersistentTypeID();
    binding.customBindingType = uint8_t(number);
    binding.pptrCurve = pptr ? 1 : 0;
    // The number selects the handler that understands the path. If none is registered, the test
    // fails here and the null check below keeps it from crashing.
    IAnimationBinding* handler = cache.GetCustomBinding(number);
    EXPECT_NE(handler, nullptr) << number;
    if (handler != nullptr)
    {
        EXPECT_TRUE(handler->GenerateBinding(core::string(path), pptr, binding.attribute)) << path;
    }
    return binding;
}
} // namespace

TEST_F(RendererBindingTest, MaterialCurvesOfAClipReachTheRendererThroughTheBindingCache)
{
    GenericAnimationBindingCache& cache = CacheWithRendererBindings();
    MeshRenderer& a = *m_Renderers[0];
    Transform& transform = *m_Objects[0]->QueryComponent<Transform>();

    BoundCurve red;
    // Binding returns the type of value the curve carries, or null when refused, and fills the
    // BoundCurve with the target and kind.
    ASSERT_EQ(cache.BindGeneric(RendererCurve(cache, kRendererMaterialPropertyBinding, "material._Color.r", false), transform, red),
              TypeOf<float>());
    EXPECT_EQ(red.bindKind, kRendererMaterialPropertyBinding);
    EXPECT_EQ(red.boundObject, &a);
    EXPECT_FLOAT_EQ(VorlaEngine::Animation::GetBoundCurveFloatValue(red), 1.0f);
    // Takes the same route as the direct setter: the value lands in this renderer's sheet and the
    // other renderer keeps 1.
    VorlaEngine::Animation::SetBoundCurveFloatValue(red, 0.25f);
    EXPECT_FLOAT_EQ(GetMaterialPropertyValue(a, Bound("material._Color.r")), 0.25f);
    EXPECT_FLOAT_EQ(GetMaterialPropertyValue(*m_Renderers[1], Bound("material._Color.r")), 1.0f);

    Material* other = NewPlayerTestObject<Material>();
    other->Reset();
    BoundCurve slot;
    ASSERT_EQ(cache.BindPPtrGeneric(RendererCurve(cache, kRendererMaterialSlotBinding, "m_Materials.Array.data[0]", true), transform,
                                    slot),
              TypeOf<Material>());
    EXPECT_EQ(slot.bindKind, kRendererMaterialSlotBinding);
    // The false result does not mean failure: the next two checks show that the slot did take the
    // new material.
    EXPECT_FALSE(VorlaEngine::Animation::SetBoundCurveInstanceIDValue(slot, other->GetInstanceID()));
    EXPECT_EQ(a.GetMaterial(0).GetInstanceID(), other->GetInstanceID());
    EXPECT_EQ(VorlaEngine::Animation::GetBoundCurveInstanceIDValue(slot), other->GetInstanceID());
    // The shared material goes back first, so the renderer does not refer to the other one when it
    // is destroyed.
    a.SetMaterial(m_Material, 0);
    DestroySingleObject(other);

    BoundCurve shadows;
    ASSERT_EQ(cache.BindGeneric(RendererCurve(cache, kRendererPropertyBinding, "m_ReceiveShadows", false), transform, shadows),
              TypeOf<bool>());
    // Exactly 0.001 still counts as off, so the edge belongs to the band.
    VorlaEngine::Animation::SetBoundCurveFloatValue(shadows, 0.001f);
    EXPECT_FALSE(a.GetReceiveShadows());
    VorlaEngine::Animation::SetBoundCurveFloatValue(shadows, 1.0f);
    EXPECT_TRUE(a.GetReceiveShadows());

    // Each kind of curve binds only through its own binding.
    BoundCurve refused;
    GenericBinding floatAsSlot = RendererCurve(cache, kRendererMaterialPropertyBinding, "material._Color.r", false);
    // The flag is flipped by hand after a valid float binding was made, because the generator
    // itself refuses a material property path for an object curve.
    floatAsSlot.pptrCurve = 1;
    EXPECT_EQ(cache.BindPPtrGeneric(floatAsSlot, transform, refused), nullptr);
    // A refused binding leaves the kind at 0, so the curve does not look bound.
    EXPECT_EQ(refused.bindKind, 0);
}
