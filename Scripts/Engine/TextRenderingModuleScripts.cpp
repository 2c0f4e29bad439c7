/*
 * Implements the script classes for fonts, text generation and UI vertices, and registers them as
 * one script image. Font methods mostly forward to native internal calls, while a static event and
 * a per-font callback report atlas rebuilds. A text generator remembers its last text, settings
 * and error bits, so that a repeated request returns the stored result instead of laying out
 * again. A new layout marks the vertex, character and line lists stale, and their getters refill
 * them from native code when next asked. The tables in the second half bind script names to these
 * functions and to struct offsets. Registration must run before code here looks its classes up.
 */
#include "Scripts/Engine/TextRenderingModuleScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/Engine/StaticEventScripts.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VorlaEngineScripts
{
namespace
{
constexpr const char* kTextRenderingModule = "VorlaEngine.TextRenderingModule.dll";
constexpr const char* kHandlerType = "System.Action`1<VorlaEngine.Font>";

// Takes a void pointer, so the compiler checks nothing: the argument must be null or point at the
// start of a script object.
DravikObject* Object(void* self)
{
    return static_cast<DravikObject*>(self);
}

// The class is looked up once and kept for the life of the process, so the first call must come
// after registration. The block returned has the size and field offsets that the Font tables below
// take from FontStatics.
FontStatics& Statics()
{
    static DravikClass* const klass =
        dravik_class_from_name(dravik_image_loaded(kTextRenderingModule), "VorlaEngine", "Font");
    return *static_cast<FontStatics*>(dravik_class_get_static_data(klass));
}

// Layout of UIVertex's static storage. The field table takes its offsets from this struct and the
// class table its size, so a new static field belongs both here and in the field table.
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

// Runs as the script type's static constructor. The two defaults are set first because simpleVert
// copies them. The result is a white vertex with normal (0, 0, -1) and tangent (1, 0, 0, -1);
// position and the uv sets stay zero from the empty initializer.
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

// Resolves the closed generic type Action<Font> once. ChangeStaticEvent compares against this
// class, so a delegate of another type is refused before it reaches the event field.
DravikClass* TextureRebuiltHandlerClass()
{
    static DravikClass* const klass = dravik_class_from_type(dravik_type_from_name(kHandlerType, nullptr));
    return klass;
}

// Script side of "textureRebuilt +=". The storage is passed by reference because ChangeStaticEvent
// has to swap the field itself, not a copy of it.
void AddTextureRebuilt(DravikObject* handler)
{
    ChangeStaticEvent(Statics().textureRebuilt, handler, true, TextureRebuiltHandlerClass());
}

void RemoveTextureRebuilt(DravikObject* handler)
{
    ChangeStaticEvent(Statics().textureRebuilt, handler, false, TextureRebuiltHandlerClass());
}

// Native code's call when a font's atlas was rebuilt: every handler hears the font.
void InvokeTextureRebuilt(FontScript* font)
{
    // The static event goes first and the font's own callback second. The handlers are read once
    // into a local, so a removal on another thread between the test and the call cannot turn the
    // pointer null.
    if (DravikObject* handlers = Statics().textureRebuilt)
    {
        // Script delegates take their arguments as an array of pointers; for a reference type such
        // as Font the entry is the object pointer itself.
        void* params[] = {font};
        dravik_delegate_invoke(handlers, params, nullptr);
    }
    // The check stands after the static event because only the callback below reads a field of the
    // font. With a null font the event handlers are therefore still called, with null, before the
    // exception is raised.
    if (font == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
    // This delegate is invoked without arguments, hence the null parameter array: its subscriber
    // already belongs to one font.
    if (font->m_FontTextureRebuildCallback != nullptr)
        dravik_delegate_invoke(font->m_FontTextureRebuildCallback, nullptr, nullptr);
}

// Like the other Font getters, this asks native code on each call and keeps nothing on the script
// side. The string names the internal call by its full script signature, so it must change
// together with that signature.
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

DravikObject* FontMaterial(FontScript* self)
{
    return VORLA_INTERNAL_CALL(DravikObject*, "VorlaEngine.Font::get_material()", Object(self));
}

bool FontHasCharacter(FontScript* self, uint16_t character)
{
    return VORLA_INTERNAL_CALL(bool, "VorlaEngine.Font::HasCharacter(System.Char)", Object(self), character);
}

// The style travels as a plain 32-bit integer, which matches FontStyle's underlying type in the
// class table below. Both shorter overloads end up here.
void FontRequestCharacters(FontScript* self, DravikString* characters, int32_t size, int32_t style)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Font::RequestCharactersInTexture(System.String,System.Int32,VorlaEngine.FontStyle)",
                        Object(self), characters, size, style);
}

// Style 0 is FontStyle.Normal.
void FontRequestCharactersAtSize(FontScript* self, DravikString* characters, int32_t size)
{
    FontRequestCharacters(self, characters, size, 0);
}

// Passes 0 for the size as well as for the style, leaving the choice of size to the native call.
void FontRequestCharactersAtFontSize(FontScript* self, DravikString* characters)
{
    FontRequestCharacters(self, characters, 0, 0);
}


// ---- TextGenerator ----

constexpr int32_t kLogError = 0;
constexpr int32_t kLogWarning = 2;
// Error bits of a layout, combined in one word: 3 means that both size and style were refused.
// They are tested with a mask, so each new bit must be a separate power of two.
constexpr uint32_t kErrorFontSize = 1;
constexpr uint32_t kErrorFontStyle = 2;
constexpr uint32_t kErrorNoFont = 4;

// Compares channel by channel with the engine's float tolerance, so that rounding noise in a color
// does not force a new layout.
bool ColorsApproximately(const ColorScript& a, const ColorScript& b)
{
    return Mathf::Approximately(a.r, b.r) && Mathf::Approximately(a.g, b.g) && Mathf::Approximately(a.b, b.b) && Mathf::Approximately(a.a, b.a);
}
bool VectorsApproximately(const Vector2Script& a, const Vector2Script& b)
{
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
}
// The C++ structs are not related by inheritance here, so a reinterpret cast is used. It relies on
// FontScript starting with the fields of ObjectScript, as the script class Font derives from
// VorlaEngine.Object.
ObjectScript* AsObject(FontScript* font)
{
    return reinterpret_cast<ObjectScript*>(font);
}

// The header's address stands for the generator when it is passed to an internal call.
DravikObject* Generator(TextGeneratorScript* self)
{
    return &self->header;
}

// A capacity of 50 characters gives 204 vertices, 51 characters and 20 lines in
// TextGeneratorConstruct.
void TextGeneratorConstructDefault(TextGeneratorScript* self)
{
    TextGeneratorConstruct(self, 50);
}

// Scripts and the layout cache share SettingsEqual, so both have the same idea of equal settings.
bool TextGenerationSettingsEquals(TextGenerationSettingsScript* self, TextGenerationSettingsScript other)
{
    return SettingsEqual(*self, other);
}

// Fonts that cannot change size or style lay out at their own; best fit needs
// a dynamic font too.
TextGenerationSettingsScript ValidatedSettings(TextGenerationSettingsScript settings)
{
    // A dynamic font can honour the overrides, so its settings pass unchanged. A null font falls
    // through to the clearing below and is reported later by PopulateInternal.
    if (settings.font != nullptr && FontDynamic(settings.font))
        return settings;
    // Without a font there is no name to report and no object to attach the message to, so the
    // overrides are then cleared silently.
    auto warn = [&](const char* format) {
        if (settings.font == nullptr)
            return;
        DravikString* name = GetName(AsObject(settings.font));
        char text[512];
        // The temporary UTF-8 string lives until the end of this statement, long enough for the
        // copy. Longer messages are cut to 511 characters and a terminator.
        std::snprintf(text, sizeof(text), format, name != nullptr ? dravik_string_to_utf8(name).c_str() : "");
        DebugLogText(kLogWarning, text, AsObject(settings.font));
    };
    // Size 0 and style 0 mean that no override was asked for. With a font that is not dynamic,
    // size 24 and style 1 give one warning and both become 0; size 0 and style 0 give none.
    if (settings.fontSize != 0 || settings.fontStyle != 0)
    {
        warn("Font size and style overrides are only supported for dynamic fonts. Font '%s' is not dynamic.");
        settings.fontSize = 0;
        settings.fontStyle = 0;
    }
    if (settings.resizeTextForBestFit)
    {
        warn("BestFit is only supported for dynamic fonts. Font '%s' is not dynamic.");
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

// Hands the validated settings to native layout and returns its error bits, 0 meaning success.
uint32_t PopulateInternal(TextGeneratorScript* self, DravikString* text, const TextGenerationSettingsScript& s)
{
    // Returns before the native call, so a layout is not attempted without a font. The test goes
    // through the engine's object comparison instead of comparing raw pointers.
    if (CompareBaseObjects(AsObject(s.font), nullptr))
        return kErrorNoFont;
    // Must start at zero, as success is read from this word; the call's own bool result is
    // dropped.
    uint32_t error = 0;
    // The native call takes the color by reference, and the settings are const here, so it gets a
    // local copy.
    ColorScript color = s.color;
    // Arguments are matched by position. Vertical overflow comes before horizontal, and extents
    // and pivot are passed as four separate floats; swapping two of the same type would still
    // compile.
    VORLA_INTERNAL_CALL(
        bool,
        "VorlaEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(VorlaEngine.TextGenerator,System.String,"
        "VorlaEngine.Font,VorlaEngine.Color&,System.Int32,System.Single,System.Single,VorlaEngine.FontStyle,"
        "System.Boolean,System.Boolean,System.Int32,System.Int32,System.Int32,System.Int32,System.Boolean,"
        "VorlaEngine.TextAnchor,System.Single,System.Single,System.Single,System.Single,System.Boolean,"
        "System.Boolean,System.UInt32&)",
        Generator(self), text, Object(s.font), &color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle,
        s.richText, s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize, s.verticalOverflow,
        s.horizontalOverflow, s.updateBounds, s.anchor, s.extents.x, s.extents.y, s.pivot.x, s.pivot.y,
        s.generateOutOfBounds, s.alignByGeometry, &error);
    return error;
}

// Lays out without looking at the cache. TextGeneratorPopulateWithError is its caller and stores
// the returned bits in m_LastValid.
uint32_t PopulateAlways(TextGeneratorScript* self, DravikString* text, const TextGenerationSettingsScript& settings)
{
    self->m_LastString = text;
    self->m_HasGenerated = true;
    // The lists still hold the previous layout. Clearing the flags makes each getter refill its
    // list on the next read, so lists that nobody reads cost nothing.
    self->m_CachedVerts = self->m_CachedCharacters = self->m_CachedLines = false;
    // The settings are kept as they were asked for, before validation. With a static font and size
    // 24, the next identical request then matches the stored 24 and neither lays out nor warns
    // again; storing the validated 0 would miss each time.
    self->m_LastSettings = settings;
    return PopulateInternal(self, text, ValidatedSettings(settings));
}

// Adds log messages to the cached populate. A request answered from the cache returns its stored
// error bits, so the messages are logged again on each failing call, unlike the warnings from
// ValidatedSettings.
bool TextGeneratorPopulateWithErrors(TextGeneratorScript* self, DravikString* text, TextGenerationSettingsScript settings,
                                     ObjectScript* context)
{
    const uint32_t error = TextGeneratorPopulateWithError(self, text, settings);
    if (error == 0)
        return true;
    // The font may be null here, since a missing font is itself one of the errors; the name is
    // then empty.
    DravikString* name = settings.font != nullptr ? GetName(AsObject(settings.font)) : nullptr;
    const std::string fontName = name != nullptr ? dravik_string_to_utf8(name) : std::string();
    char message[512];
    // The bits are tested independently: an error value of 3 logs both messages.
    if (error & kErrorFontSize)
    {
        std::snprintf(message, sizeof(message), "Font '%s' cannot change its size: the size asked of it was ignored.",
                      fontName.c_str());
        DebugLogText(kLogError, message, context);
    }
    if (error & kErrorFontStyle)
    {
        std::snprintf(message, sizeof(message), "Font '%s' cannot change its style: the style asked of it was ignored.",
                      fontName.c_str());
        DebugLogText(kLogError, message, context);
    }
    // Reached for any nonzero error. The missing-font bit alone also returns false, without a
    // message from this method.
    return false;
}

// Native code fills the rectangle through the reference. It describes the latest layout, so a
// caller that wants fresh bounds must populate first with updateBounds set.
RectScript TextGeneratorRectExtents(TextGeneratorScript* self)
{
    RectScript r{};
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TextGenerator::INTERNAL_get_rectExtents(VorlaEngine.Rect&)", Generator(self), &r);
    return r;
}

float TextGeneratorPreferredWidth(TextGeneratorScript* self, DravikString* text, TextGenerationSettingsScript settings)
{
    // 1 is Overflow in both wrap enums, so the text is measured without being wrapped or truncated
    // to the extents. The settings came by value, so the caller's copy is untouched.
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    // This is a real populate and replaces the generator's remembered text and settings. If the
    // caller's settings wrap (0), a later Populate with them no longer matches and lays out again.
    TextGeneratorPopulateWithError(self, text, settings);
    return TextGeneratorRectExtents(self).m_Width;
}

float TextGeneratorPreferredHeight(TextGeneratorScript* self, DravikString* text, TextGenerationSettingsScript settings)
{
    // Horizontal overflow is left as asked, unlike in the width query: with wrapping on, the width
    // of the extents decides how many lines there are and so the height.
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    TextGeneratorPopulateWithError(self, text, settings);
    return TextGeneratorRectExtents(self).m_Height;
}

// Fills whichever list it is given. The cached getter passes the generator's own list, while the
// script method GetVertices is bound straight to this function with the caller's list and leaves
// the cache flags alone.
void GetVerticesInternal(TextGeneratorScript* self, DravikObject* list)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TextGenerator::GetVerticesInternal(System.Object)", Generator(self), list);
}
void GetCharactersInternal(TextGeneratorScript* self, DravikObject* list)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TextGenerator::GetCharactersInternal(System.Object)", Generator(self), list);
}
void GetLinesInternal(TextGeneratorScript* self, DravikObject* list)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TextGenerator::GetLinesInternal(System.Object)", Generator(self), list);
}

// Fills the list on the first read after a layout and then returns the same list object. A script
// that holds on to it will see its contents change once a later layout has been read.
DravikObject* TextGeneratorCharacters(TextGeneratorScript* self)
{
    if (!self->m_CachedCharacters)
    {
        GetCharactersInternal(self, self->m_Characters);
        // Set after the fill, so a fill that raises an exception is tried again on the next read.
        self->m_CachedCharacters = true;
    }
    return self->m_Characters;
}

DravikObject* TextGeneratorLines(TextGeneratorScript* self)
{
    if (!self->m_CachedLines)
    {
        // Same scheme as the characters, with a flag of its own: reading the lines does not fill
        // the other two lists.
        GetLinesInternal(self, self->m_Lines);
        self->m_CachedLines = true;
    }
    return self->m_Lines;
}

// One less than the native count: 12 gives 11.
int32_t TextGeneratorCharacterCountVisible(TextGeneratorScript* self)
{
    return TextGeneratorCharacterCount(self) - 1;
}

// Disposal errors must not stop the base finalizer.
void TextGeneratorFinalize(TextGeneratorScript* self)
{
    // Receives an exception thrown by Dispose, so that control comes back here instead of leaving
    // the finalizer at once.
    DravikObject* failure = nullptr;
    // Dispose is called through the runtime because that is what catches its exception. The method
    // lookups are done once and kept in statics.
    static DravikMethod* const dispose = dravik_class_get_method_from_name(ScriptClassOf<TextGeneratorScript>(), "Dispose", 0);
    dravik_runtime_invoke(dispose, self, nullptr, &failure);
    static DravikMethod* const baseFinalize =
        dravik_class_get_method_from_name(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), "Finalize", 0);
    // The base finalizer is skipped when the core library has none or it has no body to call.
    if (baseFinalize != nullptr && dravik_method_get_thunk(baseFinalize) != nullptr)
        dravik_runtime_invoke(baseFinalize, self, nullptr, nullptr);
    // Raised last, once the base finalizer has had its turn, so the disposal error still surfaces.
    if (failure != nullptr)
        dravik_raise_exception(failure);
}

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kGetter = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kEventAccessor = kPublicStatic | kDravikMethodSpecialName;

const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

// The two offsets count from different places: the callback's from the start of a Font object, the
// event's from the start of the class's static block.
const DravikFieldDefinition kFontFields[] = {
    {"m_FontTextureRebuildCallback", "VorlaEngine.Font/FontTextureRebuildCallback",
     offsetof(FontScript, m_FontTextureRebuildCallback), kDravikFieldPrivate},
    {"textureRebuilt", kHandlerType, offsetof(FontStatics, textureRebuilt), kDravikFieldPrivate | kDravikFieldStatic},
};
// The three RequestCharactersInTexture rows differ in their parameter lists, and each is bound to
// a C++ function with exactly those parameters. A changed signature has to be changed in both
// places.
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
    {"get_material", "VorlaEngine.Material", "", kGetter, DravikInstanceThunkFor<&FontMaterial>},
    {"HasCharacter", "System.Boolean", "System.Char", kPublic, DravikInstanceThunkFor<&FontHasCharacter>},
    {"RequestCharactersInTexture", "System.Void", "System.String,System.Int32,VorlaEngine.FontStyle", kPublic,
     DravikInstanceThunkFor<&FontRequestCharacters>},
    {"RequestCharactersInTexture", "System.Void", "System.String,System.Int32", kPublic,
     DravikInstanceThunkFor<&FontRequestCharactersAtSize>},
    {"RequestCharactersInTexture", "System.Void", "System.String", kPublic,
     DravikInstanceThunkFor<&FontRequestCharactersAtFontSize>},
};

constexpr uint32_t kPrivateStatic = kDravikFieldPrivate | kDravikFieldStatic;
// Sequential layout keeps the fields in declared order, matching the C++ structs. With the
// before-field-init flag, the runtime may run a static constructor at any moment before the first
// access to a static field.
constexpr uint32_t kStruct = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout |
                             kDravikClassSerializable | kDravikClassBeforeFieldInit;

// Offsets of the first eight rows are taken within a vertex, those of the last three within
// UIVertexStatics.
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


// Joins string literals at compile time: with "VorlaEngine.UIVertex" it yields
// "System.Collections.Generic.List`1<VorlaEngine.UIVertex>". It therefore works with literals, not
// with variables.
#define VORLA_LIST(T) "System.Collections.Generic.List`1<" T ">"
constexpr const char* kSettings = "VorlaEngine.TextGenerationSettings";
constexpr const char* kTextAndSettings = "System.String,VorlaEngine.TextGenerationSettings";
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;
constexpr uint32_t kFieldPrivate = kDravikFieldPrivate;

// Uses one token for the script name and the C++ member, so the two cannot drift apart; a renamed
// member renames the script field too.
#define SETTINGS_FIELD(name, type) {#name, type, offsetof(TextGenerationSettingsScript, name), kDravikFieldPublic}
const DravikFieldDefinition kSettingsFields[] = {
    SETTINGS_FIELD(font, "VorlaEngine.Font"),
    SETTINGS_FIELD(color, "VorlaEngine.Color"),
    SETTINGS_FIELD(fontSize, "System.Int32"),
    SETTINGS_FIELD(lineSpacing, "System.Single"),
    SETTINGS_FIELD(richText, "System.Boolean"),
    SETTINGS_FIELD(scaleFactor, "System.Single"),
    SETTINGS_FIELD(fontStyle, "VorlaEngine.FontStyle"),
    SETTINGS_FIELD(anchor, "VorlaEngine.TextAnchor"),
    SETTINGS_FIELD(alignByGeometry, "System.Boolean"),
    SETTINGS_FIELD(resizeTextForBestFit, "System.Boolean"),
    SETTINGS_FIELD(resizeTextMinSize, "System.Int32"),
    SETTINGS_FIELD(resizeTextMaxSize, "System.Int32"),
    SETTINGS_FIELD(updateBounds, "System.Boolean"),
    SETTINGS_FIELD(verticalOverflow, "VorlaEngine.VerticalWrapMode"),
    SETTINGS_FIELD(horizontalOverflow, "VorlaEngine.HorizontalWrapMode"),
    SETTINGS_FIELD(extents, "VorlaEngine.Vector2"),
    SETTINGS_FIELD(pivot, "VorlaEngine.Vector2"),
    SETTINGS_FIELD(generateOutOfBounds, "System.Boolean"),
};
#undef SETTINGS_FIELD
const DravikMethodDefinition kSettingsMethods[] = {
    {"Equals", "System.Boolean", kSettings, kPublic, DravikInstanceThunkFor<&TextGenerationSettingsEquals>},
};

const DravikFieldDefinition kCharInfoFields[] = {
    {"cursorPos", "VorlaEngine.Vector2", offsetof(UICharInfoScript, cursorPos), kDravikFieldPublic},
    {"charWidth", "System.Single", offsetof(UICharInfoScript, charWidth), kDravikFieldPublic},
};
const DravikFieldDefinition kLineInfoFields[] = {
    {"startCharIdx", "System.Int32", offsetof(UILineInfoScript, startCharIdx), kDravikFieldPublic},
    {"height", "System.Int32", offsetof(UILineInfoScript, height), kDravikFieldPublic},
    {"topY", "System.Single", offsetof(UILineInfoScript, topY), kDravikFieldPublic},
    {"leading", "System.Single", offsetof(UILineInfoScript, leading), kDravikFieldPublic},
};

// The three lists are init-only for scripts: they are created in the constructor and refilled
// afterwards, not replaced. The native pointer is kept out of serialization, since its value means
// nothing in another process.
const DravikFieldDefinition kGeneratorFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(TextGeneratorScript, m_Ptr), kDravikFieldPrivate | kDravikFieldNotSerialized},
    {"m_LastString", "System.String", offsetof(TextGeneratorScript, m_LastString), kFieldPrivate},
    {"m_LastSettings", kSettings, offsetof(TextGeneratorScript, m_LastSettings), kFieldPrivate},
    {"m_HasGenerated", "System.Boolean", offsetof(TextGeneratorScript, m_HasGenerated), kFieldPrivate},
    {"m_LastValid", "System.UInt32", offsetof(TextGeneratorScript, m_LastValid), kFieldPrivate},
    {"m_Verts", VORLA_LIST("VorlaEngine.UIVertex"), offsetof(TextGeneratorScript, m_Verts), kFieldPrivate | kDravikFieldInitOnly},
    {"m_Characters", VORLA_LIST("VorlaEngine.UICharInfo"), offsetof(TextGeneratorScript, m_Characters),
     kFieldPrivate | kDravikFieldInitOnly},
    {"m_Lines", VORLA_LIST("VorlaEngine.UILineInfo"), offsetof(TextGeneratorScript, m_Lines), kFieldPrivate | kDravikFieldInitOnly},
    {"m_CachedVerts", "System.Boolean", offsetof(TextGeneratorScript, m_CachedVerts), kFieldPrivate},
    {"m_CachedCharacters", "System.Boolean", offsetof(TextGeneratorScript, m_CachedCharacters), kFieldPrivate},
    {"m_CachedLines", "System.Boolean", offsetof(TextGeneratorScript, m_CachedLines), kFieldPrivate},
};
// GetVertices, GetCharacters and GetLines are bound to the internal fill functions directly.
// Dispose is virtual because it implements the interface listed below, and Finalize is protected
// and virtual like the one in System.Object that it overrides.
const DravikMethodDefinition kGeneratorMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&TextGeneratorConstructDefault>},
    {".ctor", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&TextGeneratorConstruct>},
    {"Dispose", "System.Void", "", kPublic | kDravikMethodVirtual, DravikInstanceThunkFor<&TextGeneratorDispose>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&TextGeneratorFinalize>},
    {"Invalidate", "System.Void", "", kPublic, DravikInstanceThunkFor<&TextGeneratorInvalidate>},
    {"Populate", "System.Boolean", kTextAndSettings, kPublic, DravikInstanceThunkFor<&TextGeneratorPopulate>},
    {"PopulateWithErrors", "System.Boolean", "System.String,VorlaEngine.TextGenerationSettings,VorlaEngine.GameObject",
     kPublic, DravikInstanceThunkFor<&TextGeneratorPopulateWithErrors>},
    {"PopulateWithError", "System.UInt32", kTextAndSettings, kDravikMethodPrivate,
     DravikInstanceThunkFor<&TextGeneratorPopulateWithError>},
    {"GetPreferredWidth", "System.Single", kTextAndSettings, kPublic, DravikInstanceThunkFor<&TextGeneratorPreferredWidth>},
    {"GetPreferredHeight", "System.Single", kTextAndSettings, kPublic, DravikInstanceThunkFor<&TextGeneratorPreferredHeight>},
    {"get_rectExtents", "VorlaEngine.Rect", "", kGetter, DravikInstanceThunkFor<&TextGeneratorRectExtents>},
    {"get_verts", VORLA_LIST("VorlaEngine.UIVertex"), "", kGetter, DravikInstanceThunkFor<&TextGeneratorVerts>},
    {"get_characters", VORLA_LIST("VorlaEngine.UICharInfo"), "", kGetter, DravikInstanceThunkFor<&TextGeneratorCharacters>},
    {"get_lines", VORLA_LIST("VorlaEngine.UILineInfo"), "", kGetter, DravikInstanceThunkFor<&TextGeneratorLines>},
    {"GetVertices", "System.Void", VORLA_LIST("VorlaEngine.UIVertex"), kPublic, DravikInstanceThunkFor<&GetVerticesInternal>},
    {"GetCharacters", "System.Void", VORLA_LIST("VorlaEngine.UICharInfo"), kPublic,
     DravikInstanceThunkFor<&GetCharactersInternal>},
    {"GetLines", "System.Void", VORLA_LIST("VorlaEngine.UILineInfo"), kPublic, DravikInstanceThunkFor<&GetLinesInternal>},
    {"get_characterCount", "System.Int32", "", kGetter, DravikInstanceThunkFor<&TextGeneratorCharacterCount>},
    {"get_characterCountVisible", "System.Int32", "", kGetter,
     DravikInstanceThunkFor<&TextGeneratorCharacterCountVisible>},
    {"get_lineCount", "System.Int32", "", kGetter, DravikInstanceThunkFor<&TextGeneratorLineCount>},
};
constexpr const char* kGeneratorInterfaces[] = {"System.IDisposable"};
#undef VORLA_LIST

#define ENUM_MEMBER(name, value) VORLA_ENUM_MEMBER("VorlaEngine.FontStyle", name, value)
// Bold and Italic are separate bits, so BoldAndItalic is 1 | 2 = 3.
const DravikFieldDefinition kFontStyleFields[] = {
    ENUM_MEMBER("Normal", 0), ENUM_MEMBER("Bold", 1), ENUM_MEMBER("Italic", 2), ENUM_MEMBER("BoldAndItalic", 3),
};
#undef ENUM_MEMBER
#define ENUM_MEMBER(name, value) VORLA_ENUM_MEMBER("VorlaEngine.TextAnchor", name, value)
// The value is row times three plus column, counted from the upper left: MiddleRight is 1 * 3 + 2
// = 5.
const DravikFieldDefinition kTextAnchorFields[] = {
    ENUM_MEMBER("UpperLeft", 0),  ENUM_MEMBER("UpperCenter", 1), ENUM_MEMBER("UpperRight", 2),
    ENUM_MEMBER("MiddleLeft", 3), ENUM_MEMBER("MiddleCenter", 4), ENUM_MEMBER("MiddleRight", 5),
    ENUM_MEMBER("LowerLeft", 6),  ENUM_MEMBER("LowerCenter", 7), ENUM_MEMBER("LowerRight", 8),
};
#undef ENUM_MEMBER
#define ENUM_MEMBER(name, value) VORLA_ENUM_MEMBER("VorlaEngine.VerticalWrapMode", name, value)
// The preferred-size queries write the literal 1 for Overflow, so these values and those of
// HorizontalWrapMode are fixed.
const DravikFieldDefinition kVerticalWrapModeFields[] = {ENUM_MEMBER("Truncate", 0), ENUM_MEMBER("Overflow", 1)};
#undef ENUM_MEMBER
#define ENUM_MEMBER(name, value) VORLA_ENUM_MEMBER("VorlaEngine.HorizontalWrapMode", name, value)
const DravikFieldDefinition kHorizontalWrapModeFields[] = {ENUM_MEMBER("Wrap", 0), ENUM_MEMBER("Overflow", 1)};
#undef ENUM_MEMBER

// Ties the tables together. Enums carry no instance size and name their underlying type last; Font
// and UIVertex also give the size of their static block, which must cover the static offsets
// above. The rebuild callback is nested in Font, named as its declaring class.
const DravikClassDefinition kTextRenderingClasses[] = {
    {"VorlaEngine", "FontStyle", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kFontStyleFields, {}, {}, {},
     nullptr, 0, "System.Int32"},
    {"VorlaEngine", "TextAnchor", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kTextAnchorFields, {}, {}, {},
     nullptr, 0, "System.Int32"},
    {"VorlaEngine", "VerticalWrapMode", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kVerticalWrapModeFields,
     {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "HorizontalWrapMode", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0,
     kHorizontalWrapModeFields, {}, {}, {}, nullptr, 0, "System.Int32"},
    {"VorlaEngine", "Font", "VorlaEngine.Object", kDravikClassPublic | kDravikClassSealed, sizeof(FontScript), kFontFields,
     kFontMethods, {}, {}, nullptr, sizeof(FontStatics)},
    {"VorlaEngine", "FontTextureRebuildCallback", "System.MulticastDelegate", kDravikClassNestedPublic | kDravikClassSealed,
     sizeof(CorlibDelegate), {}, {}, {}, {}, "VorlaEngine.Font"},
    {"VorlaEngine", "UICharInfo", "System.ValueType", kStruct, sizeof(UICharInfoScript), kCharInfoFields},
    {"VorlaEngine", "UILineInfo", "System.ValueType", kStruct, sizeof(UILineInfoScript), kLineInfoFields},
    {"VorlaEngine", "TextGenerationSettings", "System.ValueType", kStruct, sizeof(TextGenerationSettingsScript),
     kSettingsFields, kSettingsMethods},
    {"VorlaEngine", "TextGenerator", nullptr, kDravikClassPublic | kDravikClassSealed, sizeof(TextGeneratorScript),
     kGeneratorFields, kGeneratorMethods, {}, kGeneratorInterfaces},
    {"VorlaEngine", "UIVertex", "System.ValueType", kStruct, sizeof(UIVertexScript), kUIVertexFields, kUIVertexMethods, {},
     {}, nullptr, sizeof(UIVertexStatics)},
};
} // namespace

// Decides whether a layout can be reused. Colors, scale, spacing, extents and pivot are compared
// with a float tolerance, whole numbers and flags exactly, and fonts through the engine's object
// comparison. The cheap value tests run before the font comparison.
bool SettingsEqual(const TextGenerationSettingsScript& a, const TextGenerationSettingsScript& b)
{
    return ColorsApproximately(a.color, b.color) && a.fontSize == b.fontSize &&
           Mathf::Approximately(a.scaleFactor, b.scaleFactor) && a.resizeTextMinSize == b.resizeTextMinSize &&
           a.resizeTextMaxSize == b.resizeTextMaxSize && Mathf::Approximately(a.lineSpacing, b.lineSpacing) &&
           a.fontStyle == b.fontStyle && a.richText == b.richText && a.anchor == b.anchor &&
           a.alignByGeometry == b.alignByGeometry && a.resizeTextForBestFit == b.resizeTextForBestFit &&
           a.updateBounds == b.updateBounds && a.horizontalOverflow == b.horizontalOverflow &&
           a.verticalOverflow == b.verticalOverflow && VectorsApproximately(a.extents, b.extents) &&
           VectorsApproximately(a.pivot, b.pivot) && CompareBaseObjects(AsObject(a.font), AsObject(b.font));
}

// Capacity counts characters: four vertices for each, with room for one extra character. A
// capacity of 10 gives 44 vertices and 11 characters. The line list starts at 20 whatever the
// capacity.
void TextGeneratorConstruct(TextGeneratorScript* self, int32_t capacity)
{
    self->m_Verts = dravik_list_new(ScriptClassOf<UIVertexScript>(), (capacity + 1) * 4);
    self->m_Characters = dravik_list_new(ScriptClassOf<UICharInfoScript>(), capacity + 1);
    self->m_Lines = dravik_list_new(ScriptClassOf<UILineInfoScript>(), 20);
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TextGenerator::Init()", Generator(self));
}

// Reached from a script's own call and from TextGeneratorFinalize, which finds it by the name
// "Dispose".
void TextGeneratorDispose(TextGeneratorScript* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.TextGenerator::Dispose_cpp()", Generator(self));
}

// Makes the next populate lay out even for the same text and settings. The lists and their flags
// stay as they are until then, so reads in between still give the old layout.
void TextGeneratorInvalidate(TextGeneratorScript* self)
{
    self->m_HasGenerated = false;
}

uint32_t TextGeneratorPopulateWithError(TextGeneratorScript* self, DravikString* text,
                                        TextGenerationSettingsScript settings)
{
    // The flag is tested first, because the remembered text and settings mean nothing before a
    // first layout. Text is compared by content, so an equal string in another object also
    // matches. A failed layout is remembered too: the same request returns the same error bits.
    if (self->m_HasGenerated && dravik_string_equal(text, self->m_LastString) &&
        SettingsEqual(settings, self->m_LastSettings))
        return self->m_LastValid;
    self->m_LastValid = PopulateAlways(self, text, settings);
    return self->m_LastValid;
}

// Reports success without logging the error bits; TextGeneratorPopulateWithErrors is the variant
// that does.
bool TextGeneratorPopulate(TextGeneratorScript* self, DravikString* text, TextGenerationSettingsScript settings)
{
    return TextGeneratorPopulateWithError(self, text, settings) == 0;
}

// Reading the vertices here also switches TextGeneratorVertexRecords from native storage to this
// list until the next layout.
DravikObject* TextGeneratorVerts(TextGeneratorScript* self)
{
    if (!self->m_CachedVerts)
    {
        GetVerticesInternal(self, self->m_Verts);
        self->m_CachedVerts = true;
    }
    return self->m_Verts;
}

const UIVertexScript* TextGeneratorVertexRecords(TextGeneratorScript* self, int32_t* count)
{
    // Once the list has been handed out, scripts may have edited it, so the records are read from
    // there. The pointer refers to the list's own storage and should not be kept across a change
    // to the list.
    if (self->m_CachedVerts)
    {
        *count = dravik_list_count(self->m_Verts);
        // An empty list has no element 0 to take the address of, so null goes with a count of 0.
        return *count > 0 ? static_cast<const UIVertexScript*>(dravik_list_element_addr(self->m_Verts, 0)) : nullptr;
    }
    // With no current list, the records come straight from native code, which also writes the
    // count. The list is not filled and its flag stays clear, which spares a copy.
    return static_cast<const UIVertexScript*>(VORLA_INTERNAL_CALL(
        const void*, "VorlaEngine.TextGenerator::GetVertexRecords(System.Int32&)", Generator(self), count));
}

// Asks native code directly, so the count does not depend on whether the character list has been
// filled.
int32_t TextGeneratorCharacterCount(TextGeneratorScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.TextGenerator::get_characterCount()", Generator(self));
}

int32_t TextGeneratorLineCount(TextGeneratorScript* self)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.TextGenerator::get_lineCount()", Generator(self));
}
} // namespace VorlaEngineScripts

void RegisterTextRenderingModuleScriptClasses()
{
    // The static initializer makes repeated calls register once, even from several threads. The
    // image has to be registered first, as the classes are added to it; the lookup in Statics uses
    // the same module name.
    static const bool registered = dravik_image_add_classes(
        dravik_image_register(VorlaEngineScripts::kTextRenderingModule), VorlaEngineScripts::kTextRenderingClasses);
    (void)registered;
}
