/*
 * Draws one texture as a single quad and registers that component with the managed runtime. The
 * setters drop values equal to the current ones, store the rest and mark the graphic dirty. Sizing
 * and mesh building then ask for the texture through the managed get_mainTexture member, which
 * prefers the stored texture and falls back to the one of the material. Without any texture the
 * size stays as it is and the mesh ends up empty.
 */
#include "Scripts/UI/RawImage.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/UIScriptClasses.h"

namespace UIScripts
{
namespace
{
using namespace VorlaEngineScripts;

// The class is looked up on the first call and kept in a static for later ones.
DravikClass* RawImageClass()
{
    static DravikClass* const klass = UIClass("RawImage");
    return klass;
}

GraphicScript* AsGraphic(RawImageScript* self)
{
    return reinterpret_cast<GraphicScript*>(self);
}

Vector2Script TexelSize(ObjectScript* texture)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Texture::INTERNAL_get_texelSize(VorlaEngine.Vector2&)", texture, &value);
    return value;
}

void Construct(RawImageScript* self)
{
    // The UV rectangle starts as the whole texture: origin 0,0 and size 1,1. The mesh generation
    // flag is written after the base constructor has run, so nothing that constructor stores can
    // override it.
    self->m_UVRect = {0.0f, 0.0f, 1.0f, 1.0f};
    CallBase(RawImageClass(), ".ctor", self);
    AsGraphic(self)->useLegacyMeshGeneration = false;
}

ObjectScript* GetTexture(RawImageScript* self) { return self->m_Texture; }
RectScript GetUVRect(RawImageScript* self) { return self->m_UVRect; }

constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kOverrideAccessor = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig | kDravikMethodSpecialName;
constexpr uint32_t kProtectedOverride = kDravikMethodFamily | kDravikMethodVirtual | kDravikMethodHideBySig;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodHideBySig;

// Earlier serialized name of m_Texture, attached to that field below so that data stored under it
// still finds its way into the field.
constexpr char kFormerTex[] = "m_Tex";
const DravikAttributeDefinition kStoredTexture[] = {{"VorlaEngine.Serialization.FormerlySerializedAsAttribute", &InitFormerName<kFormerTex>},
                                                    {"VorlaEngine.SerializeField"}};
const DravikAttributeDefinition kStored[] = {{"VorlaEngine.SerializeField"}};
const DravikFieldDefinition kFields[] = {
    {"m_Texture", "VorlaEngine.Texture", offsetof(RawImageScript, m_Texture), kDravikFieldPrivate, kStoredTexture},
    {"m_UVRect", "VorlaEngine.Rect", offsetof(RawImageScript, m_UVRect), kDravikFieldPrivate, kStored},
};
const DravikMethodDefinition kMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&Construct>},
    {"get_texture", "VorlaEngine.Texture", "", kAccessor, DravikInstanceThunkFor<&GetTexture>},
    {"set_texture", "System.Void", "VorlaEngine.Texture", kAccessor, DravikInstanceThunkFor<&RawImageSetTexture>},
    {"get_uvRect", "VorlaEngine.Rect", "", kAccessor, DravikInstanceThunkFor<&GetUVRect>},
    {"set_uvRect", "System.Void", "VorlaEngine.Rect", kAccessor, DravikInstanceThunkFor<&RawImageSetUVRect>},
    {"get_mainTexture", "VorlaEngine.Texture", "", kOverrideAccessor, DravikInstanceThunkFor<&RawImageMainTexture>},
    {"SetNativeSize", "System.Void", "", kOverride, DravikInstanceThunkFor<&RawImageSetNativeSize>},
    {"OnPopulateMesh", "System.Void", "VorlaEngine.UI.VertexHelper", kProtectedOverride, DravikInstanceThunkFor<&RawImagePopulateMesh>},
};
constexpr char kMenu[] = "UI/Raw Image";
const DravikAttributeDefinition kClassAttributes[] = {{"VorlaEngine.AddComponentMenu", &InitAddComponentMenu<kMenu, 12>}};
const DravikClassDefinition kClasses[] = {
    {kUINamespace, "RawImage", kImageBaseClassName, kDravikClassPublic, sizeof(RawImageScript), kFields, kMethods, kClassAttributes},
};
} // namespace

void RawImageSetTexture(RawImageScript* image, ObjectScript* texture)
{
    // A new texture dirties both parts: the material because the main texture changes, the
    // vertices because the UV scale in RawImagePopulateMesh is computed from the texture.
    if (CompareBaseObjects(image->m_Texture, texture))
        return;
    image->m_Texture = texture;
    GraphicSetVerticesDirty(AsGraphic(image));
    GraphicSetMaterialDirty(AsGraphic(image));
}

void RawImageSetUVRect(RawImageScript* image, RectScript rect)
{
    // r refers to the stored rectangle, so the comparison has to finish before the assignment.
    // Only the vertices depend on the UV rectangle, and the material is left alone.
    const RectScript& r = image->m_UVRect;
    if (r.m_XMin == rect.m_XMin && r.m_YMin == rect.m_YMin && r.m_Width == rect.m_Width && r.m_Height == rect.m_Height)
        return;
    image->m_UVRect = rect;
    GraphicSetVerticesDirty(AsGraphic(image));
}

ObjectScript* RawImageMainTexture(RawImageScript* image)
{
    if (!IsNullObject(image->m_Texture))
        return image->m_Texture;
    return GraphicMainTextureOfMaterial(AsGraphic(image), reinterpret_cast<ObjectScript*>(CallNamed(image, "get_material")));
}

void RawImageSetNativeSize(RawImageScript* image)
{
    // Asks the managed member and not m_Texture, so the fallback texture of the material can give
    // the size too.
    ObjectScript* texture = reinterpret_cast<ObjectScript*>(CallNamed(image, "get_mainTexture"));
    if (IsNullObject(texture))
        return;
    auto* t = reinterpret_cast<TextureScript*>(texture);
    // The size is that of the visible part in texels, rounded to whole units: a texture 256 wide
    // with a UV width of 0.5 gives 128.
    const float w = float(RoundToInt(float(TextureWidth(t)) * image->m_UVRect.m_Width));
    const float h = float(RoundToInt(float(TextureHeight(t)) * image->m_UVRect.m_Height));
    RectTransformScript* transform = GraphicRectTransform(AsGraphic(image));
    // The anchors are brought together first, because a size delta is the full size only when the
    // anchors do not span a distance.
    RectTransformSetAnchorMaxToMin(transform);
    RectTransformSetSizeDeltaTo(transform, {w, h});
}

void RawImagePopulateMesh(RawImageScript* image, VertexHelperScript* vh)
{
    auto* texture = reinterpret_cast<ObjectScript*>(CallNamed(image, "get_mainTexture"));
    // Cleared before the texture test, so losing the texture leaves an empty mesh and not the
    // previous quad.
    VertexHelperClear(vh);
    if (IsNullObject(texture))
        return;
    const RectScript r = GraphicGetPixelAdjustedRect(AsGraphic(image));
    const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
    auto* t = reinterpret_cast<TextureScript*>(texture);
    const Vector2Script texel = TexelSize(texture);
    // Normally width times texel size is 1 and the UVs pass unchanged. When the two do not cancel,
    // the UVs scale with them: a width of 100 and a texel size of 1/128 give 0.78125, so a UV of 1
    // becomes 0.78125.
    const float scaleX = float(TextureWidth(t)) * texel.x;
    const float scaleY = float(TextureHeight(t)) * texel.y;
    const RectScript& uv = image->m_UVRect;
    const float uMin = uv.m_XMin * scaleX, uMax = (uv.m_XMin + uv.m_Width) * scaleX;
    const float vMin = uv.m_YMin * scaleY, vMax = (uv.m_YMin + uv.m_Height) * scaleY;
    const Color32Script color = ColorToColor32(AsGraphic(image)->m_Color);
    // Corners go bottom left, top left, top right, bottom right. The triangles below index them in
    // this order and share the diagonal from 0 to 2, so a changed order here needs changed indices
    // there.
    VertexHelperAddVert(vh, {x0, y0, 0.0f}, color, {uMin, vMin});
    VertexHelperAddVert(vh, {x0, y1, 0.0f}, color, {uMin, vMax});
    VertexHelperAddVert(vh, {x1, y1, 0.0f}, color, {uMax, vMax});
    VertexHelperAddVert(vh, {x1, y0, 0.0f}, color, {uMax, vMin});
    VertexHelperAddTriangle(vh, 0, 1, 2);
    VertexHelperAddTriangle(vh, 2, 3, 0);
}

std::span<const DravikClassDefinition> GetRawImageScriptClasses()
{
    return kClasses;
}
} // namespace UIScripts
