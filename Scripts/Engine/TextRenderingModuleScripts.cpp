#include "Scripts/Engine/TextRenderingModuleScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstddef>
#include <cstdint>

namespace VorlaEngineScripts
{
namespace
{
constexpr const char* kTextRenderingModule = "VorlaEngine.TextRenderingModule.dll";
constexpr const char* kHandlerType = "System.Action`1<VorlaEngine.Font>";

DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

FontStatics& Statics()
{
    static DravikClass* const klass =
        dravik_class_from_name(dravik_image_loaded(kTextRenderingModule), "VorlaEngine", "Font");
    return *static_cast<FontStatics*>(dravik_class_get_static_data(klass));
}

struct UIVertexStatics
{
    Color32Script s_DefaultColor;
    Vector4Script s_DefaultTangent;
    UIVertexScript simpleVert;
};

UIVertexStatics& VertexStatics()
{
    return *static_cast<UIVertexStatics*>(dravik_class_get_static_data(ScriptClassOf<UIVertexScript>()));
}

void UIVertexClassConstructor()
{
    UIVertexStatics& s = VertexStatics();
    s.s_DefaultColor = Color32Script{255, 255, 255, 255};
    s.s_DefaultTangent = Vector4Script{1.0f, 0.0f, 0.0f, -1.0f};
    UIVertexScript v{};
    v.normal = Vector3Script{0.0f, 0.0f, -1.0f};
    v.color = s.s_DefaultColor;
    v.tangent = s.s_DefaultTangent;
    s.simpleVert = v;
}

void FontConstruct(FontScript*) {}

void AddTextureRebuilt(DravikObject* handler)
{
    Statics().textureRebuilt = dravik_delegate_combine(Statics().textureRebuilt, handler);
}

void RemoveTextureRebuilt(DravikObject* handler)
{
    Statics().textureRebuilt = dravik_delegate_remove(Statics().textureRebuilt, handler);
}

// Native code's call when a font's atlas was rebuilt: every handler hears the font.
void InvokeTextureRebuilt(FontScript* font)
{
    if (DravikObject* handlers = Statics().textureRebuilt)
    {
        void* params[] = {font};
        dravik_delegate_invoke(handlers, params, nullptr);
    }
}

int32_t FontSize(FontScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Font::get_fontSize()", Object(self));
}

bool FontDynamic(FontScript* self)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Font::get_dynamic()", Object(self));
}

int32_t FontAscent(FontScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Font::get_ascent()", Object(self));
}

int32_t FontLineHeight(FontScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.Font::get_lineHeight()", Object(self));
}

bool FontHasCharacter(FontScript* self, uint16_t character)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Font::HasCharacter(System.Char)", Object(self), character);
}

void FontRequestCharacters(FontScript* self, DravikString* characters, int32_t size, int32_t style)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Font::RequestCharactersInTexture(System.String,System.Int32,VorlaEngine.FontStyle)",
                        Object(self), characters, size, style);
}

void FontRequestCharactersAtSize(FontScript* self, DravikString* characters, int32_t size)
{
    FontRequestCharacters(self, characters, size, 0);
}

void FontRequestCharactersAtFontSize(FontScript* self, DravikString* characters)
{
    FontRequestCharacters(self, characters, 0, 0);
}

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kEventAccessor = kPublicStatic | kDravikMethodSpecialName;

const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

const DravikFieldDefinition kFontFields[] = {
    {"textureRebuilt", kHandlerType, offsetof(FontStatics, textureRebuilt), kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kFontMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&FontConstruct>},
    {"add_textureRebuilt", "System.Void", kHandlerType, kEventAccessor, DravikThunkFor<&AddTextureRebuilt>},
    {"remove_textureRebuilt", "System.Void", kHandlerType, kEventAccessor, DravikThunkFor<&RemoveTextureRebuilt>},
    {"InvokeTextureRebuilt_Internal", "System.Void", "VorlaEngine.Font", kDravikMethodPrivate | kDravikMethodStatic,
     DravikThunkFor<&InvokeTextureRebuilt>, kRequiredByNativeCode},
    {"get_fontSize", "System.Int32", "", kGetter, DravikInstanceThunkFor<&FontSize>},
    {"get_dynamic", "System.Boolean", "", kGetter, DravikInstanceThunkFor<&FontDynamic>},
    {"get_ascent", "System.Int32", "", kGetter, DravikInstanceThunkFor<&FontAscent>},
    {"get_lineHeight", "System.Int32", "", kGetter, DravikInstanceThunkFor<&FontLineHeight>},
    {"HasCharacter", "System.Boolean", "System.Char", kPublic, DravikInstanceThunkFor<&FontHasCharacter>},
    {"RequestCharactersInTexture", "System.Void", "System.String,System.Int32,VorlaEngine.FontStyle", kPublic,
     DravikInstanceThunkFor<&FontRequestCharacters>},
    {"RequestCharactersInTexture", "System.Void", "System.String,System.Int32", kPublic,
     DravikInstanceThunkFor<&FontRequestCharactersAtSize>},
    {"RequestCharactersInTexture", "System.Void", "System.String", kPublic,
     DravikInstanceThunkFor<&FontRequestCharactersAtFontSize>},
};

constexpr uint32_t kPrivateStatic = kDravikFieldPrivate | kDravikFieldStatic;
constexpr uint32_t kStruct = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout |
                             kDravikClassSerializable | kDravikClassBeforeFieldInit;

const DravikFieldDefinition kUIVertexFields[] = {
    {"position", "VorlaEngine.Vector3", offsetof(UIVertexScript, position), kDravikFieldPublic},
    {"normal", "VorlaEngine.Vector3", offsetof(UIVertexScript, normal), kDravikFieldPublic},
    {"color", "VorlaEngine.Color32", offsetof(UIVertexScript, color), kDravikFieldPublic},
    {"uv0", "VorlaEngine.Vector2", offsetof(UIVertexScript, uv0), kDravikFieldPublic},
    {"uv1", "VorlaEngine.Vector2", offsetof(UIVertexScript, uv1), kDravikFieldPublic},
    {"uv2", "VorlaEngine.Vector2", offsetof(UIVertexScript, uv2), kDravikFieldPublic},
    {"uv3", "VorlaEngine.Vector2", offsetof(UIVertexScript, uv3), kDravikFieldPublic},
    {"tangent", "VorlaEngine.Vector4", offsetof(UIVertexScript, tangent), kDravikFieldPublic},
    {"s_DefaultColor", "VorlaEngine.Color32", offsetof(UIVertexStatics, s_DefaultColor), kPrivateStatic},
    {"s_DefaultTangent", "VorlaEngine.Vector4", offsetof(UIVertexStatics, s_DefaultTangent), kPrivateStatic},
    {"simpleVert", "VorlaEngine.UIVertex", offsetof(UIVertexStatics, simpleVert), kDravikFieldPublic | kDravikFieldStatic},
};
const DravikMethodDefinition kUIVertexMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&UIVertexClassConstructor>},
};

#define ENUM_MEMBER(name, value) VORLA_ENUM_MEMBER("VorlaEngine.FontStyle", name, value)
const DravikFieldDefinition kFontStyleFields[] = {
    ENUM_MEMBER("Normal", 0), ENUM_MEMBER("Bold", 1), ENUM_MEMBER("Italic", 2), ENUM_MEMBER("BoldAndItalic", 3),
};
#undef ENUM_MEMBER

const DravikClassDefinition kTextRenderingClasses[] = {
    {"VorlaEngine", "FontStyle", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kFontStyleFields, {}, {}, {},
     nullptr, 0, "System.Int32"},
    {"VorlaEngine", "Font", "VorlaEngine.Object", kDravikClassPublic | kDravikClassSealed, sizeof(FontScript), kFontFields,
     kFontMethods, {}, {}, nullptr, sizeof(FontStatics)},
    {"VorlaEngine", "UIVertex", "System.ValueType", kStruct, sizeof(UIVertexScript), kUIVertexFields, kUIVertexMethods, {},
     {}, nullptr, sizeof(UIVertexStatics)},
};
} // namespace
} // namespace VorlaEngineScripts

void RegisterTextRenderingModuleScriptClasses()
{
    static const bool registered = dravik_image_add_classes(
        dravik_image_register(VorlaEngineScripts::kTextRenderingModule), VorlaEngineScripts::kTextRenderingClasses);
    (void)registered;
}
