// The canvas rich-text component's font and material choice, its shader
// setters, stencil masking by enclosing masks and its clip rectangle, over
// materials on shaders that declare the distance-field properties.
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Text/SubMeshUI.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Scripts/UI/Core/MaskTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TwoStageTestShader.h"

#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// Property types of the serialized shader form.
constexpr int32_t kVectorProperty = 1;
constexpr int32_t kFloatProperty = 2;
constexpr int32_t kTextureProperty = 4;

// Each test changes a material or a field, calls the component's script methods by name, then
// compares script fields with the native material that the renderer or the text ends up with.
// Nothing here waits for a frame unless a test calls Settle itself.
struct CanvasTextMaterials : ComponentTest
{
    // Instance IDs rather than pointers: a shader that is already gone resolves to null in
    // TearDown and is skipped instead of being destroyed twice.
    std::vector<int32_t> shaders;

    void TearDown() override
    {
        // The base tear-down destroys the text objects and then the owned materials, so the
        // shaders go last, when none of those materials refers to them any more.
        ComponentTest::TearDown();
        for (int32_t id : shaders)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
    }

    // A distance-field shader: the weights, gradient scale, outline, mask
    // rectangle and softness, stencil state and the atlas.
    Shader* DistanceFieldShader()
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Test/Distance Field";
        // Only the name and type are filled in; the other fields keep their defaults. That is why
        // a material reads an outline width of 0 until a test sets one, which the clamping test
        // relies on.
        auto add = [&](const char* name, int32_t type) {
            Lumaq::SerializedProperty p;
            p.m_Name = name;
            p.m_Type = type;
            parsed.m_PropInfo.m_Props.push_back(p);
        };
        for (const char* name : {UI::kWeightNormal, UI::kWeightBold, UI::kGradientScale, UI::kOutlineWidth, UI::kOutlineSoftness,
                                 UI::kFaceDilate, UI::kScaleRatioA, UI::kScaleRatioB, UI::kScaleRatioC, UI::kTextureWidth,
                                 UI::kTextureHeight, UI::kMaskSoftnessX, UI::kMaskSoftnessY, UI::kStencilRef, UI::kStencilComp,
                                 UI::kStencilOp, UI::kStencilReadMask, UI::kStencilWriteMask, UI::kColorMask, UI::kZTestMode,
                                 UI::kCullMode, UI::kPerspectiveCorrection})
            add(name, kFloatProperty);
        add(UI::kFaceColor, kVectorProperty);
        add(UI::kOutlineColor, kVectorProperty);
        add(UI::kMaskRect, kVectorProperty);
        add(UI::kEnvironmentRotation, kVectorProperty);
        add(UI::kEnvironmentMap, kTextureProperty);
        add(UI::kMainTex, kTextureProperty);
        BuildTwoStageTestShader(*shader);
        shaders.push_back(shader->GetInstanceID());
        return shader;
    }

    // Materials made within one test share one shader, built on the first call and built again
    // once a tear-down has destroyed the last. A null atlas leaves the main texture unset, which
    // the case of a material without an atlas needs.
    ObjectScript* DistanceFieldMaterial(const char* name, ObjectScript* atlas)
    {
        // Kept by instance ID: a fixture's tear-down destroys the shader, and
        // a kept pointer would then name freed memory.
        static int32_t shaderID = 0;
        Shader* shader = dynamic_pptr_cast<Shader>(Object::IDToPointer(shaderID));
        if (shader == nullptr)
        {
            shader = DistanceFieldShader();
            shaderID = shader->GetInstanceID();
        }
        Material* material = NewPlainMaterial(name);
        material->SetShader(shader);
        // The padding test expects a scale ratio of (5 - 1) / 5 = 0.8 from this gradient scale,
        // not the ratio of 1 set two lines below, so it passes only if loading works the ratio out
        // again.
        material->SetFloat(Lumaq::FastPropertyName(UI::kGradientScale), 5.0f);
        material->SetFloat(Lumaq::FastPropertyName(UI::kWeightNormal), 0.0f);
        material->SetFloat(Lumaq::FastPropertyName(UI::kScaleRatioA), 1.0f);
        // Width and height match the 4 by 4 texture that NewAtlas makes.
        material->SetFloat(Lumaq::FastPropertyName(UI::kTextureWidth), 4.0f);
        material->SetFloat(Lumaq::FastPropertyName(UI::kTextureHeight), 4.0f);
        if (atlas != nullptr)
            material->SetTexture(Lumaq::FastPropertyName(UI::kMainTex), dynamic_pptr_cast<Texture>(atlas->m_CachedPtr));
        return Wrap(material);
    }

    static ObjectScript* Wrap(Object* object) { return reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(object)); }
    // Null for a null script object and also for a wrapper whose native object is gone. Callers
    // that dereference the result directly need a live material.
    static Material* NativeOf(ObjectScript* m) { return m == nullptr || m->m_CachedPtr == nullptr ? nullptr : dynamic_pptr_cast<Material>(m->m_CachedPtr); }
    static FontAssetScript* Font(ScrivaneUGUIScript* t) { return t->base.m_fontAsset; }
    // Compares instance IDs, so two wrappers of one native object count as the same. Two nulls do
    // not: a passing EXPECT_TRUE proves both exist, while a passing EXPECT_FALSE may only mean
    // that one is null.
    static bool Same(ObjectScript* a, ObjectScript* b) { return a != nullptr && b != nullptr && GetInstanceID(a) == GetInstanceID(b); }
    // Finds the method on the canvas text class and fails the test, without stopping it, if the
    // method throws. Structs are passed by address and script objects as themselves. Tests that
    // expect an exception, or call another class, use UITests::Call directly.
    static DravikObject* Call(ScrivaneUGUIScript* t, const char* name, std::initializer_list<void*> arguments = {})
    {
        const UITests::Outcome outcome = UITests::Call(ScrivaneUGUIClass(), name, t, std::vector<void*>(arguments));
        EXPECT_EQ(outcome.exception, nullptr) << name << ": " << outcome.ExceptionClass();
        return outcome.result;
    }
    static void Load(ScrivaneUGUIScript* t) { Call(t, "LoadFontAsset"); }
    // Reads slot 0 of the native renderer, so a check sees what the canvas will draw and not just
    // what the script fields remember.
    static ObjectScript* RendererMaterial(ScrivaneUGUIScript* t)
    {
        auto* renderer = dynamic_pptr_cast<UI::CanvasRenderer>(reinterpret_cast<ObjectScript*>(t->m_canvasRenderer)->m_CachedPtr);
        Material* m = renderer != nullptr ? renderer->GetMaterial(0) : nullptr;
        return m != nullptr ? Wrap(m) : nullptr;
    }
    // A text whose font asset draws with a distance-field material on its atlas.
    ScrivaneUGUIScript* DistanceFieldText(GameObject* parent = nullptr)
    {
        // NewComponent has already settled the text on a plain material of the same atlas. The
        // shared material must be replaced below before Load runs, because loading keeps a
        // material of the font's atlas and would stay with the plain one.
        ScrivaneUGUIScript* t = NewComponent(u"abc", &TestFont(), parent);
        ObjectScript* fontMaterial = DistanceFieldMaterial("Font SDF", Font(t)->atlas);
        Font(t)->asset.material = fontMaterial;
        t->base.m_sharedMaterial = fontMaterial;
        Load(t);
        return t;
    }
};

TEST_F(CanvasTextMaterials, LoadingKeepsOnlyAMaterialOfTheFontsAtlasAndRestoresTheBaseMaterial)
{
    ScrivaneUGUIScript* t = NewComponent(u"abc");
    ObjectScript* fontMaterial = DistanceFieldMaterial("Font SDF", Font(t)->atlas);
    Font(t)->asset.material = fontMaterial;
    // Each case makes one new material; shared and base say which field holds it, and onFontAtlas
    // whether it draws from the font's atlas. In the fourth row the shared field is empty and the
    // base material fits, so it becomes the shared one; in the fifth it does not fit and the
    // font's material is taken.
    struct Case
    {
        const char* what;
        bool shared, onFontAtlas, base;
        bool expectFontMaterial;   // else the material the case set
    };
    const Case cases[] = {
        {"a material of another atlas", true, false, false, true},
        {"a material without an atlas", true, false, false, true},
        {"a material of the font's atlas", true, true, false, false},
        {"no material, a base material of the font's atlas", false, true, true, false},
        {"no material, a base material of another atlas", false, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The wording of a case matters here: "without" in its text selects a null atlas, and
        // other cases off the font's atlas get a fresh texture. Rewording that row would change
        // what it tests.
        ObjectScript* atlas = c.onFontAtlas ? Font(t)->atlas : (std::string(c.what).find("without") != std::string::npos ? nullptr : NewAtlas());
        ObjectScript* own = DistanceFieldMaterial("Own", atlas);
        t->base.m_sharedMaterial = c.shared ? own : nullptr;
        t->m_baseMaterial = c.base ? own : nullptr;
        Load(t);
        EXPECT_TRUE(Same(t->base.m_sharedMaterial, c.expectFontMaterial ? fontMaterial : own));
        // The base material is used up by one load, whether it was chosen or passed over.
        EXPECT_EQ(t->m_baseMaterial, nullptr);
    }

    // A font asset without a material keeps the current one, with a warning.
    Font(t)->asset.material = nullptr;
    // The same kind of material was replaced in the first case above. Here the font has nothing to
    // put in its place, so it stays although its atlas is wrong.
    ObjectScript* foreign = DistanceFieldMaterial("Foreign", NewAtlas());
    t->base.m_sharedMaterial = foreign;
    LogCapture log;
    Load(t);
    EXPECT_TRUE(Same(t->base.m_sharedMaterial, foreign));
    EXPECT_NE(log.Text().find("has no material"), std::string::npos) << log.Text();
}

TEST_F(CanvasTextMaterials, LoadingADistanceFieldMaterialSetsTheShaderFlagAndItsPadding)
{
    ScrivaneUGUIScript* t = NewComponent(u"abc");
    // The reference is taken before the second load and read after it, so loading has to update
    // this same state object and not swap it for another.
    SCV_TextState& state = *TextStateOf(&t->base);
    EXPECT_FALSE(state.m_isSdfShader) << "a plain material";
    EXPECT_FLOAT_EQ(state.m_padding, 0.0f);

    ObjectScript* fontMaterial = DistanceFieldMaterial("Font SDF", Font(t)->atlas);
    // Set before Load, because the padding is worked out from the material while the font is
    // loading.
    NativeOf(fontMaterial)->SetFloat(Lumaq::FastPropertyName(UI::kOutlineWidth), 0.2f);
    Font(t)->asset.material = fontMaterial;
    t->base.m_sharedMaterial = fontMaterial;
    // With extra padding off, the expected sum needs no further term: 0.2 * 0.8 * 5 = 0.8, and 0.5
    // more gives 1.3.
    t->base.m_enableExtraPadding = false;
    Load(t);
    EXPECT_TRUE(state.m_isSdfShader);
    // Outline 0.2 at the scale ratio (5 - 1) / 5 and gradient scale 5, plus
    // half a unit for the distance field.
    EXPECT_NEAR(state.m_padding, 0.2f * 0.8f * 5.0f + 0.5f, 1e-4f);
}

TEST_F(CanvasTextMaterials, OutlineThicknessIsClampedOnTheTextsOwnInstance)
{
    ScrivaneUGUIScript* t = DistanceFieldText();
    ObjectScript* fontMaterial = t->base.m_sharedMaterial;
    // Above the upper bound on purpose: 1.7 must reach the material as 1.
    float thickness = 1.7f;
    TextSetProperty(&t->base, "set_outlineWidth", &thickness);
    // The setter has put a copy in place of the font's material, and both material fields must
    // name that copy. The font's own material still reads the unset width of 0.
    ObjectScript* instance = t->base.m_sharedMaterial;
    ASSERT_FALSE(Same(instance, fontMaterial)) << "the font's material stays untouched";
    EXPECT_TRUE(Same(t->base.m_fontMaterial, instance));
    EXPECT_FLOAT_EQ(NativeOf(instance)->GetFloat(Lumaq::FastPropertyName(UI::kOutlineWidth)), 1.0f);
    EXPECT_FLOAT_EQ(NativeOf(fontMaterial)->GetFloat(Lumaq::FastPropertyName(UI::kOutlineWidth)), 0.0f);
    // No Settle runs in between, so the setter itself has to hand the new instance to the
    // renderer.
    EXPECT_TRUE(Same(RendererMaterial(t), instance));
    EXPECT_EQ(std::string(NativeOf(instance)->GetName()), "Font SDF (Instance)");
}

TEST_F(CanvasTextMaterials, TwoNestedMasksGiveStencilThreeAndNoMaskTheBaseMaterial)
{
    // The helper's material and its shader are both registered by ID, so tear-down destroys the
    // material first and its shader afterwards.
    Material* maskMaterial = UITests::NewStencilMaterial("Mask");
    ownedMaterials.push_back(maskMaterial->GetInstanceID());
    shaders.push_back(maskMaterial->GetShader()->GetInstanceID());
    // Returns the new object so that calls can be nested. Each level adds one low bit to the
    // stencil value of what lies below it: one mask gives 1, two give 1 + 2 = 3.
    auto maskLevel = [&](GameObject& parent) -> GameObject& {
        GameObject& go = UITests::NewUIObject("mask", &parent);
        UITests::AddMaskable(go, 0, maskMaterial);
        UITests::AddScript(go, UIScripts::UIClass("Mask"));
        return go;
    };
    // The inner call runs first and makes the outer mask, directly under the canvas; the second
    // mask is its child.
    GameObject& inner = maskLevel(maskLevel(*canvasObject));
    ScrivaneUGUIScript* masked = DistanceFieldText(&inner);
    ScrivaneUGUIScript* free = DistanceFieldText();

    ObjectScript* base = masked->base.m_sharedMaterial;
    // The flag makes the call count the enclosing masks afresh, now that the text sits in its
    // final place.
    masked->base.base.m_RecalculateStencil = true;
    ObjectScript* drawn = reinterpret_cast<ObjectScript*>(Call(masked, "GetModifiedMaterial", {base}));
    EXPECT_EQ(masked->m_stencilID, 3);
    ASSERT_FALSE(Same(drawn, base));
    EXPECT_EQ(UITests::StencilValue(NativeOf(drawn), UI::kStencilRef), 3);
    EXPECT_TRUE(Same(masked->base.base.m_MaskMaterial, drawn));
    EXPECT_TRUE(Same(masked->base.m_sharedMaterial, base)) << "the shared material stays unstencilled";

    // The control case sits directly under the canvas: at depth 0 the method returns the very
    // material it was given and makes no copy.
    free->base.base.m_RecalculateStencil = true;
    ObjectScript* plain = free->base.m_sharedMaterial;
    EXPECT_TRUE(Same(reinterpret_cast<ObjectScript*>(Call(free, "GetModifiedMaterial", {plain})), plain));
    EXPECT_EQ(free->m_stencilID, 0);
}

TEST_F(CanvasTextMaterials, AChildUnderAMaskDrawsTheStencilCopyOfItsMaterial)
{
    Material* maskMaterial = UITests::NewStencilMaterial("Mask");
    ownedMaterials.push_back(maskMaterial->GetInstanceID());
    shaders.push_back(maskMaterial->GetShader()->GetInstanceID());
    GameObject& mask = UITests::NewUIObject("mask", canvasObject);
    UITests::AddMaskable(mask, 0, maskMaterial);
    UITests::AddScript(mask, UIScripts::UIClass("Mask"));

    // A global fallback holding only omega, drawn with a distance-field material of its own.
    SCV_FontAsset omega;
    FaceInfo face;
    face.pointSize = 10;
    face.scale = 1;
    face.lineHeight = 12;
    face.ascender = 8;
    face.descender = -2;
    omega.AddFaceInfo(face);
    omega.AddKerningInfo(KerningTable());
    SCV_Glyph glyph;
    glyph.id = 0x3A9;
    glyph.width = glyph.height = glyph.xAdvance = 10;
    glyph.scale = 1;
    omega.AddGlyphInfo(&glyph, 1);
    // Comes after the face, kerning and glyph have been added, since it works from them.
    omega.ReadFontDefinition();
    ObjectScript* omegaMaterial = DistanceFieldMaterial("Omega SDF", NewAtlas());
    omega.material = NativeOf(omegaMaterial);
    dynamic_array<SCV_FontAsset*> fallbacks(kMemRichText);
    fallbacks.push_back(&omega);
    settings.fallbackFontAssets = &fallbacks;

    ScrivaneUGUIScript* t = DistanceFieldText(&mask);
    // The test font draws the a and the fallback draws omega, the 0x3A9 glyph added above. Two
    // fonts mean two materials: the text draws the first itself, and the child at index 1 draws
    // the second.
    TextSetText(&t->base, dravik_string_new_utf16(u"a\u03A9", 2));
    Settle();
    ASSERT_NE(t->m_subTextObjects, nullptr);
    auto* sub = dravik_array_data<SubMeshUIScript*>(t->m_subTextObjects)[1];
    ASSERT_NE(sub, nullptr);
    // Asks the child again on each use, so the second reading below reflects the new parent and
    // not the earlier answer.
    auto drawn = [&] { return reinterpret_cast<ObjectScript*>(UITests::Call(SubMeshUIClass(), "get_materialForRendering", sub).result); };
    ObjectScript* stencil = drawn();
    ASSERT_FALSE(Same(stencil, omegaMaterial));
    EXPECT_EQ(UITests::StencilValue(NativeOf(stencil), UI::kStencilRef), 1);
    EXPECT_TRUE(Same(sub->base.m_MaskMaterial, stencil));

    // Out of the mask: the plain material again, the copy still held.
    TransformSetParent(GetTransform(reinterpret_cast<ComponentScript*>(t)), GetTransform(reinterpret_cast<ComponentScript*>(
                                                                                  GetComponentFastPath(reinterpret_cast<GameObjectScript*>(Wrap(canvasObject)),
                                                                                                       ScriptTypeOf<TransformScript>()))),
                       false);
    // The child's handler is called directly, so the result does not depend on the engine passing
    // the parent change down to it.
    UITests::Call(SubMeshUIClass(), "OnTransformParentChanged", sub);
    EXPECT_TRUE(Same(drawn(), omegaMaterial));
    EXPECT_TRUE(Same(sub->base.m_MaskMaterial, stencil));
    // Tear-down runs after this body's locals are gone, so settings must not still hold the
    // address of the list.
    settings.fallbackFontAssets = nullptr;
}

TEST_F(CanvasTextMaterials, TheClipRectangleLiesInsideTheMargins)
{
    ScrivaneUGUIScript* t = DistanceFieldText();
    auto* rect = dynamic_pptr_cast<UI::RectTransform>(reinterpret_cast<ObjectScript*>(TextRectTransform(&t->base))->m_CachedPtr);
    rect->SetSizeDelta(Vector2f(100.0f, 50.0f));
    rect->SetPivot(Vector2f(0.5f, 0.5f));
    rect->SetAnchoredPosition(Vector2f(0.0f, 0.0f));
    // A negative margin counts as zero. The left margin of 10 narrows the width from 100 to 90 and
    // moves the centre by 10 / 2 = 5. Had the right margin of -5 widened the area, the centre
    // would be 7.5 and half the width 47.5.
    t->base.m_margin = Vector4Script{10.0f, 0.0f, -5.0f, 0.0f};
    Call(t, "UpdateMask");
    // The first two components are the centre of the rectangle, the last two half its width and
    // half its height: 90 / 2 = 45 and 50 / 2 = 25.
    const ColorRGBAf clip = NativeOf(t->base.m_sharedMaterial)->GetColor(Lumaq::FastPropertyName(UI::kMaskRect));
    EXPECT_FLOAT_EQ(clip.r, 5.0f);
    EXPECT_FLOAT_EQ(clip.g, 0.0f);
    EXPECT_FLOAT_EQ(clip.b, 45.0f);
    EXPECT_FLOAT_EQ(clip.a, 25.0f);
    EXPECT_TRUE(t->m_isScrollRegionSet);
}

// Setting the mask offset writes the clip rectangle again; the offset itself is only kept.
TEST_F(CanvasTextMaterials, SettingTheMaskOffsetUpdatesTheClipRectangle)
{
    ScrivaneUGUIScript* t = DistanceFieldText();
    auto* rect = dynamic_pptr_cast<UI::RectTransform>(reinterpret_cast<ObjectScript*>(TextRectTransform(&t->base))->m_CachedPtr);
    rect->SetSizeDelta(Vector2f(100.0f, 50.0f));
    rect->SetPivot(Vector2f(0.5f, 0.5f));
    rect->SetAnchoredPosition(Vector2f(0.0f, 0.0f));
    t->base.m_margin = Vector4Script{10.0f, 0.0f, -5.0f, 0.0f};
    // Both flags are cleared first, so finding them set afterwards shows that the setter did it.
    t->m_isScrollRegionSet = false;
    t->base.m_havePropertiesChanged = false;
    // Four different non-zero values: if the offset entered the rectangle, the numbers below would
    // differ from those of the previous test, which uses the same size and margins.
    Vector4Script offset{3.0f, 4.0f, 5.0f, 6.0f};
    Call(t, "set_maskOffset", {&offset});
    EXPECT_TRUE(t->m_isScrollRegionSet);
    EXPECT_TRUE(t->base.m_havePropertiesChanged);
    EXPECT_EQ(t->m_maskOffset.w, 6.0f);
    const ColorRGBAf clip = NativeOf(t->base.m_sharedMaterial)->GetColor(Lumaq::FastPropertyName(UI::kMaskRect));
    EXPECT_FLOAT_EQ(clip.r, 5.0f);
    EXPECT_FLOAT_EQ(clip.b, 45.0f);
    EXPECT_FLOAT_EQ(clip.a, 25.0f);
}

TEST_F(CanvasTextMaterials, MaskingOnAndOffLeavesNoDestroyedMaterialInUse)
{
    ScrivaneUGUIScript* t = DistanceFieldText();
    ObjectScript* fontMaterial = t->base.m_sharedMaterial;
    Call(t, "EnableMasking");
    // Masking needs a shader keyword, which is switched on for a copy, so other texts drawing with
    // the font's material are not masked as well.
    ObjectScript* instance = t->base.m_fontMaterial;
    ASSERT_TRUE(Same(t->base.m_sharedMaterial, instance));
    EXPECT_TRUE(t->m_isMaskingEnabled);
    EXPECT_TRUE(NativeOf(instance)->IsKeywordEnabled(UI::kMaskSoftKeyword));
    EXPECT_FALSE(NativeOf(fontMaterial)->IsKeywordEnabled(UI::kMaskSoftKeyword));

    Call(t, "DisableMasking");
    EXPECT_FALSE(t->m_isMaskingEnabled);
    // The script wrapper outlives its native object, so the pointer itself is not null. The
    // engine's own comparison treats a wrapper without a native object as equal to null.
    EXPECT_TRUE(CompareBaseObjects(instance, nullptr)) << "the instance is destroyed";
    EXPECT_EQ(t->base.m_fontMaterial, nullptr);
    EXPECT_TRUE(Same(t->base.m_sharedMaterial, fontMaterial));
    EXPECT_TRUE(Same(RendererMaterial(t), fontMaterial));
    Settle();   // and the text still draws
}

TEST_F(CanvasTextMaterials, CullingPerspectiveAndTheEnvironmentMatrixAreWrittenToTheMaterial)
{
    ScrivaneUGUIScript* t = DistanceFieldText();
    // Held as a native pointer for the whole test, so the calls below must write to the shared
    // material itself; values written to a new instance would not be seen here.
    Material* material = NativeOf(t->base.m_sharedMaterial);
    const Lumaq::FastPropertyName cull(UI::kCullMode), perspective(UI::kPerspectiveCorrection);
    // On comes before off, so the second pass shows that switching culling off writes 0 and does
    // not merely leave the old value.
    for (bool on : {true, false})
    {
        t->base.m_isCullingEnabled = on;
        Call(t, "SetCulling");
        EXPECT_FLOAT_EQ(material->GetFloat(cull), on ? 2.0f : 0.0f);
    }
    // Starts from 0.5 because an unset property reads 0, and the check would then pass without any
    // write.
    material->SetFloat(perspective, 0.5f);
    Call(t, "SetPerspectiveCorrection");
    EXPECT_FLOAT_EQ(material->GetFloat(perspective), 0.0f) << "a canvas text is orthographic";

    // No environment map: the matrix stays zero.
    Call(t, "UpdateEnvMapMatrix");
    // The last element of any rotation matrix is 1, the identity included, so a 0 here shows that
    // no matrix was written.
    EXPECT_FLOAT_EQ(t->m_envMapMatrix.m[15], 0.0f);
    material->SetTexture(Lumaq::FastPropertyName(UI::kEnvironmentMap), dynamic_pptr_cast<Texture>(NewAtlas()->m_CachedPtr));
    material->SetVector(Lumaq::FastPropertyName(UI::kEnvironmentRotation), Vector4f(0.0f, 0.0f, 90.0f, 0.0f));
    Call(t, "UpdateEnvMapMatrix");
    // A quarter turn about z, column by column: x goes to y, y to -x.
    const float want[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The cosine of 90 degrees is not exactly 0 in float arithmetic, hence a tolerance in place of
    // equality.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(t->m_envMapMatrix.m[i], want[i], 1e-6f) << i;
}

TEST_F(CanvasTextMaterials, SharedMaterialsOfAnotherAtlasAreRefused)
{
    ScrivaneUGUIScript* t = DistanceFieldText();
    ObjectScript* fontMaterial = t->base.m_sharedMaterial;
    // One entry, as this text draws with a single material. The same array is offered twice with
    // its entry replaced.
    DravikArray* offered = dravik_array_new(ScriptClassOf<MaterialScript>(), 1);
    dravik_array_data<ObjectScript*>(offered)[0] = DistanceFieldMaterial("Foreign", NewAtlas());
    // A material of another atlas is passed over without an exception. The glyph coordinates
    // belong to the font's atlas and would pick out the wrong parts of another texture.
    TextSetProperty(&t->base, "set_fontSharedMaterials", offered);
    EXPECT_TRUE(Same(t->base.m_sharedMaterial, fontMaterial));

    ObjectScript* sameAtlas = DistanceFieldMaterial("Preset", Font(t)->atlas);
    dravik_array_data<ObjectScript*>(offered)[0] = sameAtlas;
    TextSetProperty(&t->base, "set_fontSharedMaterials", offered);
    EXPECT_TRUE(Same(t->base.m_sharedMaterial, sameAtlas));
    DravikArray* shared = reinterpret_cast<DravikArray*>(UITests::Call(TextClass(), "get_fontSharedMaterials", t).result);
    ASSERT_EQ(dravik_array_length(shared), 1u);
    EXPECT_TRUE(Same(dravik_array_data<ObjectScript*>(shared)[0], sameAtlas));

    // Fewer materials than the text draws, or none, is the caller's error.
    struct Offer
    {
        DravikArray* materials;
        const char* exception;
    };
    const Offer offers[] = {{dravik_array_new(ScriptClassOf<MaterialScript>(), 0), "System.IndexOutOfRangeException"},
                            {nullptr, "System.NullReferenceException"}};
    for (const Offer& offer : offers)
    {
        // Goes round the fixture's Call, which would report the expected exception as a failure.
        // The shared material must survive both refused offers.
        const UITests::Outcome outcome = UITests::Call(ScrivaneUGUIClass(), "SetSharedMaterials", t, {offer.materials});
        EXPECT_EQ(outcome.ExceptionClass(), offer.exception);
        EXPECT_TRUE(Same(t->base.m_sharedMaterial, sameAtlas));
    }
}
} // namespace
