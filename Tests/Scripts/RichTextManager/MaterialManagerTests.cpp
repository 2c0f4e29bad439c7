// The rich-text material cache over engine materials and UI hierarchies:
// shared stencil copies and their releases, stencil IDs from masks up to the
// sort-overriding canvas, and fallback copies whose destruction waits for
// the next camera pre-render or canvas will-render.
#include "Scripts/RichText/Core/MaterialManager.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/Engine/TextureScripts.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/UI/Core/MaskTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TwoStageTestShader.h"

#include <string>
#include <vector>

using namespace Scrivo;
using namespace UITests;
using VorlaEngineScripts::GameObjectScript;
using VorlaEngineScripts::ObjectScript;

namespace
{
// Builds shaders and materials with chosen property sets, so that the tests can steer which path
// the material manager takes. The parsed form is filled by hand, the given names with type 2 and
// the atlas with type 4, before BuildTwoStageTestShader receives the shader. The fixtures wrap
// materials made from such shaders, pass them to the manager's static functions and read back its
// shared lists. That state outlives a test, so TearDown must empty it. The shader returned here is
// the caller's to destroy.
Shader* NewShader(const char* name, std::vector<const char*> floats, bool withAtlas)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = name;
    auto add = [&](const char* property, int32_t type) {
        Lumaq::SerializedProperty p;
        p.m_Name = property;
        p.m_Type = type;
        parsed.m_PropInfo.m_Props.push_back(p);
    };
    for (const char* property : floats)
        add(property, 2);
    if (withAtlas)
        add(UI::kMainTex, 4);
    BuildTwoStageTestShader(*shader);
    return shader;
}

// The properties that make a material count as a distance-field one in these tests. Tests of the
// other paths use a shorter list, for example one without the stencil reference or the gradient
// scale.
const std::vector<const char*> kDistanceField = {UI::kStencilRef,  UI::kStencilComp,  UI::kGradientScale, UI::kTextureWidth,
                                                 UI::kTextureHeight, UI::kWeightNormal, UI::kWeightBold,  UI::kFaceDilate};

// Keeps the manager's static cache from leaking between tests. Objects made through the helpers
// are recorded in owned, while copies the manager made are reached in TearDown through its own
// list and dictionary.
struct MaterialManagerTest : ::testing::Test
{
    // By instance ID: the manager destroys some of them itself.
    std::vector<int32_t> owned;

    void SetUp() override
    {
        // Paired with CleanupBatchDelete, which TearDown calls after the last object is destroyed.
        InitializeBatchDelete();
        EnsureUIClasses();
        RegisterRichTextScriptClasses();
    }
    void TearDown() override
    {
        MaterialManagerStatics& s = SCV_MaterialManager::State();
        for (int32_t i = 0; i < dravik_list_count(s.m_materialList); ++i)
            VorlaEngineScripts::DestroyImmediate((*static_cast<MaskingMaterialScript**>(dravik_list_element_addr(s.m_materialList, i)))->stencilMaterial);
        // Cleared only after the loop, which needs the entries to reach the copies it destroys.
        dravik_list_clear(s.m_materialList);
        // Every fallback entry goes, whatever its count.
        void* keySlot = nullptr;
        void* valueSlot = nullptr;
        for (int32_t c = dravik_dictionary_next(s.m_fallbackMaterials, 0, &keySlot, &valueSlot); c != -1;
             c = dravik_dictionary_next(s.m_fallbackMaterials, c, &keySlot, &valueSlot))
        {
            auto* entry = *static_cast<FallbackMaterialScript**>(valueSlot);
            // A count of 0 marks the entry as unused, so the clean-up also takes copies that a
            // test still holds references to.
            entry->count = 0;
            // Queued here and destroyed after the loop, because the clean-up removes entries from
            // the dictionary being walked.
            dravik_list_add(s.m_fallbackCleanupList, entry);
        }
        SCV_MaterialManager::CleanupFallbackMaterials();
        // A flag left set would carry over into the next test, and some tests check that it is
        // clear.
        s.m_isFallbackListDirty = false;
        // Backwards, so that a material goes before its shader, which NewMaterial records first.
        // An ID whose object the manager has already destroyed yields null and is skipped, where a
        // stored pointer would dangle.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroySingleObject(object);
        CleanupBatchDelete();
    }

    // Makes a new shader on each call, so comparing GetShader tells a test which material a copy
    // was made from. Returns the script-side wrapper that the manager's functions take; Native
    // leads back to the engine material.
    ObjectScript* NewMaterial(const char* name, const std::vector<const char*>& floats, bool withAtlas = true)
    {
        Shader* shader = NewShader(name, floats, withAtlas);
        owned.push_back(shader->GetInstanceID());
        auto* material = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        material->Reset();
        material->SetName(name);
        material->SetShader(shader);
        owned.push_back(material->GetInstanceID());
        return Wrapped(material);
    }
    ObjectScript* NewAtlas()
    {
        auto* texture = reinterpret_cast<VorlaEngineScripts::Texture2DScript*>(
            dravik_object_new(VorlaEngineScripts::ScriptClassOf<VorlaEngineScripts::Texture2DScript>()));
        // Has to run before m_CachedPtr is read below: it gives the newly allocated script object
        // its 4 by 4 engine texture.
        VorlaEngineScripts::Texture2DConstruct(texture, 4, 4);
        owned.push_back(reinterpret_cast<ObjectScript*>(texture)->m_CachedPtr->GetInstanceID());
        return reinterpret_cast<ObjectScript*>(texture);
    }
    static int32_t Stencils() { return dravik_list_count(SCV_MaterialManager::State().m_materialList); }
    static int32_t Fallbacks() { return dravik_dictionary_count(SCV_MaterialManager::State().m_fallbackMaterials); }
    // The script wrapper outlives its engine object, so a plain pointer check would still pass
    // after destruction. The comparison with null looks at the engine object instead.
    static bool Alive(ObjectScript* object) { return !VorlaEngineScripts::CompareBaseObjects(object, nullptr); }
};

// An entry belongs to one base material and one stencil ID and counts its uses. Two requests with
// ID 1 bring one copy to a count of 2, and ID 3 makes a second entry. The two releases take the
// first count to 0, which destroys the copy and drops its entry, so one of the two entries is
// left.
TEST_F(MaterialManagerTest, TextsUnderOneMaskShareAStencilCopyThatTheirTwoReleasesDestroy)
{
    ObjectScript* base = NewMaterial("Face", kDistanceField);
    ObjectScript* first = SCV_MaterialManager::GetStencilMaterial(base, 1);
    ObjectScript* second = SCV_MaterialManager::GetStencilMaterial(base, 1);
    ASSERT_NE(first, base);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Stencils(), 1);
    // The copy carries the requested ID as its reference, with comparison 4, the value SetStencil
    // also writes for a nonzero ID.
    EXPECT_EQ(Native(first)->GetFloat(Lumaq::FastPropertyName(UI::kStencilRef)), 1.0f);
    EXPECT_EQ(Native(first)->GetFloat(Lumaq::FastPropertyName(UI::kStencilComp)), 4.0f);
    EXPECT_EQ(int(Native(first)->GetHideFlags()), 61);
    EXPECT_EQ(SCV_MaterialManager::GetBaseMaterial(first), base);
    // The lookup goes from a copy to its base, so the base itself, which is no entry's copy,
    // yields null.
    EXPECT_EQ(SCV_MaterialManager::GetBaseMaterial(base), nullptr);

    ObjectScript* other = SCV_MaterialManager::GetStencilMaterial(base, 3);
    EXPECT_NE(other, first) << "another stencil ID is another copy";
    EXPECT_EQ(Stencils(), 2);

    SCV_MaterialManager::ReleaseStencilMaterial(first);
    EXPECT_TRUE(Alive(first)) << "one text still uses it";
    SCV_MaterialManager::ReleaseStencilMaterial(second);
    EXPECT_FALSE(Alive(first));
    EXPECT_EQ(Stencils(), 1);
    SCV_MaterialManager::ReleaseStencilMaterial(base);
    EXPECT_EQ(Stencils(), 1) << "a material no entry holds changes nothing";
}

// The shader declares the stencil comparison but not the reference, and that alone rules out a
// copy. The base comes back with no entry behind it, so there is no use to release.
TEST_F(MaterialManagerTest, ABaseWithoutTheStencilPropertyIsUsedAsItIsWithAWarning)
{
    ObjectScript* bitmap = NewMaterial("Bitmap", {UI::kStencilComp});
    LogCapture log;
    EXPECT_EQ(SCV_MaterialManager::GetStencilMaterial(bitmap, 1), bitmap);
    EXPECT_EQ(Stencils(), 0);
    EXPECT_EQ(log.Count("\"Bitmap\" has no stencil ID property"), 1u) << log.Text();
}

// SetStencil changes the material it is given: ID 0 sets comparison 8, and ID 7 sets reference 7
// with comparison 4. The rest of the test follows one entry through releases by its base material,
// reading each step from the log.
TEST_F(MaterialManagerTest, SetStencilAndReleasesByBaseMaterial)
{
    ObjectScript* base = NewMaterial("Face", kDistanceField);
    EXPECT_EQ(SCV_MaterialManager::SetStencil(base, 0), base);
    EXPECT_EQ(Native(base)->GetFloat(Lumaq::FastPropertyName(UI::kStencilComp)), 8.0f);
    SCV_MaterialManager::SetStencil(base, 7);
    EXPECT_EQ(Native(base)->GetFloat(Lumaq::FastPropertyName(UI::kStencilRef)), 7.0f);
    EXPECT_EQ(Native(base)->GetFloat(Lumaq::FastPropertyName(UI::kStencilComp)), 4.0f);

    LogCapture log;
    // Relies on the list being empty, which TearDown ensures after earlier tests.
    SCV_MaterialManager::ClearMaterials();
    EXPECT_EQ(log.Count("No stencil materials to clear."), 1u);
    ObjectScript* copy = NewMaterial("Copy", kDistanceField);
    SCV_MaterialManager::AddMaskingMaterial(base, copy, 1);
    // The same pair and ID raise the existing entry's count to 2 and add no second entry, so the
    // first release reports one use left and the second destroys the copy.
    SCV_MaterialManager::AddMaskingMaterial(base, copy, 1);
    SCV_MaterialManager::ReleaseBaseMaterial(base);
    EXPECT_EQ(log.Count("\"Copy\" released; uses left: 1"), 1u) << log.Text();
    SCV_MaterialManager::ReleaseBaseMaterial(base);
    EXPECT_EQ(log.Count("\"Copy\" released and destroyed"), 1u) << log.Text();
    // The manager destroyed a material the fixture made; its ID in owned now resolves to null, so
    // TearDown does not destroy it twice.
    EXPECT_FALSE(Alive(copy));
    SCV_MaterialManager::ReleaseBaseMaterial(base);
    EXPECT_EQ(log.Count("No stencil material was made from \"Face\""), 1u) << log.Text();

    ObjectScript* kept = NewMaterial("Kept", kDistanceField);
    SCV_MaterialManager::AddMaskingMaterial(base, kept, 2);
    // Once the entry is gone the manager no longer leads to this material, so destroying it falls
    // to owned in TearDown.
    SCV_MaterialManager::RemoveStencilMaterial(kept);
    EXPECT_EQ(Stencils(), 0);
    EXPECT_TRUE(Alive(kept)) << "removing forgets the entry, never destroys";
}

// Builds UI hierarchies under one canvas. The masked levels share maskMaterial, which is not
// listed in owned, so this fixture destroys it and its shader itself.
struct StencilIDTest : MaterialManagerTest
{
    GameObject* canvas = nullptr;
    Material* maskMaterial = nullptr;

    void SetUp() override
    {
        MaterialManagerTest::SetUp();
        maskMaterial = NewStencilMaterial("Mask");
        canvas = &NewUIObject("canvas");
        ASSERT_NE(AddComponentUnchecked(*canvas, TypeOf<UI::Canvas>()), nullptr);
    }
    void TearDown() override
    {
        // The hierarchy goes first because its masked levels use maskMaterial. The shader is
        // fetched while the material is still alive, and the base TearDown comes last because it
        // ends batch deletion.
        DestroyNow(*canvas);
        SettleUI();
        Shader* shader = maskMaterial->GetShader();
        DestroySingleObject(maskMaterial);
        DestroySingleObject(shader);
        MaterialManagerTest::TearDown();
    }
    // Returns the new object so that calls nest: Level(Level(parent, true), false) is an unmasked
    // object under one mask.
    GameObject& Level(GameObject& parent, bool masked)
    {
        GameObject& go = NewUIObject("level", &parent);
        if (masked)
        {
            // The graphic goes on before the Mask, which works with the graphic on its own object.
            AddMaskable(go, 0, maskMaterial);
            AddScript(go, UIScripts::UIClass("Mask"));
        }
        return go;
    }
    static int32_t IDOf(GameObject& go)
    {
        return SCV_MaterialManager::GetStencilID(reinterpret_cast<GameObjectScript*>(Wrapped(&go)));
    }
};

// The ID is a run of low bits, one for each masked ancestor that counts: one mask gives 1, two
// give 3. The objects asked about carry no mask themselves.
TEST_F(StencilIDTest, MaskedLevelsUpToTheRootCanvasGiveTheReference)
{
    EXPECT_EQ(IDOf(*canvas), 0) << "the root canvas itself";
    GameObject& masked = Level(*canvas, true);
    GameObject& text = Level(masked, false);
    EXPECT_EQ(IDOf(text), 1);
    EXPECT_EQ(IDOf(Level(Level(masked, true), false)), 3);

    // Masks outside a sort-overriding canvas do not count.
    GameObject& sorting = Level(Level(masked, true), false);
    // This object has two masked ancestors, which would otherwise give 3. With the override set,
    // counting stops here: an object directly below gets 0, and one mask in between gives 1.
    static_cast<UI::Canvas*>(AddComponentUnchecked(sorting, TypeOf<UI::Canvas>()))->SetOverrideSorting(true);
    EXPECT_EQ(IDOf(Level(sorting, false)), 0);
    EXPECT_EQ(IDOf(Level(Level(sorting, true), false)), 1);
}

// The IDs follow (1 << masks) - 1 in 32-bit arithmetic, capped at 255. Three masks give 8 - 1 = 7
// and eight give 256 - 1 = 255. At 31 the shift reaches the sign bit, and subtracting 1 wraps to
// 2147483647, which the cap brings down to 255. At 32 the shift count itself wraps to 0, giving 1
// - 1 = 0, and 33 behaves like 1.
TEST_F(StencilIDTest, ThirtyOneMasksGive255AndThirtyTwoWrapToNothing)
{
    const struct
    {
        int masks;
        int32_t id;
    } cases[] = {{2, 3}, {3, 7}, {8, 255}, {31, 255}, {32, 0}, {33, 1}};
    for (const auto& c : cases)
    {
        // Each row starts a new chain at the canvas. Chains from earlier rows remain beside it but
        // do not count, since masks are looked for among ancestors.
        GameObject* parent = canvas;
        for (int i = 0; i < c.masks; ++i)
            parent = &Level(*parent, true);
        EXPECT_EQ(IDOf(Level(*parent, false)), c.id) << c.masks << " masks";
    }
}

// The copy takes shader and look from the primary, then the atlas and the five values that go with
// it from the fallback, since its glyphs are drawn from that atlas. The distinct values 10 to 14
// would expose a swapped or missed property, and the dilation, 0.25 against 0.5, shows whose look
// wins.
TEST_F(MaterialManagerTest, ADistanceFieldFallbackTakesThePrimaryLookWithTheFallbacksAtlasAndIsCachedByThePair)
{
    ObjectScript* primary = NewMaterial("Primary", kDistanceField);
    ObjectScript* fallback = NewMaterial("Fallback", kDistanceField);
    ObjectScript* atlas = NewAtlas();
    Material& target = *Native(fallback);
    // The primary is given no atlas, so finding this texture on the copy proves it came from the
    // fallback.
    target.SetTexture(Lumaq::FastPropertyName(UI::kMainTex), static_cast<Texture*>(reinterpret_cast<ObjectScript*>(atlas)->m_CachedPtr));
    const char* copied[] = {UI::kGradientScale, UI::kTextureWidth, UI::kTextureHeight, UI::kWeightNormal, UI::kWeightBold};
    for (int k = 0; k < 5; ++k)
        target.SetFloat(Lumaq::FastPropertyName(copied[k]), 10.0f + k);
    target.SetFloat(Lumaq::FastPropertyName(UI::kFaceDilate), 0.5f);
    Native(primary)->SetFloat(Lumaq::FastPropertyName(UI::kFaceDilate), 0.25f);

    ObjectScript* made = SCV_MaterialManager::GetFallbackMaterial(primary, fallback);
    ASSERT_TRUE(Alive(made));
    EXPECT_EQ(Native(made)->GetShader(), Native(primary)->GetShader());
    EXPECT_EQ(Native(made)->GetTexture(Lumaq::FastPropertyName(UI::kMainTex)), target.GetTexture(Lumaq::FastPropertyName(UI::kMainTex)));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(Native(made)->GetFloat(Lumaq::FastPropertyName(copied[k])), 10.0f + k) << copied[k];
    EXPECT_EQ(Native(made)->GetFloat(Lumaq::FastPropertyName(UI::kFaceDilate)), 0.25f) << "the look stays the primary's";
    EXPECT_EQ(int(Native(made)->GetHideFlags()), 61);
    EXPECT_EQ(SCV_MaterialManager::GetFallbackMaterial(primary, fallback), made);
    ASSERT_EQ(Fallbacks(), 1);
    FallbackMaterialScript* entry = nullptr;
    // The primary's ID fills the upper 32 bits and the atlas texture's ID, not the fallback
    // material's, the lower. The cast to uint32_t matters for a negative ID: widening it with its
    // sign would set the upper half to ones and wipe out the primary's ID.
    const int64_t key = (int64_t(VorlaEngineScripts::GetInstanceID(primary)) << 32) |
                        uint32_t(VorlaEngineScripts::GetInstanceID(atlas));
    ASSERT_TRUE(dravik_dictionary_try_get(SCV_MaterialManager::State().m_fallbackMaterials, const_cast<int64_t*>(&key), &entry));
    // Asking for the copy, even twice, takes no reference; users take theirs with
    // AddFallbackMaterialReference.
    EXPECT_EQ(entry->count, 0);
    EXPECT_EQ(entry->baseID, VorlaEngineScripts::GetInstanceID(primary));

    // Declares just the stencil reference and the atlas, so the pair has a distance field on one
    // side only. The plain copy is still cached, as the second entry.
    ObjectScript* bitmap = NewMaterial("Bitmap", {UI::kStencilRef});
    ObjectScript* plain = SCV_MaterialManager::GetFallbackMaterial(bitmap, fallback);
    EXPECT_EQ(Native(plain)->GetShader(), target.GetShader()) << "without a distance field on both, a copy of the target";
    EXPECT_EQ(Fallbacks(), 2);
}

// Release and removal both lower the count and queue an entry that reaches 0, but release also
// sets the dirty flag, which makes the next pre-render or will-render run the clean-up. The
// clean-up looks at the count again, so a queued entry that has been taken back survives.
TEST_F(MaterialManagerTest, AReleasedFallbackIsDestroyedAtTheNextPreRenderUnlessTakenAgain)
{
    ObjectScript* primary = NewMaterial("Primary", kDistanceField);
    ObjectScript* fallback = NewMaterial("Fallback", kDistanceField);
    ObjectScript* made = SCV_MaterialManager::GetFallbackMaterial(primary, fallback);
    SCV_MaterialManager::AddFallbackMaterialReference(made);

    // The count drops from 1 to 0 and the next line brings it back to 1. The flag stays set,
    // because taking a reference does not cancel the clean-up.
    SCV_MaterialManager::ReleaseFallbackMaterial(made);
    SCV_MaterialManager::AddFallbackMaterialReference(made);
    EXPECT_TRUE(SCV_MaterialManager::State().m_isFallbackListDirty);
    VorlaEngineScripts::CameraFireOnPreRender(nullptr);
    EXPECT_FALSE(SCV_MaterialManager::State().m_isFallbackListDirty);
    EXPECT_TRUE(Alive(made)) << "taken again before the clean-up";
    EXPECT_EQ(Fallbacks(), 1);

    // The count is 0 again and the entry queued, but with the flag clear it stays alive until
    // something else sets the flag.
    SCV_MaterialManager::RemoveFallbackMaterialReference(made);
    EXPECT_FALSE(SCV_MaterialManager::State().m_isFallbackListDirty) << "a plain removal asks for no clean-up";
    EXPECT_TRUE(Alive(made));
    SCV_MaterialManager::ReleaseFallbackMaterial(nullptr);
    EXPECT_FALSE(SCV_MaterialManager::State().m_isFallbackListDirty);
    // The primary is no fallback copy, so no count changes, yet the flag this sets is what lets
    // the clean-up below reach the entry queued earlier.
    SCV_MaterialManager::ReleaseFallbackMaterial(primary);
    EXPECT_TRUE(SCV_MaterialManager::State().m_isFallbackListDirty) << "set even without an entry";
    static DravikMethod* const forceUpdate = dravik_class_get_method_from_name(
        dravik_class_from_name(dravik_image_loaded("VorlaEngine.UIModule.dll"), "VorlaEngine", "Canvas"), "ForceUpdateCanvases", 0);
    // Updating the canvases fires their will-render event, the other trigger for the clean-up
    // besides the camera's pre-render.
    dravik_runtime_invoke(forceUpdate, nullptr, nullptr, nullptr);
    EXPECT_FALSE(SCV_MaterialManager::State().m_isFallbackListDirty);
    EXPECT_FALSE(Alive(made)) << "queued at count 0 by the removal, destroyed at the canvas will-render";
    EXPECT_EQ(Fallbacks(), 0);
    // The lookup has to empty together with the cache, or it would still hold an entry whose
    // material is destroyed.
    EXPECT_EQ(dravik_dictionary_count(SCV_MaterialManager::State().m_fallbackMaterialLookup), 0);
}

// Look and keywords come from the preset, while values that describe the text's atlas stay: the
// gradient scale remains 9 and does not become the preset's 5, and the bold weight remains 0.75.
// Overwriting them would draw this atlas's glyphs with another atlas's metrics.
TEST_F(MaterialManagerTest, APresetsLookComesOverWhileTheAtlasAndItsMetricsStay)
{
    ObjectScript* preset = NewMaterial("Preset", kDistanceField);
    ObjectScript* text = NewMaterial("Text", kDistanceField);
    ObjectScript* atlas = NewAtlas();
    Native(text)->SetTexture(Lumaq::FastPropertyName(UI::kMainTex), static_cast<Texture*>(atlas->m_CachedPtr));
    Native(text)->SetFloat(Lumaq::FastPropertyName(UI::kGradientScale), 9.0f);
    Native(text)->SetFloat(Lumaq::FastPropertyName(UI::kWeightBold), 0.75f);
    Native(preset)->SetFloat(Lumaq::FastPropertyName(UI::kGradientScale), 5.0f);
    Native(preset)->SetFloat(Lumaq::FastPropertyName(UI::kFaceDilate), 0.3f);
    Native(preset)->EnableKeyword("OUTLINE_ON");
    SCV_MaterialManager::CopyMaterialPresetProperties(preset, text);
    EXPECT_FLOAT_EQ(Native(text)->GetFloat(Lumaq::FastPropertyName(UI::kFaceDilate)), 0.3f);
    EXPECT_TRUE(Native(text)->IsKeywordEnabled("OUTLINE_ON"));
    EXPECT_EQ(Native(text)->GetFloat(Lumaq::FastPropertyName(UI::kGradientScale)), 9.0f);
    EXPECT_EQ(Native(text)->GetFloat(Lumaq::FastPropertyName(UI::kWeightBold)), 0.75f);
    EXPECT_EQ(Native(text)->GetTexture(Lumaq::FastPropertyName(UI::kMainTex)), atlas->m_CachedPtr);

    // This shader has the dilation in common with the preset, so 0.3 could be copied. The value
    // staying at 0 shows that a target without a distance field is left alone even where
    // properties match.
    ObjectScript* bitmap = NewMaterial("Bitmap", {UI::kFaceDilate});
    SCV_MaterialManager::CopyMaterialPresetProperties(preset, bitmap);
    EXPECT_EQ(Native(bitmap)->GetFloat(Lumaq::FastPropertyName(UI::kFaceDilate)), 0.0f) << "without a distance field, nothing";
    EXPECT_EQ(SCV_MaterialManager::GetMaterialForRendering(nullptr, nullptr), nullptr);
}
} // namespace
