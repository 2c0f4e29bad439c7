/*
 * Keeps three things in step for one text: the material on its renderer, the references
 * m_sharedMaterial and m_fontMaterial, and the padding and masking values derived from the
 * material. Loading the font picks the material first. Later setters either edit m_sharedMaterial
 * in place, which other texts drawing with it will show too, or edit the renderer's own instance
 * and point the text at it. ScrivaneGetPaddingForMaterial reads m_sharedMaterial, so that
 * reference has to be set before it runs. Materials above 0 belong to child objects and are
 * reached through an adapter handed to the common text code.
 */
#include "Scripts/RichText/Text/ScrivaneMaterials.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/SubMesh.h"
#include "Scripts/RichText/Text/TextComponentCommon.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

#include <algorithm>
#include <string>

namespace Scrivo
{
namespace
{
using namespace VorlaEngineScripts;
using Self = ScrivaneScript;

// Depth-test modes are floats because they are written to the material with SetFloat.
constexpr float kDepthTestLessEqual = 4.0f;
constexpr float kDepthTestOff = 0.0f;
constexpr int32_t kOverlayRenderQueue = 4000;
// Passed as a custom queue, -1 gives the choice of queue back to the shader, which undoes the
// overlay value.
constexpr int32_t kShaderRenderQueue = -1;
constexpr int32_t kMaskOff = 0;
constexpr int32_t kMaskHard = 1;
constexpr int32_t kMaskSoft = 2;

TextScript* AsText(Self* self) { return &self->base; }
DravikObject* AsObject(void* object) { return static_cast<DravikObject*>(object); }
// Null in the engine's sense, decided by its object comparison, so a plain pointer test does not
// replace it.
bool IsNull(void* object) { return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr); }
const ShaderUtilities::PropertyIDs& IDs() { return ShaderUtilities::GetShaderPropertyIDs(); }

// Reads the material without making an instance, so what is done to the result reaches other
// renderers that share it. Null without a renderer.
ObjectScript* RendererShared(Self* self)
{
    RendererScript* renderer = ScrivaneRenderer(self);
    return renderer != nullptr ? reinterpret_cast<ObjectScript*>(RendererSharedMaterial(renderer)) : nullptr;
}

void SetRendererShared(Self* self, ObjectScript* material)
{
    if (RendererScript* renderer = ScrivaneRenderer(self))
        RendererSetSharedMaterial(renderer, reinterpret_cast<MaterialScript*>(material));
}

// The renderer's own instance, made on first access.
ObjectScript* RendererInstance(Self* self)
{
    RendererScript* renderer = ScrivaneRenderer(self);
    return renderer != nullptr ? reinterpret_cast<ObjectScript*>(RendererMaterial(renderer)) : nullptr;
}

void ShadowsOff(Self* self)
{
    if (RendererScript* renderer = ScrivaneRenderer(self))
    {
        RendererSetReceiveShadows(renderer, false);
        RendererSetShadowCastingMode(renderer, 0);
    }
}

void SetDepthTest(ObjectScript* material, float mode)
{
    if (Material* native = NativeMaterialOf(material))
        native->SetFloat(Lumaq::FastPropertyName(UI::kZTestMode), mode);
}

// Goes through the script method, looked up by name with one parameter and called virtually on the
// text, so the object's own class decides how the instance is made.
ObjectScript* NewInstanceOf(Self* self, ObjectScript* source)
{
    DravikMethod* create = dravik_class_get_method_from_name(TextClass(), "CreateMaterialInstance", 1);
    void* params[] = {source};
    return reinterpret_cast<ObjectScript*>(UIScripts::CallVirtual(create, AsObject(self), params));
}

void WarnFontWithoutMaterial(Self* self)
{
    TextScript* text = AsText(self);
    const std::string message = kFontWithoutMaterialWarning[0] + UIScripts::ObjectName(text->m_fontAsset) + kFontWithoutMaterialWarning[1] +
                                UIScripts::ObjectName(GetGameObject(reinterpret_cast<ComponentScript*>(self))) + kFontWithoutMaterialWarning[2];
    DebugLogText(kScriptLogWarning, message.c_str(), reinterpret_cast<ObjectScript*>(self));
}

void WarnWithoutFont(Self* self)
{
    const std::string name = UIScripts::ObjectName(GetGameObject(reinterpret_cast<ComponentScript*>(self)));
    const std::string message = kTextWithoutFontWarning[0] + name + kTextWithoutFontWarning[1];
    DebugLogText(kScriptLogWarning, message.c_str(), reinterpret_cast<ObjectScript*>(self));
}

// Lets the common text code reach the materials above 0 without knowing about SCV_SubMesh. It
// holds just a pointer to the text and is built on the stack for one call, so it must not outlive
// that call.
class WorldSubMaterials final : public SubObjectMaterials
{
public:
    explicit WorldSubMaterials(Self* self) : m_Self(self) {}
    bool Exists(int32_t i) override { return ScrivaneSubObject(m_Self, i) != nullptr; }
    ObjectScript* Instance(int32_t i) override { return SubMeshGetMaterial(ScrivaneSubObject(m_Self, i)); }
    ObjectScript* Shared(int32_t i) override
    {
        SubMeshScript* sub = ScrivaneSubObject(m_Self, i);
        return sub != nullptr ? sub->m_sharedMaterial : nullptr;
    }
    // Reads straight through the entry, so the index must be one for which Exists returns true;
    // Shared, in contrast, answers null for a missing child.
    bool UsesDefaultMaterial(int32_t i) override { return ScrivaneSubObject(m_Self, i)->m_isDefaultMaterial; }
    void SetShared(int32_t i, ObjectScript* material) override { SubMeshSetSharedMaterial(ScrivaneSubObject(m_Self, i), material); }

private:
    Self* m_Self;
};

// Callback for TextApplySharedMaterials. The padding returned is dropped, as the call is made for
// the values it stores on the text. The cast back is valid because the TextScript is the first
// member of ScrivaneScript.
void AcceptOwnMaterial(TextScript* text, ObjectScript* material)
{
    ScrivaneGetPaddingForMaterialOf(reinterpret_cast<Self*>(text), material);
}

// Sets all three mask keywords on each call, so no keyword from an earlier mode stays on beside
// the new one. The texture mask is turned off in every mode.
void SetKeywords(Material* material, bool soft, bool hard)
{
    soft ? material->EnableKeyword(UI::kMaskSoftKeyword) : material->DisableKeyword(UI::kMaskSoftKeyword);
    hard ? material->EnableKeyword(UI::kMaskHardKeyword) : material->DisableKeyword(UI::kMaskHardKeyword);
    material->DisableKeyword(UI::kMaskTextureKeyword);
}

Vector4f ToVector(Vector4Script v) { return Vector4f(v.x, v.y, v.z, v.w); }
// Maps bytes to the range 0 to 1: 255 gives 1, 0 gives 0 and 128 gives about 0.502. The float
// divisor keeps the division from truncating.
ColorRGBAf FromColor32(Color32Script c) { return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }
} // namespace

// The font asset and the material 0 draws with: the renderer's material
// stays only while it is made for the font's atlas.
void ScrivaneLoadFontAsset(ScrivaneScript* self)
{
    IDs();
    TextScript* text = AsText(self);
    if (IsNull(text->m_fontAsset))
    {
        // Without a font of its own the text takes the default from the settings, and if there is
        // none, the one loaded from the resource path.
        SettingsScript* settings = SettingsInstance();
        if (settings != nullptr && !IsNull(settings->m_defaultFontAsset))
            text->m_fontAsset = settings->m_defaultFontAsset;
        else
            text->m_fontAsset = reinterpret_cast<FontAssetScript*>(
                ResourcesLoad(dravik_string_new(kDefaultFontAssetResourcePath), dravik_class_get_type_object(RichTextClass("SCV_FontAsset"))));
        if (IsNull(text->m_fontAsset))
        {
            WarnWithoutFont(self);
            // Leaves before the padding, masking flag and special characters are touched, since
            // all of them need a font.
            return;
        }
        if (SCV_FontAsset* font = TextFontAsset(text))
            font->characterDictionary();
        ObjectScript* fontMaterial = text->m_fontAsset->asset.material;
        if (IsNull(fontMaterial))
            WarnFontWithoutMaterial(self);
        else
        {
            // A font that was just filled in replaces the renderer's material without an atlas
            // check, as the old material was not chosen for this font.
            SetRendererShared(self, fontMaterial);
            text->m_sharedMaterial = fontMaterial;
            if (Material* native = NativeMaterialOf(fontMaterial))
                native->SetFloat(Lumaq::FastPropertyName(UI::kCullMode), 0.0f);
            SetDepthTest(fontMaterial, kDepthTestLessEqual);
        }
        ShadowsOff(self);
    }
    else
    {
        if (SCV_FontAsset* font = TextFontAsset(text))
            font->characterDictionary();
        ObjectScript* current = RendererShared(self);
        ObjectScript* atlas = UIScripts::MaterialMainTextureOf(current);
        // Glyph coordinates fit just one atlas. If the renderer still has a material for font A
        // while the text now uses font B, the textures differ and B's material is taken. Another
        // material styled for B shares B's atlas, so it is kept with its settings.
        if (IsNull(current) || IsNull(atlas) || !SameEngineObject(atlas, text->m_fontAsset->atlas))
        {
            // A font without a material leaves the renderer's as it is.
            if (IsNull(text->m_fontAsset->asset.material))
                WarnFontWithoutMaterial(self);
            else
            {
                current = text->m_fontAsset->asset.material;
                SetRendererShared(self, current);
            }
        }
        // May still be null when neither the renderer nor the font has a material;
        // m_sharedMaterial then stays as it was.
        if (!IsNull(current))
        {
            text->m_sharedMaterial = current;
            SetDepthTest(current, kDepthTestLessEqual);
            Material* native = NativeMaterialOf(current);
            // Shadows are turned off here just for a material with a single pass; with more passes
            // the renderer keeps its shadow settings.
            if (native != nullptr && native->GetPassCount() == 1)
                ShadowsOff(self);
        }
    }
    // Has to follow the choice of material above, because the padding is computed from
    // m_sharedMaterial.
    ScrivaneGetPaddingForMaterial(self);
    // Set here as well because the padding call returns early, without updating the flag, when
    // there is no shared material.
    self->m_isMaskingEnabled = MaterialClipsToRect(text->m_sharedMaterial);
    TextGetSpecialCharacters(text, TextFontAsset(text));
}

// Does not assign the material to the renderer itself; ScrivaneUpdateMaterial does that. The
// padding is taken after the assignment so that it belongs to the new material.
void ScrivaneSetSharedMaterial(ScrivaneScript* self, ObjectScript* material)
{
    AsText(self)->m_sharedMaterial = material;
    ScrivaneGetPaddingForMaterial(self);
    UIScripts::GraphicSetMaterialDirty(&self->base.base.base);
}

ObjectScript* ScrivaneGetMaterial(ScrivaneScript* self, ObjectScript* material)
{
    TextScript* text = AsText(self);
    if (IsNull(text->m_fontMaterial) || !SameEngineObject(text->m_fontMaterial, material))
        text->m_fontMaterial = NewInstanceOf(self, material);
    text->m_sharedMaterial = text->m_fontMaterial;
    ScrivaneGetPaddingForMaterial(self);
    UIScripts::GraphicSetVerticesDirty(&self->base.base.base);
    UIScripts::GraphicSetMaterialDirty(&self->base.base.base);
    return text->m_sharedMaterial;
}

// Reading this list has a side effect: material 0 is turned into an instance and becomes
// m_sharedMaterial. The array passed in is not used.
DravikArray* ScrivaneGetMaterials(ScrivaneScript* self, DravikArray*)
{
    WorldSubMaterials subs(self);
    return TextFillMaterials(AsText(self), ScrivaneGetMaterial(self, AsText(self)->m_sharedMaterial), subs);
}

DravikArray* ScrivaneGetSharedMaterials(ScrivaneScript* self)
{
    WorldSubMaterials subs(self);
    return TextFillSharedMaterials(AsText(self), subs);
}

void ScrivaneSetSharedMaterials(ScrivaneScript* self, DravikArray* materials)
{
    WorldSubMaterials subs(self);
    TextApplySharedMaterials(AsText(self), materials, subs, &AcceptOwnMaterial);
}

// Returns the padding and also stores it in the text state, if there is one, together with the
// distance-field flag of the given material. The masking flag follows m_sharedMaterial, whichever
// material is passed.
float ScrivaneGetPaddingForMaterialOf(ScrivaneScript* self, ObjectScript* material)
{
    TextScript* text = AsText(self);
    const float padding = TextMaterialPadding(text, material);
    self->m_isMaskingEnabled = MaterialClipsToRect(text->m_sharedMaterial);
    if (SCV_TextState* state = TextStateOf(text))
    {
        state->m_padding = padding;
        state->m_isSdfShader = MaterialIsDistanceField(material);
    }
    return padding;
}

// Without a shared material it returns 0 and leaves the stored padding and flags unchanged, so a 0
// from here does not mean that 0 was stored.
float ScrivaneGetPaddingForMaterial(ScrivaneScript* self)
{
    IDs();
    if (IsNull(AsText(self)->m_sharedMaterial))
        return 0.0f;
    return ScrivaneGetPaddingForMaterialOf(self, AsText(self)->m_sharedMaterial);
}

// Recomputes padding for the text and its children after a material or style change. The two flags
// on the text are updated even without a text state; only the stored padding and the children need
// it.
void ScrivaneUpdateMeshPadding(ScrivaneScript* self)
{
    TextScript* text = AsText(self);
    SCV_TextState* state = TextStateOf(text);
    if (state != nullptr)
        state->m_padding = TextMaterialPadding(text, text->m_sharedMaterial);
    self->m_isMaskingEnabled = MaterialClipsToRect(text->m_sharedMaterial);
    text->m_havePropertiesChanged = true;
    text->checkPaddingRequired = false;
    if (state == nullptr)
        return;
    // Starts at 1 because material 0 is the text's own, handled above. Indices without a child are
    // skipped.
    for (int32_t i = 1; i < state->textInfo.materialCount; ++i)
        if (SubMeshScript* sub = ScrivaneSubObject(self, i))
            SubMeshUpdateMeshPadding(sub, text->m_enableExtraPadding, state->m_isUsingBold);
}

// A renderer without a material, or none to give, is left alone.
void ScrivaneUpdateMaterial(ScrivaneScript* self)
{
    ObjectScript* shared = AsText(self)->m_sharedMaterial;
    if (IsNull(shared) || ScrivaneRenderer(self) == nullptr)
        return;
    // Compares first, so the renderer's material is set only when it really differs.
    ObjectScript* current = RendererShared(self);
    if (IsNull(current) || !SameEngineObject(current, shared))
        SetRendererShared(self, shared);
}

int32_t ScrivaneGetMaskType(ScrivaneScript* self) { return self->m_maskType; }

// Stores the number as given, even one that ScrivaneSetMask does not know; in that case the
// keywords stay as they were.
void ScrivaneSetMaskType(ScrivaneScript* self, int32_t type)
{
    self->m_maskType = type;
    ScrivaneSetMask(self, type);
}

// Edits the keywords of m_sharedMaterial itself and does not change m_maskType; use
// ScrivaneSetMaskType to keep both together.
void ScrivaneSetMask(ScrivaneScript* self, int32_t type)
{
    Material* material = NativeMaterialOf(AsText(self)->m_sharedMaterial);
    if (material == nullptr)
        return;
    switch (type)
    {
    case kMaskSoft: SetKeywords(material, true, false); break;
    case kMaskHard: SetKeywords(material, false, true); break;
    case kMaskOff: SetKeywords(material, false, false); break;
    default: break;
    }
}

void ScrivaneSetMaskCoordinates(ScrivaneScript* self, Vector4Script coordinates)
{
    if (Material* material = NativeMaterialOf(AsText(self)->m_sharedMaterial))
        material->SetVector(IDs().clipRect, ToVector(coordinates));
}

void ScrivaneSetMaskCoordinatesWithSoftness(ScrivaneScript* self, Vector4Script coordinates, float softX, float softY)
{
    ScrivaneSetMaskCoordinates(self, coordinates);
    if (Material* material = NativeMaterialOf(AsText(self)->m_sharedMaterial))
    {
        material->SetFloat(IDs().maskSoftnessX, softX);
        material->SetFloat(IDs().maskSoftnessY, softY);
    }
}

void ScrivaneSetMaskWith(ScrivaneScript* self, int32_t type, Vector4Script coordinates)
{
    ScrivaneSetMask(self, type);
    ScrivaneSetMaskCoordinates(self, coordinates);
}

void ScrivaneSetMaskWithSoftness(ScrivaneScript* self, int32_t type, Vector4Script coordinates, float softX, float softY)
{
    ScrivaneSetMask(self, type);
    ScrivaneSetMaskCoordinatesWithSoftness(self, coordinates, softX, softY);
}

// Needs a shader with a clip rectangle, otherwise nothing changes, not even the flag. It turns on
// the soft mask whatever m_maskType says, and leaves that field alone.
void ScrivaneEnableMasking(ScrivaneScript* self)
{
    Material* material = NativeMaterialOf(AsText(self)->m_sharedMaterial);
    if (material == nullptr || !material->HasProperty(IDs().clipRect))
        return;
    // Comes before ScrivaneUpdateMask so that an instance made there starts from a material that
    // already has the keyword.
    SetKeywords(material, true, false);
    self->m_isMaskingEnabled = true;
    ScrivaneUpdateMask(self);
}

void ScrivaneDisableMasking(ScrivaneScript* self)
{
    Material* material = NativeMaterialOf(AsText(self)->m_sharedMaterial);
    if (material == nullptr || !material->HasProperty(IDs().clipRect))
        return;
    SetKeywords(material, false, false);
    self->m_isMaskingEnabled = false;
    // With the flag cleared this makes no instance; an m_fontMaterial made earlier is kept.
    ScrivaneUpdateMask(self);
}

// The instance is made for later shader changes; the renderer keeps its material.
void ScrivaneUpdateMask(ScrivaneScript* self)
{
    TextScript* text = AsText(self);
    if (self->m_isMaskingEnabled && IsNull(text->m_fontMaterial))
        text->m_fontMaterial = NewInstanceOf(self, text->m_sharedMaterial);
}

void ScrivaneSetFaceColor(ScrivaneScript* self, Color32Script color)
{
    TextScript* text = AsText(self);
    ObjectScript* instance = RendererInstance(self);
    if (Material* material = NativeMaterialOf(instance))
        material->SetColor(IDs().faceColor, FromColor32(color));
    // The first colour change adopts the renderer's instance as m_fontMaterial; one that is
    // already there is not replaced.
    if (IsNull(text->m_fontMaterial))
        text->m_fontMaterial = instance;
    text->m_sharedMaterial = text->m_fontMaterial;
}

void ScrivaneSetOutlineColor(ScrivaneScript* self, Color32Script color)
{
    TextScript* text = AsText(self);
    ObjectScript* instance = RendererInstance(self);
    if (Material* material = NativeMaterialOf(instance))
        material->SetColor(IDs().outlineColor, FromColor32(color));
    if (IsNull(text->m_fontMaterial))
        text->m_fontMaterial = instance;
    text->m_sharedMaterial = text->m_fontMaterial;
}

void ScrivaneSetOutlineThickness(ScrivaneScript* self, float thickness)
{
    TextScript* text = AsText(self);
    ObjectScript* instance = RendererInstance(self);
    // Limits the width to 0 to 1, so 1.4 is written as 1 and -0.2 as 0.
    if (Material* material = NativeMaterialOf(instance))
        material->SetFloat(IDs().outlineWidth, std::clamp(thickness, 0.0f, 1.0f));
    // Unlike the colour setters, this always adopts the instance. The padding below is computed
    // from m_sharedMaterial, which must therefore be the material whose outline was just changed.
    text->m_fontMaterial = instance;
    text->m_sharedMaterial = instance;
    ScrivaneGetPaddingForMaterial(self);
}

void ScrivaneSetShaderDepth(ScrivaneScript* self)
{
    TextScript* text = AsText(self);
    const bool overlay = text->m_isOverlay;
    // Written before the instance is requested: if the renderer still draws with m_sharedMaterial,
    // an instance made on that first access copies the new depth test.
    SetDepthTest(text->m_sharedMaterial, overlay ? kDepthTestOff : kDepthTestLessEqual);
    ObjectScript* instance = RendererInstance(self);
    // The queue goes on the renderer's instance, so a shared asset keeps its own queue.
    if (Material* material = NativeMaterialOf(instance))
        material->SetCustomRenderQueue(overlay ? kOverlayRenderQueue : kShaderRenderQueue);
    text->m_sharedMaterial = instance;
}

// Applies one culling mode to the text and its children through renderer instances, so the shared
// assets are not edited.
void ScrivaneSetCulling(ScrivaneScript* self)
{
    const float mode = AsText(self)->m_isCullingEnabled ? 2.0f : 0.0f;
    const Lumaq::FastPropertyName cull(UI::kCullMode);
    if (Material* material = NativeMaterialOf(RendererInstance(self)))
        material->SetFloat(cull, mode);
    // Needs no material count because it ends at the first index without a child; it relies on the
    // children filling the array from 1 upwards without gaps.
    for (int32_t i = 1; SubMeshScript* sub = ScrivaneSubObject(self, i); ++i)
        if (RendererScript* renderer = SubMeshRenderer(sub); !IsNull(renderer))
            if (Material* material = NativeMaterialOf(reinterpret_cast<ObjectScript*>(RendererMaterial(renderer))))
                material->SetFloat(cull, mode);
}

// Writes 0 for an orthographic text and 0.875 otherwise, directly on the shared material.
void ScrivaneSetPerspectiveCorrection(ScrivaneScript* self)
{
    if (Material* material = NativeMaterialOf(AsText(self)->m_sharedMaterial))
        material->SetFloat(IDs().perspectiveFilter, AsText(self)->m_isOrthographic ? 0.0f : 0.875f);
}

// The environment map turned by the material's rotation, in degrees.
void ScrivaneUpdateEnvMapMatrix(ScrivaneScript* self)
{
    ObjectScript* shared = AsText(self)->m_sharedMaterial;
    Material* material = NativeMaterialOf(shared);
    const ShaderUtilities::PropertyIDs& id = IDs();
    // Asks for the property before reading the texture. A material without an environment map
    // returns here, and m_envMapMatrix keeps its last value.
    if (material == nullptr || !material->HasProperty(id.envMap) || material->GetTexture(id.envMap) == nullptr)
        return;
    self->m_envMapMatrix = EnvironmentMatrixOf(shared);
    // The engine call takes the matrix by reference and the property as its integer id, which is
    // why the field's address and the index are passed.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::INTERNAL_CALL_SetMatrixImpl(VorlaEngine.Material,System.Int32,VorlaEngine.Matrix4x4&)",
                        AsObject(shared), id.envMatrix.index, &self->m_envMapMatrix);
}
} // namespace Scrivo
