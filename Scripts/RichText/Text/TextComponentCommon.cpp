/*
 * Holds the steps a rich-text component runs around its mesh generation, written as free functions
 * over TextScript and the engine's script objects. A layout pass settles padding, parsing and font
 * size before the mesh is generated, while the scale rewrite later patches the vertex data of an
 * existing layout. The material functions work on arrays with one entry per material: entry 0
 * belongs to the text itself, and higher entries are reached through the SubObjectMaterials
 * interface. Engine objects are tested with the engine's own equality, and many engine calls go
 * through internal calls bound by name and signature.
 */
#include "Scripts/RichText/Text/TextComponentCommon.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/UI/GraphicCalls.h"

#include <algorithm>

namespace Scrivo
{
using namespace VorlaEngineScripts;

namespace
{
// Uses the engine's object comparison, not a plain pointer test, so an object that was destroyed
// while a script still refers to it counts as null too.
bool IsNull(void* object)
{
    return CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}
} // namespace

// The order matters: padding and parsed text feed the generation, so both are settled first and
// TextGenerateTextMesh comes last.
void TextRunOwedLayout(TextScript* text)
{
    if (text->checkPaddingRequired)
        TextUpdateMeshPadding(text);
    // A text cut by the previous layout is parsed again even with no new input. The flag is read
    // here, before it is cleared below.
    if (text->m_isInputParsingRequired || text->m_isTextTruncated)
        TextParseInputText(text);
    // Auto-sizing starts from the base size held within the limits: base 36 with limits 18 and 24
    // starts at 24, base 20 starts at 20.
    if (text->m_enableAutoSizing)
        text->m_fontSize = std::clamp(text->m_fontSizeBase, text->m_fontSizeMin, text->m_fontSizeMax);
    // The search limits open to the full range again and the spacing and width reductions return
    // to zero, so what an earlier search left behind can't narrow this one.
    if (SCV_TextState* state = TextStateOf(text))
    {
        state->m_maxFontSize = text->m_fontSizeMax;
        state->m_minFontSize = text->m_fontSizeMin;
        state->m_lineSpacingDelta = 0.0f;
        state->m_charWidthAdjDelta = 0.0f;
        state->m_isCharacterWrappingEnabled = false;
    }
    // Cleared before the mesh is generated, so a flag raised during generation survives and is
    // seen by the next pass.
    text->m_isTextTruncated = false;
    text->m_havePropertiesChanged = false;
    text->m_isLayoutDirty = false;
    text->m_ignoreActiveState = false;
    TextGenerateTextMesh(text);
}

void TextWriteSDFScale(TextScript* text, float scale)
{
    SCV_TextState* state = TextStateOf(text);
    if (state == nullptr)
        return;
    // A reference, so the writes below land in the text's own vertex data and not in a copy.
    SCV_TextInfo& info = state->textInfo;
    // Bounded by the count and by the array's real size, since the two can differ.
    for (int32_t i = 0; i < info.characterCount && i < static_cast<int32_t>(info.characterInfo.size()); ++i)
    {
        const SCV_CharacterInfo& c = info.characterInfo[i];
        if (!c.isVisible || c.elementType != kTextElementTypeCharacter)
            continue;
        if (c.materialReferenceIndex < 0 || c.materialReferenceIndex >= static_cast<int32_t>(info.meshInfo.size()))
            continue;
        // With scale 2, a record scale of 0.5 and a width reduction of 0.1, v is 2 x 0.5 x 0.9 =
        // 0.9; a bold glyph of the main face then stores -0.9. Bold drawn with an alternate
        // typeface stays positive.
        float v = scale * c.scale * (1.0f - state->m_charWidthAdjDelta);
        if (!c.isUsingAlternateTypeface && (c.style & kFontStyleBold) != 0)
            v = -v;
        SCV_MeshInfo& mesh = info.meshInfo[c.materialReferenceIndex];
        // A glyph owns four consecutive vertices: index 4 uses 4 to 7 and needs at least 8
        // entries. A record that doesn't fit is skipped whole.
        if (c.vertexIndex < 0 || static_cast<size_t>(c.vertexIndex) + 4 > mesh.uvs2.size())
            continue;
        // Only y is replaced; x keeps what it held.
        for (int32_t k = 0; k < 4; ++k)
            mesh.uvs2[c.vertexIndex + k].y = v;
    }
}

// The null test has to come first, because m_CachedPtr is read through the pointer. The cast gives
// null as well if the native object isn't a Material.
Material* NativeMaterialOf(ObjectScript* material)
{
    return IsNull(material) ? nullptr : dynamic_pptr_cast<Material>(material->m_CachedPtr);
}

// Two nulls do not count as the same object, so materials that both lack a main texture never
// match in TextApplySharedMaterials.
bool SameEngineObject(ObjectScript* a, ObjectScript* b)
{
    return !IsNull(a) && !IsNull(b) && GetInstanceID(a) == GetInstanceID(b);
}

// Without a text state, bold is taken as unused.
float TextMaterialPadding(TextScript* text, ObjectScript* material)
{
    Material* native = NativeMaterialOf(material);
    if (native == nullptr)
        return 0.0f;
    SCV_TextState* state = TextStateOf(text);
    NativeMaterialView view(*native);
    return ShaderUtilities::GetPadding(&view, text->m_enableExtraPadding, state != nullptr && state->m_isUsingBold);
}

bool MaterialClipsToRect(ObjectScript* material)
{
    Material* native = NativeMaterialOf(material);
    if (native == nullptr)
        return false;
    NativeMaterialView view(*native);
    return ShaderUtilities::IsMaskingEnabled(&view);
}

// Decided by whether the material has the normal-weight property, not by the shader's name.
bool MaterialIsDistanceField(ObjectScript* material)
{
    Material* native = NativeMaterialOf(material);
    return native != nullptr && native->HasProperty(ShaderUtilities::GetShaderPropertyIDs().weightNormal);
}

Matrix4x4Script EnvironmentMatrixOf(ObjectScript* material)
{
    Vector4Script rotation{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::INTERNAL_CALL_GetVectorImpl(VorlaEngine.Material,System.Int32,VorlaEngine.Vector4&)",
                        reinterpret_cast<DravikObject*>(material), ShaderUtilities::GetShaderPropertyIDs().envRotation.index, &rotation);
    // Pi / 180, as the engine call takes radians: 90 degrees becomes about 1.5708.
    constexpr float kRadians = 0.0174532924f;
    Vector3Script euler{rotation.x * kRadians, rotation.y * kRadians, rotation.z * kRadians};
    QuaternionScript turn{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(VorlaEngine.Vector3&,VorlaEngine.Quaternion&)", &euler,
                        &turn);
    Vector3Script zero{0.0f, 0.0f, 0.0f}, one{1.0f, 1.0f, 1.0f};
    Matrix4x4Script matrix{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Matrix4x4::INTERNAL_CALL_TRS(VorlaEngine.Vector3&,VorlaEngine.Quaternion&,VorlaEngine.Vector3&,"
                        "VorlaEngine.Matrix4x4&)",
                        &zero, &turn, &one, &matrix);
    return matrix;
}

// When there is no rectangle, the array comes back with its contents untouched.
DravikArray* TextFillLocalCorners(TextScript* text, DravikArray* corners)
{
    RectTransformScript* rect = TextRectTransform(text);
    if (IsNull(rect) || corners == nullptr)
        return corners;
    // Looked up by name and parameter count on the object's runtime class. The array is a
    // reference type, so its pointer itself is the argument.
    DravikMethod* method = dravik_class_get_method_from_name(dravik_object_get_class(reinterpret_cast<DravikObject*>(rect)), "GetLocalCorners", 1);
    void* params[] = {corners};
    dravik_runtime_invoke(method, rect, params, nullptr);
    return corners;
}

// Margins run left, top, right, bottom in x, y, z, w: a width of 200 with x 10 and z 20 leaves
// 170. Without a rectangle, the old margin sizes and corners stay. Large margins can make the
// result negative, as nothing clamps it.
void TextComputeMarginSizeInto(TextScript* text, DravikArray* corners)
{
    RectTransformScript* rect = TextRectTransform(text);
    if (IsNull(rect))
        return;
    const RectScript r = UIScripts::RectTransformRect(rect);
    text->m_marginWidth = r.m_Width - text->m_margin.x - text->m_margin.z;
    text->m_marginHeight = r.m_Height - text->m_margin.y - text->m_margin.w;
    TextFillLocalCorners(text, corners);
}

// A missing mesh gives a zero box at the origin. Passed to CompoundBox::Add, that box still pulls
// the result out to include the origin.
BoundsScript MeshBoundsOf(ObjectScript* mesh)
{
    BoundsScript bounds{};
    if (!IsNull(mesh))
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Mesh::get_bounds_Injected(VorlaEngine.Bounds&)", reinterpret_cast<DravikObject*>(mesh), &bounds);
    return bounds;
}

void RecalculateMeshBounds(ObjectScript* mesh)
{
    if (!IsNull(mesh))
        VORLA_INTERNAL_CALL(void, "VorlaEngine.Mesh::RecalculateBoundsImpl()", reinterpret_cast<DravikObject*>(mesh));
}

// Kept as minimum and maximum corners, so that adding a box is a plain comparison per side.
CompoundBox::CompoundBox(const BoundsScript& own)
    : minX(own.m_Center.x - own.m_Extents.x), minY(own.m_Center.y - own.m_Extents.y), maxX(own.m_Center.x + own.m_Extents.x),
      maxY(own.m_Center.y + own.m_Extents.y), z(own.m_Center.z)
{
}

void CompoundBox::Add(const BoundsScript& b)
{
    minX = std::min(minX, b.m_Center.x - b.m_Extents.x);
    minY = std::min(minY, b.m_Center.y - b.m_Extents.y);
    maxX = std::max(maxX, b.m_Center.x + b.m_Extents.x);
    maxY = std::max(maxY, b.m_Center.y + b.m_Extents.y);
}

// An own box centred at (0, 0) with extents (1, 1), joined with one at (3, 0) with extents (1, 2),
// spans x -1 to 4 and y -2 to 2: centre (1.5, 0), extents (2.5, 2).
BoundsScript CompoundBox::Result() const
{
    return BoundsScript{{(minX + maxX) / 2.0f, (minY + maxY) / 2.0f, z}, {(maxX - minX) / 2.0f, (maxY - minY) / 2.0f, 0.0f}};
}

bool TransformHasChanged(TransformScript* transform)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Transform::get_hasChanged()", reinterpret_cast<DravikObject*>(transform));
}

void ClearTransformChanged(TransformScript* transform)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::set_hasChanged(System.Boolean)", reinterpret_cast<DravikObject*>(transform), false);
}

Vector3Script LossyScale(TransformScript* transform)
{
    Vector3Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Transform::INTERNAL_get_lossyScale(VorlaEngine.Vector3&)", reinterpret_cast<DravikObject*>(transform), &value);
    return value;
}

// The floor of 1 keeps entry 0, the text's own material, present even before a layout has counted
// any.
int32_t TextMaterialCount(TextScript* text)
{
    SCV_TextState* state = TextStateOf(text);
    return state != nullptr ? std::max(state->textInfo.materialCount, 1) : 1;
}

namespace
{
// Exactly count entries, keeping those that fit.
DravikArray* SizedMaterialArray(DravikArray* array, int32_t count)
{
    // A matching length returns the same array object, so references to it held elsewhere stay
    // current.
    if (array != nullptr && static_cast<int32_t>(dravik_array_length(array)) == count)
        return array;
    DravikArray* sized = dravik_array_new(ScriptClassOf<MaterialScript>(), static_cast<uint32_t>(count));
    if (array != nullptr)
        for (uint32_t i = 0; i < dravik_array_length(array) && i < static_cast<uint32_t>(count); ++i)
            dravik_array_data<ObjectScript*>(sized)[i] = dravik_array_data<ObjectScript*>(array)[i];
    return sized;
}
} // namespace

DravikArray* TextFillMaterials(TextScript* text, ObjectScript* own, SubObjectMaterials& subs)
{
    const int32_t count = TextMaterialCount(text);
    text->m_fontMaterials = SizedMaterialArray(text->m_fontMaterials, count);
    // A missing sub-object leaves null in its slot, so index i still lines up with sub-object i.
    for (int32_t i = 0; i < count; ++i)
        dravik_array_data<ObjectScript*>(text->m_fontMaterials)[i] = i == 0 ? own : subs.Exists(i) ? subs.Instance(i) : nullptr;
    // From here both fields name one array, and a write through either shows in both until one of
    // them is replaced.
    text->m_fontSharedMaterials = text->m_fontMaterials;
    return text->m_fontMaterials;
}

DravikArray* TextFillSharedMaterials(TextScript* text, SubObjectMaterials& subs)
{
    const int32_t count = TextMaterialCount(text);
    text->m_fontSharedMaterials = SizedMaterialArray(text->m_fontSharedMaterials, count);
    for (int32_t i = 0; i < count; ++i)
        dravik_array_data<ObjectScript*>(text->m_fontSharedMaterials)[i] = i == 0 ? text->m_sharedMaterial : subs.Shared(i);
    return text->m_fontSharedMaterials;
}

void TextApplySharedMaterials(TextScript* text, DravikArray* materials, SubObjectMaterials& subs,
                              void (*acceptOwn)(TextScript* text, ObjectScript* material))
{
    const int32_t count = TextMaterialCount(text);
    // Sized before the input is tested, so a null list still leaves this array at the current
    // count.
    text->m_fontSharedMaterials = SizedMaterialArray(text->m_fontSharedMaterials, count);
    if (materials == nullptr)
    {
        dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        // Tested per entry, not up front: with a count of 3 and two materials, entries 0 and 1 are
        // handled before the exception. A longer list is accepted and its surplus ignored.
        if (static_cast<uint32_t>(i) >= dravik_array_length(materials))
        {
            dravik_raise_exception(dravik_get_exception_index_out_of_range());
            return;
        }
        ObjectScript* material = dravik_array_data<ObjectScript*>(materials)[i];
        if (IsNull(material))
        {
            dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
            return;
        }
        ObjectScript* atlas = UIScripts::MaterialMainTextureOf(material);
        // A material without a main texture is passed over without an error, and its slot keeps
        // the former material.
        if (IsNull(atlas))
            continue;
        if (i == 0)
        {
            if (!SameEngineObject(atlas, UIScripts::MaterialMainTextureOf(text->m_sharedMaterial)))
                continue;
            dravik_array_data<ObjectScript*>(text->m_fontSharedMaterials)[0] = material;
            text->m_sharedMaterial = material;
            acceptOwn(text, material);
            continue;
        }
        // Exists comes first, so the other questions are put only to a sub-object that is there.
        if (!subs.Exists(i) || !subs.UsesDefaultMaterial(i) || !SameEngineObject(atlas, UIScripts::MaterialMainTextureOf(subs.Shared(i))))
            continue;
        dravik_array_data<ObjectScript*>(text->m_fontSharedMaterials)[i] = material;
        subs.SetShared(i, material);
    }
}

// Slot 0 stands for the text itself and is never handed out as a sub-object.
DravikObject* SubObjectAt(DravikArray* array, int32_t index)
{
    if (array == nullptr || index < 1 || static_cast<uint32_t>(index) >= dravik_array_length(array))
        return nullptr;
    DravikObject* sub = dravik_array_data<DravikObject*>(array)[index];
    return IsNull(sub) ? nullptr : sub;
}

void SetSubObjectAt(DravikArray*& array, DravikClass* klass, int32_t index, DravikObject* sub)
{
    const uint32_t slots = array != nullptr ? dravik_array_length(array) : 0;
    if (static_cast<uint32_t>(index) >= slots)
    {
        // Index 2 needs a length of at least 4 and gets 4; index 3 needs 5 and gets 8. Doubling
        // keeps reallocation rare as sub-objects are added one by one.
        uint32_t length = 1;
        while (length < static_cast<uint32_t>(index) + 2)
            length <<= 1;
        DravikArray* grown = dravik_array_new(klass, length);
        for (uint32_t i = 0; i < slots; ++i)
            dravik_array_data<DravikObject*>(grown)[i] = dravik_array_data<DravikObject*>(array)[i];
        // The caller's reference moves to the new array; the old one is left as it was.
        array = grown;
    }
    dravik_array_data<DravikObject*>(array)[index] = sub;
}
} // namespace Scrivo
