/*
 * Creates sprites from textures and answers script queries about their geometry, textures and
 * packing. Creation checks its arguments before it makes a native object, then initializes the
 * sprite and returns its wrapper. The queries resolve the sprite and read either its own fields or
 * its render data, and struct results are written through a pointer supplied by the caller. Sprite
 * atlases are registered with their manager by instance ID.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
// The render data's settings: packed, and packed by rectangle rather than tightly.
constexpr uint32_t kSpritePacked = 1u << 0;
// This bit only has meaning together with the packed bit: settings of 3 mean packed by rectangle,
// and 1 means packed tightly.
constexpr uint32_t kSpritePackingRectangle = 1u << 1;
// The render data the packed flag is read from.
constexpr SpriteRenderDataMode kPackedQueryMode = SpriteRenderDataMode(1);

// Also serves the DataUtility calls, which receive the sprite as an ordinary argument.
Sprite& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<Sprite>(self).GetReference();
}

// A null texture returns null, while a rectangle outside the texture or a bad scale raises an
// argument exception. All these checks come before the sprite is produced, so a rejected call
// leaves no unfinished object behind.
ScriptingObjectPtr Sprite_CUSTOM_INTERNAL_CALL_Create(ScriptingObjectPtr textureObject, const Rectf* rect, const Vector2f* pivot,
                                                      float pixelsPerUnit, uint32_t extrude, int32_t meshType, const Vector4f* border,
                                                      bool generateFallbackPhysicsShape)
{
    Texture2D* texture = ScriptingObjectOfType<Texture2D>(textureObject).GetPtr();
    if (texture == nullptr)
        return nullptr;
    const int width = texture->GetDataWidth();
    const int height = texture->GetDataHeight();
    // The far edges may touch the texture's size but not pass it. On a texture 64 wide, x 32 with
    // width 32 gives 64 and is accepted, while width 33 gives 65 and raises.
    if (rect->x + rect->width > float(width) || rect->y + rect->height > float(height))
        Scripting::RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect->x, rect->y,
                                          rect->width, rect->height, width, height);
    // Zero is refused along with negative values, since the scale relates pixels to world units
    // and zero would give no usable size.
    if (pixelsPerUnit <= 0.0f)
        Scripting::RaiseArgumentException("PixelToUnits must be set to a positive non-zero value.");

    Sprite* sprite =
        static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
    // A produced object has to be reset before it is used, so that its fields hold defaults when
    // it first awakes.
    sprite->Reset();
    sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The mesh type is cast from the script's integer without a check, so it must be a valid
    // SpriteMeshType value.
    sprite->Initialize(texture, *rect, *pivot, pixelsPerUnit, extrude, SpriteMeshType(meshType), *border, -1.0f, false, nullptr,
                       nullptr, generateFallbackPhysicsShape);
    // The sprite is awakened again because the first time it held only default values; now the
    // texture, rectangle and border are in place.
    sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return Scripting::ScriptingWrapperFor(sprite);
}

void Sprite_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* value)
{
    *value = Self(self).GetRect();
}

void Sprite_CUSTOM_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* value)
{
    *value = Self(self).GetBorder();
}

float Sprite_Get_Custom_PropPixelsPerUnit(ScriptingObjectPtr self)
{
    return Self(self).GetPixelsToUnits();
}

ScriptingObjectPtr Sprite_Get_Custom_PropTexture(ScriptingObjectPtr self)
{
    // The texture comes from the default render data, not from an argument kept since creation.
    return Scripting::ScriptingWrapperFor(Self(self).GetRenderData(kSRDefault).texture);
}

ScriptingObjectPtr Sprite_Get_Custom_PropAssociatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(Self(self).GetRenderData(kSRDefault).alphaTexture);
}

void Sprite_CUSTOM_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* value)
{
    const SpriteRenderData& data = Self(self).GetRenderData(kSRDefault);
    // Raises only for a tightly packed sprite, whose area in the texture need not be a rectangle.
    // Settings of 1 raise, while 0 (not packed) and 3 (packed by rectangle) go on to return the
    // rectangle.
    if ((data.settingsRaw & kSpritePacked) != 0 && (data.settingsRaw & kSpritePackingRectangle) == 0)
        Scripting::RaiseMonoException("Sprite is not rectangle-packed. TextureRect is invalid.");
    *value = data.textureRect;
}

bool Sprite_Get_Custom_PropPacked(ScriptingObjectPtr self)
{
    // Tests the packed bit alone, so tight and rectangular packing both report true.
    return (Self(self).GetRenderData(kPackedQueryMode).settingsRaw & kSpritePacked) != 0;
}

// The UV and padding queries share one pattern: each reads the default render data and writes four
// floats to the caller's vector.
void DataUtility_CUSTOM_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* value)
{
    *value = Self(sprite).GetInnerUVs(kSRDefault);
}

void DataUtility_CUSTOM_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* value)
{
    *value = Self(sprite).GetOuterUVs(kSRDefault);
}

void DataUtility_CUSTOM_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, Vector4f* value)
{
    *value = Self(sprite).GetPadding(kSRDefault);
}

// The smallest size that still fits the borders: opposite sides are added, x with z and y with w.
// A border of (4, 5, 6, 7) gives (10, 12), and a sprite without borders gives (0, 0).
void DataUtility_CUSTOM_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* value)
{
    const Vector4f& border = Self(sprite).GetBorder();
    *value = Vector2f(border.x + border.z, border.y + border.w);
}

void SpriteAtlasManager_CUSTOM_Register(ScriptingObjectPtr atlas)
{
    SpriteAtlas* native = ScriptingObjectOfType<SpriteAtlas>(atlas).GetPtr();
    // The manager receives a reference by instance ID, and a null atlas is registered as ID 0.
    GetSpriteAtlasManager().Register(PPtr<SpriteAtlas>(native != nullptr ? native->GetInstanceID() : 0));
}

// Nested script namespaces are part of the name, as in Sprites.DataUtility and
// U2D.SpriteAtlasManager, and must be written out in full.
const InternalCallEntry kSpriteCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Sprite::INTERNAL_CALL_Create", Sprite_CUSTOM_INTERNAL_CALL_Create),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprite::INTERNAL_get_rect", Sprite_CUSTOM_INTERNAL_get_rect),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprite::INTERNAL_get_border", Sprite_CUSTOM_INTERNAL_get_border),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprite::get_pixelsPerUnit", Sprite_Get_Custom_PropPixelsPerUnit),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprite::get_texture", Sprite_Get_Custom_PropTexture),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprite::get_associatedAlphaSplitTexture", Sprite_Get_Custom_PropAssociatedAlphaSplitTexture),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprite::INTERNAL_get_textureRect", Sprite_CUSTOM_INTERNAL_get_textureRect),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprite::get_packed", Sprite_Get_Custom_PropPacked),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV", DataUtility_CUSTOM_INTERNAL_CALL_GetInnerUV),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV", DataUtility_CUSTOM_INTERNAL_CALL_GetOuterUV),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding", DataUtility_CUSTOM_INTERNAL_CALL_GetPadding),
    VORLA_ICALL_ENTRY("VorlaEngine.Sprites.DataUtility::Internal_GetMinSize", DataUtility_CUSTOM_Internal_GetMinSize),
    VORLA_ICALL_ENTRY("VorlaEngine.U2D.SpriteAtlasManager::Register", SpriteAtlasManager_CUSTOM_Register),
};
} // namespace

void RegisterSpriteBindings()
{
    RegisterInternalCallTable(kSpriteCalls);
}
