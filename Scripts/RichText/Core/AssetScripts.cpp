/*
 * Builds native records for fonts, sprites, style sheets and settings from their managed script
 * assets, and describes those assets' classes, fields and methods to the managed runtime. The
 * conversion functions such as FontAssetOf run on first use and keep the result in the script's
 * native field, so later calls return the same record without rereading the script.
 * SettingsInstance starts the chain: it loads the settings asset, converts it with the fonts,
 * sprites and style sheet it names, then installs the results. The OnDestroy functions detach a
 * record from its script and from shared state before freeing it. Managed calls arrive through the
 * thunks in the method tables.
 */
#include "Scripts/RichText/Core/AssetScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/UTF8.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/UI/UIShaderNames.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Scripts/Engine/RenderingScripts.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Core/TextUtilities.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/RichTextScriptClasses.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::ObjectScript;

// Flags for managed reference types that are serialized inside an asset. The asset classes
// themselves use kDravikClassPublic alone, as kClasses shows.
constexpr uint32_t kSerializableClass = kDravikClassPublic | kDravikClassSerializable;
// Value types are sealed and laid out in declaration order, to match C++ structs that sit by value
// inside others, as GlyphValueRecordScript does in KerningPairScript.
constexpr uint32_t kSerializableStruct =
    kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout | kDravikClassSerializable | kDravikClassBeforeFieldInit;
constexpr uint32_t kPrivate = kDravikFieldPrivate;
constexpr uint32_t kMethod = kDravikMethodPublic | kDravikMethodHideBySig;
constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic | kDravikMethodHideBySig;
// The special-name flag marks a method as a property accessor. The one setter in the tables,
// set_enableEmojiSupport, uses these flags as well as the getters.
constexpr uint32_t kStaticGetter = kStatic | kDravikMethodSpecialName;
// Marks a private field for serialization. Public fields in the tables below carry no attribute
// because they are serialized without one.
const DravikAttributeDefinition kSerializeField[] = {{"VorlaEngine.SerializeField"}};

// Joins string literals at compile time, so the argument must itself be a literal.
// VORLA_LIST_OF("System.Char") "&" becomes "System.Collections.Generic.List`1<System.Char>&", the
// by-reference form used by one HasCharacters overload.
#define VORLA_LIST_OF(type) "System.Collections.Generic.List`1<" type ">"

// The result can be null even for a non-null script, so callers test it or hand it to
// dynamic_pptr_cast.
Object* NativeOf(ObjectScript* script)
{
    return script != nullptr ? script->m_CachedPtr : nullptr;
}

// A null managed string becomes an empty native one, so native code can't tell the two apart. The
// text is allocated under kMemRichText like the records that hold it.
core::string Utf8(DravikString* text)
{
    return text != nullptr ? core::string(dravik_string_to_utf8(text).c_str(), kMemRichText) : core::string(kMemRichText);
}

// Copies by length in UTF-16 units and not up to a terminator, so a zero unit inside the text is
// kept. Null gives an empty string.
std::u16string Utf16(DravikString* text)
{
    return text != nullptr ? std::u16string(dravik_string_chars(text), static_cast<size_t>(dravik_string_length(text))) : std::u16string();
}

// Used for the text assets that SettingsOf reads, whose native text is UTF-8.
std::u16string Utf16(const core::string& text)
{
    // One unit per input byte is enough room: sequences of one, two or three bytes give one unit,
    // and four bytes give two. The two bytes of "é" reserve two units, the conversion reports a
    // count of 1, and the resize below drops the spare one.
    std::u16string out(text.size(), u'\0');
    int count = 0;
    // Text that fails to convert yields an empty string rather than the part converted so far.
    if (!ConvertUTF8toUTF16(text.c_str(), static_cast<int>(text.size()), reinterpret_cast<UTF16*>(out.data()), count))
        return {};
    out.resize(static_cast<size_t>(count));
    return out;
}

// The list's element slots (references or values), none for a null list.
template<class T>
std::span<T> ListElements(DravikObject* list)
{
    if (list == nullptr)
        return {};
    // A list with no elements returns early, so the address of slot 0 is asked for only when that
    // slot exists.
    const int32_t count = dravik_list_count(list);
    if (count <= 0)
        return {};
    // The span points into the list's own storage and isn't a copy, so the list must not grow or
    // shrink while it is in use. T has to match the slot: a pointer for lists of classes, the
    // value itself for lists of value types.
    return {static_cast<T*>(dravik_list_element_addr(list, 0)), static_cast<size_t>(count)};
}

// Counterpart of ListElements for managed arrays: null gives an empty span, so callers can loop
// without a check. The span views the array's data directly, and T must be the array's real
// element type.
template<class T>
std::span<T> ArrayElements(DravikArray* array)
{
    return array != nullptr ? std::span<T>(dravik_array_data<T>(array), dravik_array_length(array)) : std::span<T>();
}

// Copies the engine object's instance ID and name. The ID matters later: ScriptOfSpriteAsset uses
// it to get from a native sprite asset back to its script. When the script has no engine object
// behind it, both keep the values the record was constructed with.
void TakeIdentity(SCV_Asset& native, ObjectScript& self)
{
    if (Object* object = NativeOf(&self))
    {
        native.SetInstanceID(object->GetInstanceID());
        native.name = core::string(object->GetName(), kMemRichText);
    }
}

// The part shared by font and sprite assets, matching the fields in kAssetFields. The material
// comes out null when the script has none or its engine object is not a Material.
void TakeAssetFields(SCV_Asset& native, const AssetScript& asset)
{
    native.hashCode = asset.hashCode;
    native.material = dynamic_pptr_cast<Material>(NativeOf(asset.material));
    native.materialHashCode = asset.materialHashCode;
}

// Copies field by field, so a new face field has to be added here as well as to FaceInfoScript and
// kFaceInfoFields, or it will be visible to managed code but never reach the native record.
FaceInfo FaceOf(const FaceInfoScript& s)
{
    FaceInfo face;
    face.name = Utf8(s.name);
    face.pointSize = s.pointSize;
    face.scale = s.scale;
    face.characterCount = s.characterCount;
    face.lineHeight = s.lineHeight;
    face.baseline = s.baseline;
    face.ascender = s.ascender;
    face.capHeight = s.capHeight;
    face.descender = s.descender;
    face.centerLine = s.centerLine;
    face.firstScriptOffset = s.firstScriptOffset;
    face.secondScriptOffset = s.secondScriptOffset;
    face.subSize = s.subSize;
    face.underlineOffset = s.underlineOffset;
    face.underlineThickness = s.underlineThickness;
    face.strikethroughOffset = s.strikethroughOffset;
    face.strikethroughThickness = s.strikethroughThickness;
    face.tabWidth = s.tabWidth;
    face.padding = s.padding;
    face.atlasWidth = s.atlasWidth;
    face.atlasHeight = s.atlasHeight;
    return face;
}

// Fills the base part common to glyphs and sprites. A glyph needs nothing more, while
// SpriteAssetOf adds the name, hash, code and pivot afterwards.
void TakeElement(SCV_TextElement& native, const TextElementScript& s)
{
    native.id = s.id;
    native.x = s.x;
    native.y = s.y;
    native.width = s.width;
    native.height = s.height;
    native.xOffset = s.xOffset;
    native.yOffset = s.yOffset;
    native.xAdvance = s.xAdvance;
    native.scale = s.scale;
}

// The braces initialize by position, so the order here must stay the same as the member order of
// GlyphValueRecord.
GlyphValueRecord RecordOf(const GlyphValueRecordScript& s)
{
    return {s.xPlacement, s.yPlacement, s.xAdvance, s.yAdvance};
}

// Records of live assets, so a destroyed one leaves no pointer behind: its
// references in the others read null, as a destroyed engine object does.
dynamic_array<SCV_FontAsset*>& LiveFonts()
{
    // A function-local static is built on first use, so the list exists before the first
    // FontAssetOf call pushes to it. FontAssetOf adds entries and FontAssetOnDestroy removes them.
    static dynamic_array<SCV_FontAsset*> fonts(kMemRichText);
    return fonts;
}

// Sprite counterpart of LiveFonts, filled by SpriteAssetOf and emptied by SpriteAssetOnDestroy.
// The two lists are separate because fonts refer only to fonts as fallbacks, and sprite assets
// only to sprite assets.
dynamic_array<SCV_SpriteAsset*>& LiveSprites()
{
    static dynamic_array<SCV_SpriteAsset*> sprites(kMemRichText);
    return sprites;
}

// Removes the pointer and keeps the order of the rest; a pointer that isn't in the list changes
// nothing. It doesn't free the record, which stays the caller's task.
template<class T>
void Forget(dynamic_array<T*>& live, T* gone)
{
    live.erase(std::remove(live.begin(), live.end(), gone), live.end());
}

// Nulls a reference in place instead of removing its slot. Fallbacks [A, B, C] become [A, null, C]
// when B goes, so positions stay the same and code that walks a fallback list must accept null
// entries.
template<class T>
void Clear(T*& slot, const T* gone)
{
    if (slot == gone)
        slot = nullptr;
}

// Frees the native font after every reference to it in the other live fonts and in the installed
// settings has been nulled. A second call finds native null and returns, so it does no harm when
// both the managed OnDestroy and DestroyAssetRecord reach the same asset.
void FontAssetOnDestroy(FontAssetScript* self)
{
    SCV_FontAsset* gone = self->native;
    if (gone == nullptr)
        return;
    // Detached first, so the script no longer leads to the record while it is being taken apart. A
    // later FontAssetOf on the same script would build a new record.
    self->native = nullptr;
    // Removed before the loop, so the loop visits only fonts that will outlive this one.
    Forget(LiveFonts(), gone);
    for (SCV_FontAsset* font : LiveFonts())
    {
        for (SCV_FontAsset*& fallback : font->fallbackFontAssets)
            Clear(fallback, gone);
        for (SCV_FontWeights& weight : font->fontWeights)
        {
            Clear(weight.regularTypeface, gone);
            Clear(weight.italicTypeface, gone);
        }
    }
    // The settings record isn't in LiveFonts, so its default font and fallback list are cleared
    // separately. The fallback list is a pointer and stays null when the script had no list.
    if (SCV_Settings* settings = SCV_Settings::instance())
    {
        Clear(settings->defaultFontAsset, gone);
        if (settings->fallbackFontAssets != nullptr)
            for (SCV_FontAsset*& fallback : *settings->fallbackFontAssets)
                Clear(fallback, gone);
    }
    VORLA_DELETE(gone, kMemRichText);
}

// Same order as FontAssetOnDestroy: detach, forget, clear the references in other sprite assets
// and in the settings, then free. Sprite assets have no weight table, so fallbacks are the only
// links between them.
void SpriteAssetOnDestroy(SpriteAssetScript* self)
{
    SCV_SpriteAsset* gone = self->native;
    if (gone == nullptr)
        return;
    self->native = nullptr;
    Forget(LiveSprites(), gone);
    for (SCV_SpriteAsset* sprite : LiveSprites())
        for (SCV_SpriteAsset*& fallback : sprite->fallbackSpriteAssets)
            Clear(fallback, gone);
    if (SCV_Settings* settings = SCV_Settings::instance())
        Clear(settings->defaultSpriteAsset, gone);
    VORLA_DELETE(gone, kMemRichText);
}

// Frees the sheet and the styles it owns, which StyleSheetOf allocated one by one. The sheet is
// uninstalled first if it is the installed one, so a lookup through SCV_StyleSheet no longer
// reaches it; a different installed sheet is left in place.
void StyleSheetOnDestroy(StyleSheetScript* self)
{
    if (self->native == nullptr)
        return;
    SCV_StyleSheet* sheet = self->native;
    self->native = nullptr;
    if (SCV_StyleSheet::Installed() == sheet)
        SCV_StyleSheet::SetInstance(nullptr);
    for (SCV_Style*& style : sheet->m_StyleList)
        VORLA_DELETE(style, kMemRichText);
    VORLA_DELETE(sheet, kMemRichText);
}

// Handle to the settings asset that SettingsInstance loaded. Zero means none is held, and the next
// SettingsInstance call then loads the asset.
uint32_t s_SettingsHandle = 0;

// Releases the handle and the native record as two separate steps, because either can exist
// without the other: an asset converted by a direct SettingsOf call has a record but no handle.
void SettingsOnDestroy(SettingsScript* self)
{
    // Only the asset the handle refers to may free it; destroying some other settings object must
    // not drop the one in use. Zeroing it makes the next SettingsInstance call load again.
    if (s_SettingsHandle != 0 && dravik_gchandle_get_target(s_SettingsHandle) == &self->base.base.header)
    {
        dravik_gchandle_free(s_SettingsHandle);
        s_SettingsHandle = 0;
    }
    if (self->native == nullptr)
        return;
    SCV_Settings* settings = self->native;
    self->native = nullptr;
    if (SCV_Settings::instance() == settings)
        SCV_Settings::SetInstance(nullptr);
    // The settings own this array but not the fonts it points to. Those belong to their own script
    // assets and are freed by FontAssetOnDestroy.
    if (settings->fallbackFontAssets != nullptr)
        VORLA_DELETE(settings->fallbackFontAssets, kMemRichText);
    VORLA_DELETE(settings, kMemRichText);
}

// A null asset is ignored here, unlike the sprite methods below, which raise a null reference
// through RequiredSpriteAsset.
void FontAssetReadFontDefinition(FontAssetScript* self)
{
    if (SCV_FontAsset* native = FontAssetOf(self))
        native->ReadFontDefinition();
}

// Goes through FontAssetOf, so the first query on an asset also converts it. A null asset answers
// false.
bool FontAssetHasCharacter(FontAssetScript* self, int32_t code, bool searchFallbacks)
{
    SCV_FontAsset* native = FontAssetOf(self);
    return native != nullptr && native->HasCharacter(code, searchFallbacks);
}

// The presence queries never read the definition: false until it was read.
bool FontAssetHasCode(FontAssetScript* self, int32_t code)
{
    const SCV_FontAsset* native = FontAssetOf(self);
    return native != nullptr && native->HasCharacter(code);
}

// The character widens to an int code, so this overload and the int one share a single lookup.
bool FontAssetHasChar(FontAssetScript* self, char16_t c)
{
    return FontAssetHasCode(self, c);
}

// Null text answers false, while the overload that lists missing characters treats null text as
// empty.
bool FontAssetHasCharacters(FontAssetScript* self, DravikString* text)
{
    const SCV_FontAsset* native = FontAssetOf(self);
    return native != nullptr && text != nullptr && native->HasCharacters(dravik_string_chars(text), size_t(dravik_string_length(text)));
}

// The units the dictionary lacks, in text order with repeats; a null list
// while the definition was never read.
bool FontAssetHasCharactersListingMissing(FontAssetScript* self, DravikString* text, DravikObject** missing)
{
    const SCV_FontAsset* native = FontAssetOf(self);
    // The output slot is checked before anything is written, then set to null, so each early
    // return leaves a defined value behind.
    if (missing == nullptr)
        return false;
    *missing = nullptr;
    // Returns before the list is made, so the caller can tell "not read yet" (null list) from
    // "nothing missing" (empty list).
    if (native == nullptr || !native->HasCharacterDictionary())
        return false;
    *missing = dravik_list_new(dravik_class_from_name(dravik_get_corlib(), "System", "Char"), 0);
    // Null text counts as length 0: the list stays empty and the result is true.
    const int32_t length = text != nullptr ? dravik_string_length(text) : 0;
    for (int32_t i = 0; i < length; ++i)
    {
        // Tests one UTF-16 unit at a time, so a surrogate pair is looked up as two units. With a
        // font that has only b, the text "abca" lists a, c, a and returns false.
        char16_t unit = dravik_string_chars(text)[i];
        if (!native->HasCharacter(unit))
            dravik_list_add(*missing, &unit);
    }
    return dravik_list_count(*missing) == 0;
}

// Joins the glyph ids in the order of the glyph list, one UTF-16 unit per glyph. A null asset
// gives an empty string, not null.
DravikString* FontAssetGetCharacters(FontAssetScript* asset)
{
    std::u16string units;
    if (const SCV_FontAsset* native = FontAssetOf(asset))
        for (const SCV_Glyph* glyph : native->glyphInfoList())
            units.push_back(static_cast<char16_t>(glyph->id));
    return dravik_string_new_utf16(units.data(), units.size());
}

// Same order as FontAssetGetCharacters, but each id keeps its full 32 bits. A null asset gives an
// array of length 0, and the loop then never touches native.
DravikArray* FontAssetGetCharactersArray(FontAssetScript* asset)
{
    const SCV_FontAsset* native = FontAssetOf(asset);
    const size_t count = native != nullptr ? native->glyphInfoList().size() : 0;
    DravikArray* codes = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), uint32_t(count));
    for (size_t i = 0; i < count; ++i)
        dravik_array_data<int32_t>(codes)[i] = native->glyphInfoList()[i]->id;
    return codes;
}

// A named wrapper that backs both LoadDefaultSettings and GetSettings in the method table; it
// returns null when no settings asset can be loaded.
SettingsScript* LoadDefaultSettings()
{
    return SettingsInstance();
}

// The settings' properties read the instance's field; without a settings
// asset they fail as a null reference does. GetSettings and its companions
// are the null-safe forms.
SettingsScript* RequiredSettings()
{
    SettingsScript* settings = SettingsInstance();
    // Callers dereference the result at once, so they rely on the raise not returning here.
    if (settings == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
    return settings;
}

// The member pointer is a template argument, so each property gets its own plain function that a
// thunk can be made for. The field is returned by value.
template<auto Field>
auto SettingOf()
{
    return RequiredSettings()->*Field;
}

// For settings stored as a number in the script record: any non-zero value reads as true.
template<auto Field>
bool SettingFlag()
{
    return RequiredSettings()->*Field != 0;
}

// Writes both copies of the flag. SettingsOf copies the script fields only once, so a change to
// the script field alone would not be seen by code that reads the native record.
void SetEnableEmojiSupport(bool value)
{
    SettingsScript* settings = RequiredSettings();
    settings->m_enableEmojiSupport = value ? 1 : 0;
    if (settings->native != nullptr)
        settings->native->enableEmojiSupport = value;
}

// The null-safe form for reference fields: no settings asset gives null instead of an exception.
// Reading a member through an lvalue yields a reference type, so it is stripped to return the
// pointer by value. Fields that aren't pointers won't compile here, as nullptr must convert to the
// same type.
template<auto Field>
auto SettingOrNull() -> std::remove_reference_t<decltype(std::declval<SettingsScript&>().*Field)>
{
    SettingsScript* settings = SettingsInstance();
    return settings != nullptr ? settings->*Field : nullptr;
}

DravikString* SettingsVersion()
{
    return dravik_string_new(kVersion);
}

// Loaded once by a fixed resources path and kept (a failed load tries again next time).
template<class Script>
Script* LoadKept(uint32_t& handle, const char* className, const char* path)
{
    // A handle alone is not enough: its target is checked too, and a null target falls through to
    // a new load.
    if (handle != 0)
        if (DravikObject* held = dravik_gchandle_get_target(handle))
            return reinterpret_cast<Script*>(held);
    // Registration comes before the lookup, since RichTextClass finds the class by name and the
    // load needs its type object.
    RegisterRichTextScriptClasses();
    DravikObject* type = dravik_class_get_type_object(RichTextClass(className));
    auto* loaded = reinterpret_cast<Script*>(VorlaEngineScripts::ResourcesLoad(dravik_string_new(path), type));
    // A failed load leaves the handle as it was and returns null.
    if (loaded != nullptr)
        handle = dravik_gchandle_new(reinterpret_cast<DravikObject*>(loaded), false);
    return loaded;
}

// One handle for each default asset, 0 until it is first loaded. The style sheet handle may also
// hold the sheet named by the settings, which StyleSheetInstance stores directly.
uint32_t s_DefaultFontHandle = 0;
uint32_t s_DefaultSpriteHandle = 0;
uint32_t s_StyleSheetHandle = 0;

// Loads from the fixed resources path and doesn't consult the settings.
// SCV_FontAsset.defaultFontAsset can therefore differ from SCV_Settings.defaultFontAsset, which
// reads the settings field.
FontAssetScript* DefaultFontAsset()
{
    return LoadKept<FontAssetScript>(s_DefaultFontHandle, "SCV_FontAsset", kDefaultFontAssetResourcePath);
}

// Like DefaultFontAsset, this ignores the sprite asset chosen in the settings.
SpriteAssetScript* DefaultSpriteAsset()
{
    return LoadKept<SpriteAssetScript>(s_DefaultSpriteHandle, "SCV_SpriteAsset", kDefaultSpriteAssetResourcePath);
}

// SpriteAssetOf returns null only for a null script, so the exception stands for a call on a null
// asset. As in RequiredSettings, the raise must not return, since the pointer is dereferenced
// next.
SCV_SpriteAsset& RequiredSpriteAsset(SpriteAssetScript* self)
{
    SCV_SpriteAsset* native = SpriteAssetOf(self);
    if (native == nullptr)
        dravik_raise_exception(dravik_get_exception_null_reference(nullptr));
    return *native;
}

// Nothing to set up on enable: the native record is built by SpriteAssetOf when something first
// asks for it.
void SpriteAssetOnEnable(SpriteAssetScript*) {}
void SpriteAssetUpdateLookupTables(SpriteAssetScript* self) { RequiredSpriteAsset(self).UpdateLookupTables(); }
int32_t SpriteAssetIndexFromHashcode(SpriteAssetScript* self, int32_t hash) { return RequiredSpriteAsset(self).GetSpriteIndexFromHashcode(hash); }
int32_t SpriteAssetIndexFromUnicode(SpriteAssetScript* self, int32_t code) { return RequiredSpriteAsset(self).GetSpriteIndexFromUnicode(code); }
// Names are looked up by hash, so this gives the same index as hashing the name first and calling
// GetSpriteIndexFromHashcode.
int32_t SpriteAssetIndexFromName(SpriteAssetScript* self, DravikString* name)
{
    return RequiredSpriteAsset(self).GetSpriteIndexFromHashcode(GetSimpleHashCode(name));
}

// The script asset of a native one found by a search: the wrapper of the
// engine object it was made from.
SpriteAssetScript* ScriptOfSpriteAsset(SCV_SpriteAsset* native)
{
    if (native == nullptr)
        return nullptr;
    // Goes through the instance ID that TakeIdentity stored, because the native record has no
    // pointer to its script. If the engine object is gone by now, the ID resolves to null and so
    // does the result.
    Object* object = Object::IDToPointer(native->GetInstanceID());
    return object != nullptr ? reinterpret_cast<SpriteAssetScript*>(Scripting::GetCachedScriptingObject(*object)) : nullptr;
}

// The search function is a template argument, so the searches by code and by hash each become a
// separate function with the managed signature, as the thunks in kSpriteAssetMethods need.
template<SCV_SpriteAsset* (*Search)(SCV_SpriteAsset*, int32_t, bool, int32_t&)>
SpriteAssetScript* SpriteAssetSearch(SpriteAssetScript* asset, int32_t key, bool includeFallbacks, int32_t* index)
{
    // Starts at -1 so that the index out parameter holds -1 if the search finds nothing and leaves
    // it alone. The parameter itself may be null.
    int32_t found = -1;
    SCV_SpriteAsset* native = Search(SpriteAssetOf(asset), key, includeFallbacks, found);
    if (index != nullptr)
        *index = found;
    return ScriptOfSpriteAsset(native);
}

// A material over the text sprite shader showing this asset's sheet.
VorlaEngineScripts::ObjectScript* SpriteAssetGetDefaultSpriteMaterial(SpriteAssetScript* self)
{
    // Each call makes a new material and nothing here keeps a reference to it, so a caller that
    // wants to reuse one has to hold on to it.
    const ShaderUtilities::PropertyIDs& ids = ShaderUtilities::GetShaderPropertyIDs();
    VorlaEngineScripts::ShaderScript* shader = VorlaEngineScripts::ShaderFind(dravik_string_new(UI::kTextSpriteShader));
    // This only allocates the managed object. The internal call below gives it an engine material
    // made from the shader, which must happen before the texture and hide flags are set on it.
    auto* material = reinterpret_cast<VorlaEngineScripts::ObjectScript*>(dravik_object_new(VorlaEngineScripts::ScriptClassOf<VorlaEngineScripts::MaterialScript>()));
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::Internal_CreateWithShader(VorlaEngine.Material,VorlaEngine.Shader)",
                        reinterpret_cast<DravikObject*>(material), reinterpret_cast<DravikObject*>(shader));
    // A null asset passes a null texture, so the call still returns a material.
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Material::SetTextureImpl(System.Int32,VorlaEngine.Texture)", reinterpret_cast<DravikObject*>(material),
                        ids.mainTex.index, reinterpret_cast<DravikObject*>(self != nullptr ? self->spriteSheet : nullptr));
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Object::set_hideFlags(VorlaEngine.HideFlags)", reinterpret_cast<DravikObject*>(material), 1);
    return material;
}

// The settings' sheet, else the one at the fixed path; installed once found.
StyleSheetScript* StyleSheetInstance()
{
    // Once a sheet is held this returns at once, without asking the settings again or reinstalling
    // the sheet.
    if (s_StyleSheetHandle != 0)
        if (DravikObject* held = dravik_gchandle_get_target(s_StyleSheetHandle))
            return reinterpret_cast<StyleSheetScript*>(held);
    // SettingsInstance may install the settings' sheet itself on its first load; installing it
    // again below sets the same record, because StyleSheetOf returns the one already built.
    SettingsScript* settings = SettingsInstance();
    StyleSheetScript* sheet = settings != nullptr ? settings->m_defaultStyleSheet : nullptr;
    // LoadKept fills the handle by itself, while a sheet that comes from the settings needs one
    // made here. Either way the next call takes the short path above.
    if (sheet == nullptr)
        sheet = LoadKept<StyleSheetScript>(s_StyleSheetHandle, "SCV_StyleSheet", kDefaultStyleSheetResourcePath);
    else
        s_StyleSheetHandle = dravik_gchandle_new(&sheet->base.base.header, false);
    // StyleSheetOf builds the record and its lookup dictionary before the sheet is installed, so
    // lookups never see a half-filled one.
    if (sheet != nullptr)
        SCV_StyleSheet::SetInstance(StyleSheetOf(sheet));
    return sheet;
}

// The script style the installed sheet finds under the hash: the one at
// the native style's place in the script list (null entries have no native).
StyleScript* StyleSheetGetStyle(int32_t hash)
{
    // Makes sure the default sheet has been loaded before the lookup, so a first call to GetStyle
    // works without any setup by the caller.
    if (SCV_StyleSheet::Installed() == nullptr)
        StyleSheetInstance();
    SCV_StyleSheet* installed = SCV_StyleSheet::Installed();
    StyleSheetScript* sheet = installed != nullptr ? installed->m_Script : nullptr;
    SCV_Style* found = SCV_StyleSheet::GetStyle(hash);
    // The sheet's native field must still point back to the installed record. Otherwise positions
    // in the script list say nothing about positions in the native list, and the result is null.
    if (sheet == nullptr || found == nullptr || sheet->native != installed)
        return nullptr;
    // Counts only non-null script styles, because StyleSheetOf skips nulls when it fills the
    // native list. With script styles [A, null, B] and native ones [a, b], a search for b compares
    // A at 0, skips the null without counting it, then matches B at 1.
    size_t index = 0;
    for (StyleScript* style : ListElements<StyleScript*>(sheet->m_StyleList))
    {
        if (style == nullptr)
            continue;
        // The bound check covers a script list that has grown since the sheet was converted:
        // styles added later have no native partner and can't match.
        if (index < sheet->native->m_StyleList.size() && sheet->native->m_StyleList[index] == found)
            return style;
        ++index;
    }
    return nullptr;
}

// The native call reports false when it refuses the change, and that becomes an argument exception
// in managed code. A null sheet is ignored without an exception.
void StyleSheetUpdateStyleDictionaryKey(StyleSheetScript* self, int32_t oldHash, int32_t newHash)
{
    if (SCV_StyleSheet* native = StyleSheetOf(self); native != nullptr && !native->UpdateStyleDictionaryKey(oldHash, newHash))
        dravik_raise_exception(dravik_get_exception_argument(nullptr, "An item with the same key has already been added."));
}

// Rebuilds the dictionary from the native style list with the same call StyleSheetOf ends with.
// Script styles are not read again, so edits to the script list after conversion don't show up.
// Without any sheet it does nothing.
void StyleSheetRefreshStyles()
{
    if (SCV_StyleSheet::Installed() == nullptr)
        StyleSheetInstance();
    if (SCV_StyleSheet* installed = SCV_StyleSheet::Installed())
        installed->LoadStyleDictionaryInternal();
}

// --- Class table -----------------------------------------------------------

const DravikFieldDefinition kFaceInfoFields[] = {
    {"name", "System.String", offsetof(FaceInfoScript, name)},
    {"pointSize", "System.Single", offsetof(FaceInfoScript, pointSize)},
    {"scale", "System.Single", offsetof(FaceInfoScript, scale)},
    {"characterCount", "System.Int32", offsetof(FaceInfoScript, characterCount)},
    {"lineHeight", "System.Single", offsetof(FaceInfoScript, lineHeight)},
    {"baseline", "System.Single", offsetof(FaceInfoScript, baseline)},
    {"ascender", "System.Single", offsetof(FaceInfoScript, ascender)},
    {"capHeight", "System.Single", offsetof(FaceInfoScript, capHeight)},
    {"descender", "System.Single", offsetof(FaceInfoScript, descender)},
    {"centerLine", "System.Int32", offsetof(FaceInfoScript, centerLine)},
    {"firstScriptOffset", "System.Single", offsetof(FaceInfoScript, firstScriptOffset)},
    {"secondScriptOffset", "System.Single", offsetof(FaceInfoScript, secondScriptOffset)},
    {"subSize", "System.Single", offsetof(FaceInfoScript, subSize)},
    {"underlineOffset", "System.Single", offsetof(FaceInfoScript, underlineOffset)},
    {"underlineThickness", "System.Int32", offsetof(FaceInfoScript, underlineThickness)},
    {"strikethroughOffset", "System.Single", offsetof(FaceInfoScript, strikethroughOffset)},
    {"strikethroughThickness", "System.Int32", offsetof(FaceInfoScript, strikethroughThickness)},
    {"tabWidth", "System.Single", offsetof(FaceInfoScript, tabWidth)},
    {"padding", "System.Single", offsetof(FaceInfoScript, padding)},
    {"atlasWidth", "System.Single", offsetof(FaceInfoScript, atlasWidth)},
    {"atlasHeight", "System.Single", offsetof(FaceInfoScript, atlasHeight)},
};

// SCV_Glyph and SCV_Sprite inherit these fields from SCV_TextElement, so neither lists them again.
const DravikFieldDefinition kTextElementFields[] = {
    {"id", "System.Int32", offsetof(TextElementScript, id)},
    {"x", "System.Single", offsetof(TextElementScript, x)},
    {"y", "System.Single", offsetof(TextElementScript, y)},
    {"width", "System.Single", offsetof(TextElementScript, width)},
    {"height", "System.Single", offsetof(TextElementScript, height)},
    {"xOffset", "System.Single", offsetof(TextElementScript, xOffset)},
    {"yOffset", "System.Single", offsetof(TextElementScript, yOffset)},
    {"xAdvance", "System.Single", offsetof(TextElementScript, xAdvance)},
    {"scale", "System.Single", offsetof(TextElementScript, scale)},
};

// Lists only what a sprite adds to the element. The sprite reference stays on the managed side:
// SpriteAssetOf copies the other four fields and not this one.
const DravikFieldDefinition kSpriteFields[] = {
    {"name", "System.String", offsetof(SpriteScript, name)},
    {"hashCode", "System.Int32", offsetof(SpriteScript, hashCode)},
    {"unicode", "System.Int32", offsetof(SpriteScript, unicode)},
    {"pivot", "VorlaEngine.Vector2", offsetof(SpriteScript, pivot)},
    {"sprite", "VorlaEngine.Sprite", offsetof(SpriteScript, sprite)},
};

// A value type, so KerningPair embeds two of these records directly rather than by reference.
// RecordOf reads them in this same order.
const DravikFieldDefinition kGlyphValueRecordFields[] = {
    {"xPlacement", "System.Single", offsetof(GlyphValueRecordScript, xPlacement)},
    {"yPlacement", "System.Single", offsetof(GlyphValueRecordScript, yPlacement)},
    {"xAdvance", "System.Single", offsetof(GlyphValueRecordScript, xAdvance)},
    {"yAdvance", "System.Single", offsetof(GlyphValueRecordScript, yAdvance)},
};

// The adjustment fields are value types stored inside the pair, so their offsets leave room for a
// whole GlyphValueRecord and not for a pointer.
const DravikFieldDefinition kKerningPairFields[] = {
    {"m_FirstGlyph", "System.UInt32", offsetof(KerningPairScript, m_FirstGlyph), kPrivate, kSerializeField},
    {"m_FirstGlyphAdjustments", "Scrivo.GlyphValueRecord", offsetof(KerningPairScript, m_FirstGlyphAdjustments), kPrivate, kSerializeField},
    {"m_SecondGlyph", "System.UInt32", offsetof(KerningPairScript, m_SecondGlyph), kPrivate, kSerializeField},
    {"m_SecondGlyphAdjustments", "Scrivo.GlyphValueRecord", offsetof(KerningPairScript, m_SecondGlyphAdjustments), kPrivate, kSerializeField},
    {"xOffset", "System.Single", offsetof(KerningPairScript, xOffset)},
};

const DravikFieldDefinition kKerningTableFields[] = {
    {"kerningPairs", VORLA_LIST_OF("Scrivo.KerningPair"), offsetof(KerningTableScript, kerningPairs)},
};

// Exposes one slot of the C++ settings array as a separate managed field. Slot 3 becomes
// "setting3" at the array's offset plus 12, the 4 being the size of an Int32. The ten uses below
// must match the length of that array.
#define VORLA_CREATION_SETTING(i) {"setting" #i, "System.Int32", offsetof(FontCreationSettingScript, settings) + 4 * (i)}
const DravikFieldDefinition kFontCreationSettingFields[] = {
    {"sourceFontFileName", "System.String", offsetof(FontCreationSettingScript, sourceFontFileName)},
    VORLA_CREATION_SETTING(0), VORLA_CREATION_SETTING(1), VORLA_CREATION_SETTING(2), VORLA_CREATION_SETTING(3), VORLA_CREATION_SETTING(4),
    VORLA_CREATION_SETTING(5), VORLA_CREATION_SETTING(6), VORLA_CREATION_SETTING(7), VORLA_CREATION_SETTING(8), VORLA_CREATION_SETTING(9),
    {"includeFontFeatures", "System.Boolean", offsetof(FontCreationSettingScript, includeFontFeatures)},
};
#undef VORLA_CREATION_SETTING

// The struct holds two font references, so an array of it can link fonts to each other in a loop;
// FontAssetOf is written to cope with that.
const DravikFieldDefinition kFontWeightsFields[] = {
    {"regularTypeface", "Scrivo.SCV_FontAsset", offsetof(FontWeightsScript, regularTypeface)},
    {"italicTypeface", "Scrivo.SCV_FontAsset", offsetof(FontWeightsScript, italicTypeface)},
};

// The names and types here are what the managed class shows, and the offsets tie them to
// StyleScript. A field added to only one of the two is either invisible to managed code or has no
// storage.
const DravikFieldDefinition kStyleFields[] = {
    {"m_Name", "System.String", offsetof(StyleScript, m_Name), kPrivate, kSerializeField},
    {"m_HashCode", "System.Int32", offsetof(StyleScript, m_HashCode), kPrivate, kSerializeField},
    {"m_OpeningDefinition", "System.String", offsetof(StyleScript, m_OpeningDefinition), kPrivate, kSerializeField},
    {"m_ClosingDefinition", "System.String", offsetof(StyleScript, m_ClosingDefinition), kPrivate, kSerializeField},
    {"m_OpeningTagArray", "System.Int32[]", offsetof(StyleScript, m_OpeningTagArray), kPrivate, kSerializeField},
    {"m_ClosingTagArray", "System.Int32[]", offsetof(StyleScript, m_ClosingTagArray), kPrivate, kSerializeField},
};

// Shared base of the font and sprite assets. TakeAssetFields copies these same three fields into
// the native record.
const DravikFieldDefinition kAssetFields[] = {
    {"hashCode", "System.Int32", offsetof(AssetScript, hashCode)},
    {"material", "VorlaEngine.Material", offsetof(AssetScript, material)},
    {"materialHashCode", "System.Int32", offsetof(AssetScript, materialHashCode)},
};

// FontAssetScript also has the native pointer, which is left out of this table on purpose of no
// managed use: it is known only to the C++ side, while the struct size in kClasses still reserves
// its space.
const DravikFieldDefinition kFontAssetFields[] = {
    {"fontAssetKind", "System.Int32", offsetof(FontAssetScript, fontAssetKind)},
    {"m_fontInfo", "Scrivo.FaceInfo", offsetof(FontAssetScript, m_fontInfo), kPrivate, kSerializeField},
    {"atlas", "VorlaEngine.Texture2D", offsetof(FontAssetScript, atlas)},
    {"m_glyphInfoList", VORLA_LIST_OF("Scrivo.SCV_Glyph"), offsetof(FontAssetScript, m_glyphInfoList), kPrivate, kSerializeField},
    {"m_kerningInfo", "Scrivo.KerningTable", offsetof(FontAssetScript, m_kerningInfo), kPrivate, kSerializeField},
    {"m_kerningPair", "Scrivo.KerningPair", offsetof(FontAssetScript, m_kerningPair), kPrivate, kSerializeField},
    {"fallbackFontAssets", VORLA_LIST_OF("Scrivo.SCV_FontAsset"), offsetof(FontAssetScript, fallbackFontAssets)},
    {"fontCreationSettings", "Scrivo.FontCreationSetting", offsetof(FontAssetScript, fontCreationSettings)},
    {"fontWeights", "Scrivo.SCV_FontWeights[]", offsetof(FontAssetScript, fontWeights)},
    {"m_characterSet", "System.Int32[]", offsetof(FontAssetScript, m_characterSet), kPrivate, kSerializeField},
    {"normalStyle", "System.Single", offsetof(FontAssetScript, normalStyle)},
    {"normalSpacingOffset", "System.Single", offsetof(FontAssetScript, normalSpacingOffset)},
    {"boldStyle", "System.Single", offsetof(FontAssetScript, boldStyle)},
    {"boldSpacing", "System.Single", offsetof(FontAssetScript, boldSpacing)},
    {"italicStyle", "System.Byte", offsetof(FontAssetScript, italicStyle)},
    {"tabSize", "System.Byte", offsetof(FontAssetScript, tabSize)},
    {"m_oldTabSize", "System.Byte", offsetof(FontAssetScript, m_oldTabSize), kPrivate, kSerializeField},
};
// Each row pairs a managed signature with a C++ function, and the types must agree position by
// position. The three HasCharacter overloads differ only in their parameter string. Instance
// methods use DravikInstanceThunkFor, whose function takes the object as its first parameter;
// static ones use DravikThunkFor and get only the listed arguments.
const DravikMethodDefinition kFontAssetMethods[] = {
    {"ReadFontDefinition", "System.Void", "", kMethod, DravikInstanceThunkFor<&FontAssetReadFontDefinition>},
    {"HasCharacter", "System.Boolean", "System.Int32,System.Boolean", kMethod, DravikInstanceThunkFor<&FontAssetHasCharacter>},
    {"HasCharacter", "System.Boolean", "System.Int32", kMethod, DravikInstanceThunkFor<&FontAssetHasCode>},
    {"HasCharacter", "System.Boolean", "System.Char", kMethod, DravikInstanceThunkFor<&FontAssetHasChar>},
    {"HasCharacters", "System.Boolean", "System.String", kMethod, DravikInstanceThunkFor<&FontAssetHasCharacters>},
    {"HasCharacters", "System.Boolean", "System.String," VORLA_LIST_OF("System.Char") "&", kMethod,
     DravikInstanceThunkFor<&FontAssetHasCharactersListingMissing>},
    {"GetCharacters", "System.String", "Scrivo.SCV_FontAsset", kStatic, DravikThunkFor<&FontAssetGetCharacters>},
    {"GetCharactersArray", "System.Int32[]", "Scrivo.SCV_FontAsset", kStatic, DravikThunkFor<&FontAssetGetCharactersArray>},
    {"OnDestroy", "System.Void", "", kDravikMethodPrivate | kDravikMethodHideBySig, DravikInstanceThunkFor<&FontAssetOnDestroy>},
    {"get_defaultFontAsset", "Scrivo.SCV_FontAsset", "", kStaticGetter, DravikThunkFor<&DefaultFontAsset>},
};

const DravikFieldDefinition kSpriteAssetFields[] = {
    {"spriteSheet", "VorlaEngine.Texture", offsetof(SpriteAssetScript, spriteSheet)},
    {"spriteInfoList", VORLA_LIST_OF("Scrivo.SCV_Sprite"), offsetof(SpriteAssetScript, spriteInfoList)},
    {"fallbackSpriteAssets", VORLA_LIST_OF("Scrivo.SCV_SpriteAsset"), offsetof(SpriteAssetScript, fallbackSpriteAssets)},
};
// The two search rows take the asset as an ordinary first argument because they are static, so it
// may be null. Their last parameter is by reference and arrives in C++ as an int32_t pointer.
const DravikMethodDefinition kSpriteAssetMethods[] = {
    {"OnDestroy", "System.Void", "", kDravikMethodPrivate | kDravikMethodHideBySig, DravikInstanceThunkFor<&SpriteAssetOnDestroy>},
    {"get_defaultSpriteAsset", "Scrivo.SCV_SpriteAsset", "", kStaticGetter, DravikThunkFor<&DefaultSpriteAsset>},
    {"OnEnable", "System.Void", "", kDravikMethodPrivate | kDravikMethodHideBySig, DravikInstanceThunkFor<&SpriteAssetOnEnable>},
    {"GetDefaultSpriteMaterial", "VorlaEngine.Material", "", kMethod, DravikInstanceThunkFor<&SpriteAssetGetDefaultSpriteMaterial>},
    {"UpdateLookupTables", "System.Void", "", kMethod, DravikInstanceThunkFor<&SpriteAssetUpdateLookupTables>},
    {"GetSpriteIndexFromHashcode", "System.Int32", "System.Int32", kMethod, DravikInstanceThunkFor<&SpriteAssetIndexFromHashcode>},
    {"GetSpriteIndexFromUnicode", "System.Int32", "System.Int32", kMethod, DravikInstanceThunkFor<&SpriteAssetIndexFromUnicode>},
    {"GetSpriteIndexFromName", "System.Int32", "System.String", kMethod, DravikInstanceThunkFor<&SpriteAssetIndexFromName>},
    {"SearchForSpriteByUnicode", "Scrivo.SCV_SpriteAsset", "Scrivo.SCV_SpriteAsset,System.Int32,System.Boolean,System.Int32&", kStatic,
     DravikThunkFor<&SpriteAssetSearch<&SCV_SpriteAsset::SearchForSpriteByUnicode>>},
    {"SearchForSpriteByHashCode", "Scrivo.SCV_SpriteAsset", "Scrivo.SCV_SpriteAsset,System.Int32,System.Boolean,System.Int32&", kStatic,
     DravikThunkFor<&SpriteAssetSearch<&SCV_SpriteAsset::SearchForSpriteByHashCode>>},
};

// The sheet's native pointer is not listed, as with the other assets. The list may contain nulls,
// which StyleSheetOf and StyleSheetGetStyle both skip.
const DravikFieldDefinition kStyleSheetFields[] = {
    {"m_StyleList", VORLA_LIST_OF("Scrivo.SCV_Style"), offsetof(StyleSheetScript, m_StyleList), kPrivate, kSerializeField},
};
// The instance getter and LoadDefaultStyleSheet share one function, so the second doesn't force a
// reload: it returns the sheet already held.
const DravikMethodDefinition kStyleSheetMethods[] = {
    {"OnDestroy", "System.Void", "", kDravikMethodPrivate | kDravikMethodHideBySig, DravikInstanceThunkFor<&StyleSheetOnDestroy>},
    {"get_instance", "Scrivo.SCV_StyleSheet", "", kStaticGetter, DravikThunkFor<&StyleSheetInstance>},
    {"LoadDefaultStyleSheet", "Scrivo.SCV_StyleSheet", "", kStatic, DravikThunkFor<&StyleSheetInstance>},
    {"GetStyle", "Scrivo.SCV_Style", "System.Int32", kStatic, DravikThunkFor<&StyleSheetGetStyle>},
    {"UpdateStyleDictionaryKey", "System.Void", "System.Int32,System.Int32", kDravikMethodPublic | kDravikMethodHideBySig,
     DravikInstanceThunkFor<&StyleSheetUpdateStyleDictionaryKey>},
    {"RefreshStyles", "System.Void", "", kStatic, DravikThunkFor<&StyleSheetRefreshStyles>},
};

// Takes the managed name and the offset from the same token, so the two can't drift apart. All
// settings fields are private and reach managed callers through the properties in
// kSettingsMethods.
#define VORLA_SETTING(name, type) {#name, type, offsetof(SettingsScript, name), kPrivate, kSerializeField}
// A new setting needs a row here, a getter in kSettingsMethods and, if native code reads it, a
// copy in SettingsOf.
const DravikFieldDefinition kSettingsFields[] = {
    VORLA_SETTING(m_enableWordWrapping, "System.Boolean"),
    VORLA_SETTING(m_enableKerning, "System.Boolean"),
    VORLA_SETTING(m_enableExtraPadding, "System.Boolean"),
    VORLA_SETTING(m_enableTintAllSprites, "System.Boolean"),
    VORLA_SETTING(m_enableParseEscapeCharacters, "System.Boolean"),
    VORLA_SETTING(m_missingGlyphCharacter, "System.Int32"),
    VORLA_SETTING(m_warningsDisabled, "System.Boolean"),
    VORLA_SETTING(m_defaultFontAsset, "Scrivo.SCV_FontAsset"),
    VORLA_SETTING(m_defaultFontAssetPath, "System.String"),
    VORLA_SETTING(m_defaultFontSize, "System.Single"),
    VORLA_SETTING(m_defaultAutoSizeMinRatio, "System.Single"),
    VORLA_SETTING(m_defaultAutoSizeMaxRatio, "System.Single"),
    VORLA_SETTING(m_defaultScrivaneTextContainerSize, "VorlaEngine.Vector2"),
    VORLA_SETTING(m_defaultScrivaneUITextContainerSize, "VorlaEngine.Vector2"),
    VORLA_SETTING(m_autoSizeTextContainer, "System.Boolean"),
    VORLA_SETTING(m_fallbackFontAssets, VORLA_LIST_OF("Scrivo.SCV_FontAsset")),
    VORLA_SETTING(m_matchMaterialPreset, "System.Boolean"),
    VORLA_SETTING(m_defaultSpriteAsset, "Scrivo.SCV_SpriteAsset"),
    VORLA_SETTING(m_defaultSpriteAssetPath, "System.String"),
    VORLA_SETTING(m_defaultColorGradientPresetsPath, "System.String"),
    VORLA_SETTING(m_enableEmojiSupport, "System.Boolean"),
    VORLA_SETTING(m_defaultStyleSheet, "Scrivo.SCV_StyleSheet"),
    VORLA_SETTING(m_leadingCharacters, "VorlaEngine.TextAsset"),
    VORLA_SETTING(m_followingCharacters, "VorlaEngine.TextAsset"),
};
#undef VORLA_SETTING
// Two families of access stand side by side. The get_ rows made by the macros raise a null
// reference when there is no settings asset, while GetSettings, GetFontAsset, GetSpriteAsset and
// GetStyleSheet return null. Some property names differ from their fields:
// defaultTextAutoSizingMinRatio reads m_defaultAutoSizeMinRatio.
const DravikMethodDefinition kSettingsMethods[] = {
    {"get_instance", "Scrivo.SCV_Settings", "", kStaticGetter, DravikThunkFor<&SettingsInstance>},
    {"LoadDefaultSettings", "Scrivo.SCV_Settings", "", kStatic, DravikThunkFor<&LoadDefaultSettings>},
#define VORLA_SETTING_FLAG(property, field) {"get_" property, "System.Boolean", "", kStaticGetter, DravikThunkFor<&SettingFlag<&SettingsScript::field>>}
#define VORLA_SETTING_VALUE(property, type, field) {"get_" property, type, "", kStaticGetter, DravikThunkFor<&SettingOf<&SettingsScript::field>>}
    VORLA_SETTING_FLAG("enableWordWrapping", m_enableWordWrapping),
    VORLA_SETTING_FLAG("enableKerning", m_enableKerning),
    VORLA_SETTING_FLAG("enableExtraPadding", m_enableExtraPadding),
    VORLA_SETTING_FLAG("enableTintAllSprites", m_enableTintAllSprites),
    VORLA_SETTING_FLAG("enableParseEscapeCharacters", m_enableParseEscapeCharacters),
    VORLA_SETTING_VALUE("missingGlyphCharacter", "System.Int32", m_missingGlyphCharacter),
    VORLA_SETTING_FLAG("warningsDisabled", m_warningsDisabled),
    VORLA_SETTING_VALUE("defaultFontAsset", "Scrivo.SCV_FontAsset", m_defaultFontAsset),
    VORLA_SETTING_VALUE("defaultFontAssetPath", "System.String", m_defaultFontAssetPath),
    VORLA_SETTING_VALUE("defaultFontSize", "System.Single", m_defaultFontSize),
    VORLA_SETTING_VALUE("defaultTextAutoSizingMinRatio", "System.Single", m_defaultAutoSizeMinRatio),
    VORLA_SETTING_VALUE("defaultTextAutoSizingMaxRatio", "System.Single", m_defaultAutoSizeMaxRatio),
    VORLA_SETTING_VALUE("defaultScrivaneTextContainerSize", "VorlaEngine.Vector2", m_defaultScrivaneTextContainerSize),
    VORLA_SETTING_VALUE("defaultScrivaneUITextContainerSize", "VorlaEngine.Vector2", m_defaultScrivaneUITextContainerSize),
    VORLA_SETTING_FLAG("autoSizeTextContainer", m_autoSizeTextContainer),
    VORLA_SETTING_VALUE("fallbackFontAssets", VORLA_LIST_OF("Scrivo.SCV_FontAsset"), m_fallbackFontAssets),
    VORLA_SETTING_FLAG("matchMaterialPreset", m_matchMaterialPreset),
    VORLA_SETTING_VALUE("defaultSpriteAsset", "Scrivo.SCV_SpriteAsset", m_defaultSpriteAsset),
    VORLA_SETTING_VALUE("defaultSpriteAssetPath", "System.String", m_defaultSpriteAssetPath),
    VORLA_SETTING_VALUE("defaultColorGradientPresetsPath", "System.String", m_defaultColorGradientPresetsPath),
    VORLA_SETTING_FLAG("enableEmojiSupport", m_enableEmojiSupport),
    {"set_enableEmojiSupport", "System.Void", "System.Boolean", kStaticGetter, DravikThunkFor<&SetEnableEmojiSupport>},
    VORLA_SETTING_VALUE("defaultStyleSheet", "Scrivo.SCV_StyleSheet", m_defaultStyleSheet),
    VORLA_SETTING_VALUE("leadingCharacters", "VorlaEngine.TextAsset", m_leadingCharacters),
    VORLA_SETTING_VALUE("followingCharacters", "VorlaEngine.TextAsset", m_followingCharacters),
#undef VORLA_SETTING_VALUE
#undef VORLA_SETTING_FLAG
    {"GetSettings", "Scrivo.SCV_Settings", "", kStatic, DravikThunkFor<&LoadDefaultSettings>},
    {"GetFontAsset", "Scrivo.SCV_FontAsset", "", kStatic, DravikThunkFor<&SettingOrNull<&SettingsScript::m_defaultFontAsset>>},
    {"GetSpriteAsset", "Scrivo.SCV_SpriteAsset", "", kStatic, DravikThunkFor<&SettingOrNull<&SettingsScript::m_defaultSpriteAsset>>},
    {"GetStyleSheet", "Scrivo.SCV_StyleSheet", "", kStatic, DravikThunkFor<&SettingOrNull<&SettingsScript::m_defaultStyleSheet>>},
    {"get_version", "System.String", "", kStaticGetter, DravikThunkFor<&SettingsVersion>},
    {"OnDestroy", "System.Void", "", kDravikMethodPrivate | kDravikMethodHideBySig, DravikInstanceThunkFor<&SettingsOnDestroy>},
};

// Base classes stand before the classes derived from them, as SCV_TextElement does before
// SCV_Glyph and SCV_Sprite. The sizes are those of the C++ structs, because managed objects are
// accessed through them by cast. SCV_Glyph adds no fields, so it shares the struct and the size of
// its base.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "FaceInfo", nullptr, kSerializableClass, sizeof(FaceInfoScript), kFaceInfoFields},
    {kRichTextNamespace, "SCV_TextElement", nullptr, kSerializableClass, sizeof(TextElementScript), kTextElementFields},
    {kRichTextNamespace, "SCV_Glyph", "Scrivo.SCV_TextElement", kSerializableClass, sizeof(TextElementScript)},
    {kRichTextNamespace, "SCV_Sprite", "Scrivo.SCV_TextElement", kSerializableClass, sizeof(SpriteScript), kSpriteFields},
    {kRichTextNamespace, "GlyphValueRecord", "System.ValueType", kSerializableStruct, sizeof(GlyphValueRecordScript), kGlyphValueRecordFields},
    {kRichTextNamespace, "KerningPair", nullptr, kSerializableClass, sizeof(KerningPairScript), kKerningPairFields},
    {kRichTextNamespace, "KerningTable", nullptr, kSerializableClass, sizeof(KerningTableScript), kKerningTableFields},
    {kRichTextNamespace, "FontCreationSetting", "System.ValueType", kSerializableStruct, sizeof(FontCreationSettingScript),
     kFontCreationSettingFields},
    {kRichTextNamespace, "SCV_FontWeights", "System.ValueType", kSerializableStruct, sizeof(FontWeightsScript), kFontWeightsFields},
    {kRichTextNamespace, "SCV_Style", nullptr, kSerializableClass, sizeof(StyleScript), kStyleFields},
    {kRichTextNamespace, "SCV_Asset", "VorlaEngine.ScriptableObject", kDravikClassPublic, sizeof(AssetScript), kAssetFields},
    {kRichTextNamespace, "SCV_FontAsset", "Scrivo.SCV_Asset", kDravikClassPublic, sizeof(FontAssetScript), kFontAssetFields,
     kFontAssetMethods},
    {kRichTextNamespace, "SCV_SpriteAsset", "Scrivo.SCV_Asset", kDravikClassPublic, sizeof(SpriteAssetScript), kSpriteAssetFields,
     kSpriteAssetMethods},
    {kRichTextNamespace, "SCV_StyleSheet", "VorlaEngine.ScriptableObject", kDravikClassPublic, sizeof(StyleSheetScript),
     kStyleSheetFields, kStyleSheetMethods},
    {kRichTextNamespace, "SCV_Settings", "VorlaEngine.ScriptableObject", kDravikClassPublic, sizeof(SettingsScript), kSettingsFields,
     kSettingsMethods},
};
#undef VORLA_LIST_OF
} // namespace

// The table itself is private to this file's unnamed namespace, and this is its way out. It is a
// constant array with static lifetime, so the span stays valid.
std::span<const DravikClassDefinition> GetAssetScriptClasses()
{
    return kClasses;
}

// Returns the font's native record, building it on the first call. It calls itself for fallbacks
// and weight typefaces, so one call converts every font reachable from this one. Later changes to
// the script fields are not copied again.
SCV_FontAsset* FontAssetOf(FontAssetScript* s)
{
    if (s == nullptr)
        return nullptr;
    if (s->native != nullptr)
        return s->native;
    // Stored before the fields are taken: fallbacks may lead back here.
    SCV_FontAsset* native = VORLA_NEW(SCV_FontAsset, kMemRichText)();
    // With two fonts A and B that are each other's fallback, converting A reaches B, and B asks
    // for A again. That inner call finds this field set and returns the unfinished record of A,
    // which ends the recursion; its remaining fields are filled once the outer call goes on.
    s->native = native;
    // Registered as soon as the record exists, so the destruction of another font can clear
    // references to it from here on.
    LiveFonts().push_back(native);
    TakeIdentity(*native, s->asset.base.base);
    TakeAssetFields(*native, s->asset);
    native->fontAssetKind = s->fontAssetKind;
    // A font without face info keeps the face its record was constructed with.
    if (s->m_fontInfo != nullptr)
        native->AddFaceInfo(FaceOf(*s->m_fontInfo));
    native->atlas = dynamic_pptr_cast<Texture>(NativeOf(s->atlas));
    // Scratch storage that ends with this call, so the record must not keep a pointer into it.
    // Null glyphs are dropped: [A, null, B] arrives as two glyphs.
    dynamic_array<SCV_Glyph> glyphs(kMemTempAlloc);
    for (TextElementScript* glyph : ListElements<TextElementScript*>(s->m_glyphInfoList))
        if (glyph != nullptr)
            TakeElement(glyphs.emplace_back(), *glyph);
    native->SetGlyphInfoList(glyphs.data(), glyphs.size());
    if (s->m_kerningInfo != nullptr)
    {
        KerningTable table;
        for (KerningPairScript* pair : ListElements<KerningPairScript*>(s->m_kerningInfo->kerningPairs))
            if (pair != nullptr)
            {
                KerningPair& added = table.kerningPairs.emplace_back(pair->m_FirstGlyph, RecordOf(pair->m_FirstGlyphAdjustments),
                                                                      pair->m_SecondGlyph, RecordOf(pair->m_SecondGlyphAdjustments));
                // The constructor call above takes only the glyphs and their adjustments, so this
                // offset has to be set separately.
                added.xOffset = pair->xOffset;
            }
        native->AddKerningInfo(table);
    }
    // Null fallbacks are pushed as null and keep their position, unlike null glyphs and kerning
    // pairs, which are skipped.
    for (FontAssetScript* fallback : ListElements<FontAssetScript*>(s->fallbackFontAssets))
        native->fallbackFontAssets.push_back(FontAssetOf(fallback));
    native->fontCreationSettings.sourceFontFileName = Utf8(s->fontCreationSettings.sourceFontFileName);
    // Copies the whole script array, so the native values array must be at least as long.
    std::copy(std::begin(s->fontCreationSettings.settings), std::end(s->fontCreationSettings.settings),
              native->fontCreationSettings.values);
    native->fontCreationSettings.includeFontFeatures = s->fontCreationSettings.includeFontFeatures != 0;
    std::span<FontWeightsScript> weights = ArrayElements<FontWeightsScript>(s->fontWeights);
    // Stops at the shorter of the two arrays. Extra script weights are ignored, and native slots
    // without a script weight keep their initial value.
    for (size_t i = 0; i < weights.size() && i < std::size(native->fontWeights); ++i)
    {
        native->fontWeights[i].regularTypeface = FontAssetOf(weights[i].regularTypeface);
        native->fontWeights[i].italicTypeface = FontAssetOf(weights[i].italicTypeface);
    }
    for (int32_t code : ArrayElements<int32_t>(s->m_characterSet))
        native->m_characterSet.push_back(code);
    native->normalStyle = s->normalStyle;
    native->normalSpacingOffset = s->normalSpacingOffset;
    native->boldStyle = s->boldStyle;
    native->boldSpacing = s->boldSpacing;
    native->italicStyle = s->italicStyle;
    native->tabSize = s->tabSize;
    native->m_oldTabSize = s->m_oldTabSize;
    return native;
}

// Sprite counterpart of FontAssetOf, with the same rules: null in gives null out, the record is
// built once, and fallbacks are converted along with it.
SCV_SpriteAsset* SpriteAssetOf(SpriteAssetScript* s)
{
    if (s == nullptr)
        return nullptr;
    if (s->native != nullptr)
        return s->native;
    SCV_SpriteAsset* native = VORLA_NEW(SCV_SpriteAsset, kMemRichText)();
    // Set before the fallbacks are followed, so sprite assets that name each other end the
    // recursion here instead of looping forever.
    s->native = native;
    LiveSprites().push_back(native);
    TakeIdentity(*native, s->asset.base.base);
    TakeAssetFields(*native, s->asset);
    native->spriteSheet = dynamic_pptr_cast<Texture>(NativeOf(s->spriteSheet));
    for (SpriteScript* sprite : ListElements<SpriteScript*>(s->spriteInfoList))
    {
        if (sprite == nullptr)
            continue;
        // The reference is valid only until the next emplace_back, which may move the elements, so
        // the sprite is filled completely within this pass of the loop.
        SCV_Sprite& added = native->spriteInfoList.emplace_back();
        TakeElement(added, sprite->element);
        added.name = Utf8(sprite->name);
        added.hashCode = sprite->hashCode;
        added.unicode = sprite->unicode;
        added.pivot[0] = sprite->pivot.x;
        added.pivot[1] = sprite->pivot.y;
    }
    // Converted last, when this asset's own fields and sprites are in place, so an asset that
    // leads back here gets a record whose sprites are already filled.
    for (SpriteAssetScript* fallback : ListElements<SpriteAssetScript*>(s->fallbackSpriteAssets))
        native->fallbackSpriteAssets.push_back(SpriteAssetOf(fallback));
    return native;
}

// Builds the sheet's native record once. The styles are allocated separately and owned by the
// sheet, and StyleSheetOnDestroy frees them with it.
SCV_StyleSheet* StyleSheetOf(StyleSheetScript* s)
{
    if (s == nullptr)
        return nullptr;
    if (s->native != nullptr)
        return s->native;
    SCV_StyleSheet* native = VORLA_NEW(SCV_StyleSheet, kMemRichText)();
    s->native = native;
    // The way back from the installed sheet to its script, which StyleSheetGetStyle needs to
    // return a managed style.
    native->m_Script = s;
    for (StyleScript* style : ListElements<StyleScript*>(s->m_StyleList))
    {
        // Null styles get no native entry, so native positions count only the non-null styles.
        // StyleSheetGetStyle counts in the same way, and the two must change together.
        if (style == nullptr)
            continue;
        SCV_Style* added = VORLA_NEW(SCV_Style, kMemRichText)();
        added->m_Name = Utf8(style->m_Name);
        added->m_HashCode = style->m_HashCode;
        added->m_OpeningDefinition = Utf16(style->m_OpeningDefinition);
        added->m_ClosingDefinition = Utf16(style->m_ClosingDefinition);
        for (int32_t code : ArrayElements<int32_t>(style->m_OpeningTagArray))
            added->m_OpeningTagArray.push_back(code);
        for (int32_t code : ArrayElements<int32_t>(style->m_ClosingTagArray))
            added->m_ClosingTagArray.push_back(code);
        native->m_StyleList.push_back(added);
    }
    // Runs after the loop because the dictionary is built from the finished style list; called
    // earlier, it would miss the styles added later.
    native->LoadStyleDictionaryInternal();
    return native;
}

// Copies the settings once and converts the default font, the fallback fonts, the sprite asset and
// the style sheet they name. It installs nothing: SettingsInstance does that with the result.
SCV_Settings* SettingsOf(SettingsScript* s)
{
    if (s == nullptr)
        return nullptr;
    if (s->native != nullptr)
        return s->native;
    SCV_Settings* native = VORLA_NEW(SCV_Settings, kMemRichText)();
    s->native = native;
    native->enableWordWrapping = s->m_enableWordWrapping != 0;
    native->enableKerning = s->m_enableKerning != 0;
    native->enableExtraPadding = s->m_enableExtraPadding != 0;
    native->enableTintAllSprites = s->m_enableTintAllSprites != 0;
    native->enableParseEscapeCharacters = s->m_enableParseEscapeCharacters != 0;
    native->missingGlyphCharacter = s->m_missingGlyphCharacter;
    native->warningsDisabled = s->m_warningsDisabled != 0;
    native->defaultFontAsset = FontAssetOf(s->m_defaultFontAsset);
    native->defaultFontAssetPath = Utf8(s->m_defaultFontAssetPath);
    native->defaultFontSize = s->m_defaultFontSize;
    native->defaultAutoSizeMinRatio = s->m_defaultAutoSizeMinRatio;
    native->defaultAutoSizeMaxRatio = s->m_defaultAutoSizeMaxRatio;
    native->defaultTextContainerSize[0] = s->m_defaultScrivaneTextContainerSize.x;
    native->defaultTextContainerSize[1] = s->m_defaultScrivaneTextContainerSize.y;
    native->defaultUITextContainerSize[0] = s->m_defaultScrivaneUITextContainerSize.x;
    native->defaultUITextContainerSize[1] = s->m_defaultScrivaneUITextContainerSize.y;
    native->autoSizeTextContainer = s->m_autoSizeTextContainer != 0;
    // A null script list leaves the native pointer as constructed, while an empty list makes an
    // empty array, so the two cases stay distinct. SettingsOnDestroy frees the array.
    if (s->m_fallbackFontAssets != nullptr)
    {
        native->fallbackFontAssets = VORLA_NEW(dynamic_array<SCV_FontAsset*>, kMemRichText)(kMemRichText);
        for (FontAssetScript* fallback : ListElements<FontAssetScript*>(s->m_fallbackFontAssets))
            native->fallbackFontAssets->push_back(FontAssetOf(fallback));
    }
    native->matchMaterialPreset = s->m_matchMaterialPreset != 0;
    native->defaultSpriteAsset = SpriteAssetOf(s->m_defaultSpriteAsset);
    native->defaultSpriteAssetPath = Utf8(s->m_defaultSpriteAssetPath);
    native->defaultColorGradientPresetsPath = Utf8(s->m_defaultColorGradientPresetsPath);
    native->enableEmojiSupport = s->m_enableEmojiSupport != 0;
    native->defaultStyleSheet = StyleSheetOf(s->m_defaultStyleSheet);
    // The flag records that a text asset was present, so an empty text asset can be told apart
    // from none. A reference of another type fails the cast and counts as none.
    if (TextAsset* leading = dynamic_pptr_cast<TextAsset>(NativeOf(s->m_leadingCharacters)))
    {
        native->hasLeadingCharacters = true;
        native->leadingCharacters = Utf16(leading->GetText());
    }
    if (TextAsset* following = dynamic_pptr_cast<TextAsset>(NativeOf(s->m_followingCharacters)))
    {
        native->hasFollowingCharacters = true;
        native->followingCharacters = Utf16(following->GetText());
    }
    return native;
}

// Lets native code release an asset's record when it has only the managed object. The class
// decides which OnDestroy function runs; null and objects outside these four families are left
// alone. Those functions tolerate a repeated call, so it doesn't matter if the managed OnDestroy
// has already run.
void DestroyAssetRecord(DravikObject* asset)
{
    if (asset == nullptr)
        return;
    DravikClass* klass = dravik_object_get_class(asset);
    if (dravik_class_has_parent(klass, RichTextClass("SCV_FontAsset")))
        FontAssetOnDestroy(reinterpret_cast<FontAssetScript*>(asset));
    else if (dravik_class_has_parent(klass, RichTextClass("SCV_SpriteAsset")))
        SpriteAssetOnDestroy(reinterpret_cast<SpriteAssetScript*>(asset));
    else if (dravik_class_has_parent(klass, RichTextClass("SCV_StyleSheet")))
        StyleSheetOnDestroy(reinterpret_cast<StyleSheetScript*>(asset));
    else if (dravik_class_has_parent(klass, RichTextClass("SCV_Settings")))
        SettingsOnDestroy(reinterpret_cast<SettingsScript*>(asset));
}

// Returns the one settings asset, loading, converting and installing it on the first call. Other
// entry points here, from RequiredSettings to StyleSheetInstance, come through this function, so
// the native settings are installed before they read anything.
SettingsScript* SettingsInstance()
{
    if (s_SettingsHandle != 0)
        if (DravikObject* held = dravik_gchandle_get_target(s_SettingsHandle))
            return reinterpret_cast<SettingsScript*>(held);
    RegisterRichTextScriptClasses();
    DravikObject* type = dravik_class_get_type_object(RichTextClass("SCV_Settings"));
    auto* loaded = reinterpret_cast<SettingsScript*>(VorlaEngineScripts::ResourcesLoad(dravik_string_new(kSettingsResourcePath), type));
    // The handle stays unset on failure, so each later call tries the load again until it
    // succeeds.
    if (loaded == nullptr)
        return nullptr;
    s_SettingsHandle = dravik_gchandle_new(&loaded->base.base.header, false);
    SCV_Settings* native = SettingsOf(loaded);
    SCV_Settings::SetInstance(native);
    // Installs a sheet only when the settings name one. Otherwise StyleSheetInstance loads the
    // sheet at the fixed path when a style is first needed.
    if (native->defaultStyleSheet != nullptr)
        SCV_StyleSheet::SetInstance(native->defaultStyleSheet);
    return loaded;
}
} // namespace Scrivo
