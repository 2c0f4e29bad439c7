#include "Scripts/Engine/TextureScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cstddef>

namespace VorlaEngineScripts
{
namespace
{
// TextureFormat 4 (32-bit RGBA) and SpriteMeshType 1 (tight).
constexpr int32_t kDefaultTextureFormat = 4;
constexpr int32_t kSpriteMeshTypeTight = 1;
constexpr float kSpritePixelsPerUnit = 100.0f;

DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

DravikClass* CoreClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), nameSpace, name);
}

DravikObject* DelegateInvoke(const DravikMethod*, void* target, void** arguments)
{
    return dravik_delegate_invoke(static_cast<DravikObject*>(target), arguments, nullptr);
}

// ---- Texture ----

void TextureConstruct(TextureScript*) {}

int32_t TextureWrapMode(TextureScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Texture::get_wrapMode()", Object(self));
}

Vector2Script TextureTexelSize(TextureScript* self)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Texture::INTERNAL_get_texelSize(VorlaEngine.Vector2&)", Object(self), &value);
    return value;
}

// ---- Texture2D ----

void CreateTexture2D(Texture2DScript* self, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear)
{
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Texture2D::Internal_Create(VorlaEngine.Texture2D,System.Int32,System.Int32,VorlaEngine.TextureFormat,"
                        "System.Boolean,System.Boolean,System.IntPtr)",
                        Object(self), width, height, format, mipmap, linear, intptr_t(0));
}

void Texture2DConstructWithFormat(Texture2DScript* self, int32_t width, int32_t height, int32_t format, bool mipmap)
{
    CreateTexture2D(self, width, height, format, mipmap, false);
}

void Texture2DConstructLinear(Texture2DScript* self, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear)
{
    CreateTexture2D(self, width, height, format, mipmap, linear);
}

Texture2DScript* Texture2DWhiteTexture()
{
    return VORLA_INTERNAL_CALL(Texture2DScript*, "VorlaEngine.Texture2D::get_whiteTexture()");
}

ColorScript Texture2DGetPixelBilinear(Texture2DScript* self, float u, float v)
{
    ColorScript value{};
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(VorlaEngine.Texture2D,System.Single,System.Single,"
                        "VorlaEngine.Color&)",
                        Object(self), u, v, &value);
    return value;
}

void Texture2DLoadRawTextureDataArray(Texture2DScript* self, DravikArray* data)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Texture2D::LoadRawTextureData_ImplArray(System.Byte[])", Object(self), data);
}

void Texture2DLoadRawTextureDataPointer(Texture2DScript* self, intptr_t data, int32_t size)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Texture2D::LoadRawTextureData_ImplPointer(System.IntPtr,System.Int32)", Object(self), data, size);
}

void Texture2DApplyWith(Texture2DScript* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Texture2D::Apply(System.Boolean,System.Boolean)", Object(self), updateMipmaps,
                        makeNoLongerReadable);
}

void Texture2DReadPixels(Texture2DScript* self, RectScript source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.Texture2D::INTERNAL_CALL_ReadPixels(VorlaEngine.Texture2D,VorlaEngine.Rect&,System.Int32,"
                        "System.Int32,System.Boolean)",
                        Object(self), &source, destX, destY, recalculateMipMaps);
}

// ---- RenderTexture ----

void RenderTextureConstruct(RenderTextureScript*) {}

int32_t RenderTextureWidth(RenderTextureScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RenderTexture::Internal_GetWidth(VorlaEngine.RenderTexture)", Object(self));
}

int32_t RenderTextureHeight(RenderTextureScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.RenderTexture::Internal_GetHeight(VorlaEngine.RenderTexture)", Object(self));
}

// ---- Sprite ----

void SpriteConstruct(SpriteScript*) {}

RectScript SpriteRect(SpriteScript* self)
{
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprite::INTERNAL_get_rect(VorlaEngine.Rect&)", Object(self), &value);
    return value;
}

RectScript SpriteTextureRect(SpriteScript* self)
{
    RectScript value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprite::INTERNAL_get_textureRect(VorlaEngine.Rect&)", Object(self), &value);
    return value;
}

Vector4Script SpriteBorder(SpriteScript* self)
{
    Vector4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprite::INTERNAL_get_border(VorlaEngine.Vector4&)", Object(self), &value);
    return value;
}

Texture2DScript* SpriteTexture(SpriteScript* self)
{
    return VORLA_INTERNAL_CALL(Texture2DScript*, "VorlaEngine.Sprite::get_texture()", Object(self));
}

Texture2DScript* SpriteAssociatedAlphaSplitTexture(SpriteScript* self)
{
    return VORLA_INTERNAL_CALL(Texture2DScript*, "VorlaEngine.Sprite::get_associatedAlphaSplitTexture()", Object(self));
}

bool SpritePacked(SpriteScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Sprite::get_packed()", Object(self));
}

float SpritePixelsPerUnit(SpriteScript* self)
{
    return VORLA_INTERNAL_CALL(float, "VorlaEngine.Sprite::get_pixelsPerUnit()", Object(self));
}

// ---- DataUtility ----

Vector4Script DataUtilityGetInnerUV(SpriteScript* sprite)
{
    Vector4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(VorlaEngine.Sprite,VorlaEngine.Vector4&)",
                        Object(sprite), &value);
    return value;
}

Vector4Script DataUtilityGetOuterUV(SpriteScript* sprite)
{
    Vector4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(VorlaEngine.Sprite,VorlaEngine.Vector4&)",
                        Object(sprite), &value);
    return value;
}

Vector4Script DataUtilityGetPadding(SpriteScript* sprite)
{
    Vector4Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(VorlaEngine.Sprite,VorlaEngine.Vector4&)",
                        Object(sprite), &value);
    return value;
}

Vector2Script DataUtilityGetMinSize(SpriteScript* sprite)
{
    Vector2Script value{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Sprites.DataUtility::Internal_GetMinSize(VorlaEngine.Sprite,VorlaEngine.Vector2&)",
                        Object(sprite), &value);
    return value;
}

// ---- SpriteAtlasManager ----

DravikClass* SpriteAtlasManagerClass()
{
    static DravikClass* const klass = CoreClass("VorlaEngine.U2D", "SpriteAtlasManager");
    return klass;
}

void SpriteAtlasManagerRegister(DravikObject* atlas)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.U2D.SpriteAtlasManager::Register(VorlaEngine.U2D.SpriteAtlas)", atlas);
}

void AddAtlasRequested(DravikObject* handler)
{
    SpriteAtlasManagerStatics& s = SpriteAtlasRequests();
    s.atlasRequested = dravik_delegate_combine(s.atlasRequested, handler);
}

void RemoveAtlasRequested(DravikObject* handler)
{
    SpriteAtlasManagerStatics& s = SpriteAtlasRequests();
    s.atlasRequested = dravik_delegate_remove(s.atlasRequested, handler);
}

void SpriteAtlasManagerClassConstructor()
{
    SpriteAtlasRequests().atlasRequested = nullptr;
}

// ---- Tables ----

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
constexpr uint32_t kStaticGetter = kPublicStatic | kDravikMethodSpecialName;
constexpr uint32_t kCctor = kPrivateStatic | kDravikMethodSpecialName;
constexpr uint32_t kInvoke = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot;
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

const DravikMethodDefinition kTextureMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&TextureConstruct>},
    {"get_width", "System.Int32", "", kGetter | kDravikMethodVirtual, DravikInstanceThunkFor<&TextureWidth>},
    {"get_height", "System.Int32", "", kGetter | kDravikMethodVirtual, DravikInstanceThunkFor<&TextureHeight>},
    {"get_wrapMode", "VorlaEngine.TextureWrapMode", "", kGetter, DravikInstanceThunkFor<&TextureWrapMode>},
    {"get_texelSize", "VorlaEngine.Vector2", "", kGetter, DravikInstanceThunkFor<&TextureTexelSize>},
};
const DravikMethodDefinition kTexture2DMethods[] = {
    {".ctor", "System.Void", "System.Int32,System.Int32", kCtor, DravikInstanceThunkFor<&Texture2DConstruct>},
    {".ctor", "System.Void", "System.Int32,System.Int32,VorlaEngine.TextureFormat,System.Boolean", kCtor,
     DravikInstanceThunkFor<&Texture2DConstructWithFormat>},
    {".ctor", "System.Void", "System.Int32,System.Int32,VorlaEngine.TextureFormat,System.Boolean,System.Boolean", kCtor,
     DravikInstanceThunkFor<&Texture2DConstructLinear>},
    {"get_whiteTexture", "VorlaEngine.Texture2D", "", kStaticGetter, DravikThunkFor<&Texture2DWhiteTexture>},
    {"GetPixelBilinear", "VorlaEngine.Color", "System.Single,System.Single", kPublic, DravikInstanceThunkFor<&Texture2DGetPixelBilinear>},
    {"LoadRawTextureData", "System.Void", "System.Byte[]", kPublic, DravikInstanceThunkFor<&Texture2DLoadRawTextureDataArray>},
    {"LoadRawTextureData", "System.Void", "System.IntPtr,System.Int32", kPublic, DravikInstanceThunkFor<&Texture2DLoadRawTextureDataPointer>},
    {"Apply", "System.Void", "System.Boolean,System.Boolean", kPublic, DravikInstanceThunkFor<&Texture2DApplyWith>},
    {"Apply", "System.Void", "", kPublic, DravikInstanceThunkFor<&Texture2DApply>},
    {"ReadPixels", "System.Void", "VorlaEngine.Rect,System.Int32,System.Int32,System.Boolean", kPublic,
     DravikInstanceThunkFor<&Texture2DReadPixels>},
};
const DravikMethodDefinition kRenderTextureMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&RenderTextureConstruct>},
    {"get_width", "System.Int32", "", kGetter | kDravikMethodVirtual, DravikInstanceThunkFor<&RenderTextureWidth>},
    {"get_height", "System.Int32", "", kGetter | kDravikMethodVirtual, DravikInstanceThunkFor<&RenderTextureHeight>},
};

#define ENUM_MEMBER(type, name, value) VORLA_ENUM_MEMBER(type, name, value)
const DravikFieldDefinition kTextureFormatFields[] = {
    ENUM_MEMBER("VorlaEngine.TextureFormat", "Alpha8", 1),  ENUM_MEMBER("VorlaEngine.TextureFormat", "RGB24", 3),
    ENUM_MEMBER("VorlaEngine.TextureFormat", "RGBA32", 4),  ENUM_MEMBER("VorlaEngine.TextureFormat", "ARGB32", 5),
};
const DravikFieldDefinition kTextureWrapModeFields[] = {
    ENUM_MEMBER("VorlaEngine.TextureWrapMode", "Repeat", 0),
    ENUM_MEMBER("VorlaEngine.TextureWrapMode", "Clamp", 1),
};
const DravikFieldDefinition kSpriteMeshTypeFields[] = {
    ENUM_MEMBER("VorlaEngine.SpriteMeshType", "FullRect", 0),
    ENUM_MEMBER("VorlaEngine.SpriteMeshType", "Tight", 1),
};
#undef ENUM_MEMBER

const DravikMethodDefinition kSpriteMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&SpriteConstruct>},
    {"Create", "VorlaEngine.Sprite", "VorlaEngine.Texture2D,VorlaEngine.Rect,VorlaEngine.Vector2", kPublicStatic, DravikThunkFor<&SpriteCreate>},
    {"get_rect", "VorlaEngine.Rect", "", kGetter, DravikInstanceThunkFor<&SpriteRect>},
    {"get_textureRect", "VorlaEngine.Rect", "", kGetter, DravikInstanceThunkFor<&SpriteTextureRect>},
    {"get_border", "VorlaEngine.Vector4", "", kGetter, DravikInstanceThunkFor<&SpriteBorder>},
    {"get_texture", "VorlaEngine.Texture2D", "", kGetter, DravikInstanceThunkFor<&SpriteTexture>},
    {"get_associatedAlphaSplitTexture", "VorlaEngine.Texture2D", "", kGetter, DravikInstanceThunkFor<&SpriteAssociatedAlphaSplitTexture>},
    {"get_packed", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&SpritePacked>},
    {"get_pixelsPerUnit", "System.Single", "", kGetter, DravikInstanceThunkFor<&SpritePixelsPerUnit>},
};
const DravikMethodDefinition kDataUtilityMethods[] = {
    {"GetInnerUV", "VorlaEngine.Vector4", "VorlaEngine.Sprite", kPublicStatic, DravikThunkFor<&DataUtilityGetInnerUV>},
    {"GetOuterUV", "VorlaEngine.Vector4", "VorlaEngine.Sprite", kPublicStatic, DravikThunkFor<&DataUtilityGetOuterUV>},
    {"GetPadding", "VorlaEngine.Vector4", "VorlaEngine.Sprite", kPublicStatic, DravikThunkFor<&DataUtilityGetPadding>},
    {"GetMinSize", "VorlaEngine.Vector2", "VorlaEngine.Sprite", kPublicStatic, DravikThunkFor<&DataUtilityGetMinSize>},
};

const DravikFieldDefinition kSpriteAtlasManagerFields[] = {
    {"atlasRequested", "VorlaEngine.U2D.SpriteAtlasManager/RequestAtlasCallback", offsetof(SpriteAtlasManagerStatics, atlasRequested),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"s_RegisterDelegate", "System.Action`1<VorlaEngine.U2D.SpriteAtlas>", offsetof(SpriteAtlasManagerStatics, s_RegisterDelegate),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kSpriteAtlasManagerMethods[] = {
    {".cctor", "System.Void", "", kCctor, DravikThunkFor<&SpriteAtlasManagerClassConstructor>},
    {"add_atlasRequested", "System.Void", "VorlaEngine.U2D.SpriteAtlasManager/RequestAtlasCallback", kStaticGetter,
     DravikThunkFor<&AddAtlasRequested>},
    {"remove_atlasRequested", "System.Void", "VorlaEngine.U2D.SpriteAtlasManager/RequestAtlasCallback", kStaticGetter,
     DravikThunkFor<&RemoveAtlasRequested>},
    {"RequestAtlas", "System.Boolean", "System.String", kPrivateStatic, DravikThunkFor<&SpriteAtlasManagerRequestAtlas>,
     kRequiredByNativeCode},
    {"Register", "System.Void", "VorlaEngine.U2D.SpriteAtlas", kPublicStatic, DravikThunkFor<&SpriteAtlasManagerRegister>},
};
const DravikMethodDefinition kRequestAtlasCallbackMethods[] = {
    {"Invoke", "System.Void", "System.String,System.Action`1<VorlaEngine.U2D.SpriteAtlas>", kInvoke, &DelegateInvoke},
    {"BeginInvoke", "System.IAsyncResult", "System.String,System.Action`1<VorlaEngine.U2D.SpriteAtlas>,System.AsyncCallback,System.Object",
     kInvoke, &dravik_delegate_begin_invoke},
    {"EndInvoke", "System.Void", "System.IAsyncResult", kInvoke, &dravik_delegate_end_invoke},
};

constexpr uint32_t kSealedClass = kDravikClassPublic | kDravikClassSealed;
constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;
const DravikClassDefinition kTextureClasses[] = {
    {"VorlaEngine", "TextureFormat", "System.Enum", kSealedClass, 0, kTextureFormatFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "TextureWrapMode", "System.Enum", kSealedClass, 0, kTextureWrapModeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "SpriteMeshType", "System.Enum", kSealedClass, 0, kSpriteMeshTypeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "Texture", "VorlaEngine.Object", kDravikClassPublic, sizeof(TextureScript), {}, kTextureMethods},
    {"VorlaEngine", "Texture2D", "VorlaEngine.Texture", kSealedClass, sizeof(Texture2DScript), {}, kTexture2DMethods},
    {"VorlaEngine", "RenderTexture", "VorlaEngine.Texture", kDravikClassPublic, sizeof(RenderTextureScript), {}, kRenderTextureMethods},
    {"VorlaEngine", "Sprite", "VorlaEngine.Object", kSealedClass, sizeof(SpriteScript), {}, kSpriteMethods},
    {"VorlaEngine.Sprites", "DataUtility", nullptr, kSealedClass, sizeof(DravikObject), {}, kDataUtilityMethods},
    {"VorlaEngine.U2D", "SpriteAtlas", "VorlaEngine.Object", kSealedClass, sizeof(ObjectScript)},
    {"VorlaEngine.U2D", "SpriteAtlasManager", nullptr, kStaticClass, sizeof(DravikObject), kSpriteAtlasManagerFields,
     kSpriteAtlasManagerMethods, {}, {}, nullptr, sizeof(SpriteAtlasManagerStatics)},
    {"VorlaEngine.U2D", "RequestAtlasCallback", "System.MulticastDelegate", kDravikClassNestedPublic | kDravikClassSealed,
     sizeof(CorlibDelegate), {}, kRequestAtlasCallbackMethods, {}, {}, "VorlaEngine.U2D.SpriteAtlasManager"},
};
} // namespace

SpriteAtlasManagerStatics& SpriteAtlasRequests()
{
    return *static_cast<SpriteAtlasManagerStatics*>(dravik_class_get_static_data(SpriteAtlasManagerClass()));
}

int32_t TextureWidth(TextureScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Texture::Internal_GetWidth(VorlaEngine.Texture)", Object(self));
}

int32_t TextureHeight(TextureScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Texture::Internal_GetHeight(VorlaEngine.Texture)", Object(self));
}

void Texture2DConstruct(Texture2DScript* self, int32_t width, int32_t height)
{
    CreateTexture2D(self, width, height, kDefaultTextureFormat, true, false);
}

void Texture2DApply(Texture2DScript* self)
{
    Texture2DApplyWith(self, true, false);
}

SpriteScript* SpriteCreate(Texture2DScript* texture, RectScript rect, Vector2Script pivot)
{
    Vector4Script border{};
    return VORLA_INTERNAL_CALL(SpriteScript*,
                               "VorlaEngine.Sprite::INTERNAL_CALL_Create(VorlaEngine.Texture2D,VorlaEngine.Rect&,VorlaEngine.Vector2&,"
                               "System.Single,System.UInt32,VorlaEngine.SpriteMeshType,VorlaEngine.Vector4&,System.Boolean)",
                               Object(texture), &rect, &pivot, kSpritePixelsPerUnit, uint32_t(0), kSpriteMeshTypeTight, &border, false);
}

bool SpriteAtlasManagerRequestAtlas(DravikString* tag)
{
    SpriteAtlasManagerStatics& s = SpriteAtlasRequests();
    if (s.atlasRequested == nullptr)
        return false;
    if (s.s_RegisterDelegate == nullptr)
    {
        DravikClass* action = dravik_class_from_type(dravik_type_from_name("System.Action`1<VorlaEngine.U2D.SpriteAtlas>", nullptr));
        s.s_RegisterDelegate =
            dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(SpriteAtlasManagerClass(), "Register", 1));
    }
    void* params[] = {tag, s.s_RegisterDelegate};
    dravik_delegate_invoke(s.atlasRequested, params, nullptr);
    return true;
}

std::span<const DravikClassDefinition> GetTextureScriptClasses()
{
    return kTextureClasses;
}
} // namespace VorlaEngineScripts
