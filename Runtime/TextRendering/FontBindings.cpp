// The internal calls of the script Font (its size, kind and metrics, and the
// character queries, over the native font the wrapper stands for) and of the
// script TextGenerator over its native record.
#include "Runtime/TextRendering/FontBindings.h"

#include "Runtime/Core/UTF16String.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/ScriptingTextGenerator.h"
#include "Runtime/Utilities/CopyInPieces.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Every Font call below resolves its wrapper here afresh, so none of them holds a native pointer
// from one call to the next.
TextRendering::Font& Self(ScriptingObjectPtr self)
{
    return *ScriptingObjectOfType<TextRendering::Font>(self).GetReference();
}

int32_t Font_Get_Custom_PropFontSize(ScriptingObjectPtr self)
{
    return Self(self).GetFontSize();
}

// There is no separate flag: a font is dynamic when its m_ConvertCase equals kDynamicFont (-2).
bool Font_Get_Custom_PropDynamic(ScriptingObjectPtr self)
{
    return Self(self).GetImpl().IsDynamic();
}

int32_t Font_Get_Custom_PropAscent(ScriptingObjectPtr self)
{
    // The cast drops the fraction, so an ascent of 14.9 reads as 14; the line height below rounds
    // instead.
    return int32_t(Self(self).GetImpl().m_Ascent);
}

int32_t Font_Get_Custom_PropLineHeight(ScriptingObjectPtr self)
{
    // Rounds to the nearest integer with halves away from zero: a spacing of 17.5 reads as 18.
    return int32_t(std::lround(Self(self).GetLineSpacing()));
}

ScriptingObjectPtr Font_Get_Custom_PropMaterial(ScriptingObjectPtr self)
{
    Material* material = Self(self).GetMaterial();
    return Scripting::ScriptingWrapperFor(material);
}

bool Font_CUSTOM_HasCharacter(ScriptingObjectPtr self, uint16_t character)
{
    // Size 0 and style 0 ask for the font's own size without a style. A static font looks the
    // character up in its glyph table and marks the record as used in this frame; a dynamic font
    // answers true for any code from 32 up without looking for a glyph.
    return Self(self).GetImpl().HasCharacter(character, 0, 0);
}

// A size of 0 is the font's own; the characters enter the atlas at that size and style.
void Font_CUSTOM_RequestCharactersInTexture(ScriptingObjectPtr self, ScriptingStringPtr characters, int32_t size,
                                            int32_t style)
{
    TextRendering::Font& font = Self(self);
    const core::string text = scripting_cpp_string_for(characters);
    UTF16String utf16(text.c_str(), kMemTempAlloc);
    // The null change list gives the whole string one size and style. For a font of size 14, a
    // size of 0 caches the glyphs at 14.
    font.GetImpl().CacheFontForText(utf16.GetText(), utf16.GetLength(), size != 0 ? size : font.GetFontSize(), 1.0f,
                                    uint32_t(style), nullptr);
}


// ---- TextGenerator ----

using TextRenderingPrivate::ScriptingTextGenerator;

uint8_t ToByte(float channel)
{
    // Clamping comes first because a channel of 1.2 would give 306, which no byte holds. Adding
    // 0.5 before the truncating cast rounds to nearest: 0.5 becomes 127.5, then 128, and 1.0
    // becomes 255.
    return uint8_t(std::clamp(channel, 0.0f, 1.0f) * 255.0f + 0.5f);
}

ScriptingTextGenerator*& RecordField(ScriptingObjectPtr self)
{
    // The native pointer is read at a fixed offset, directly behind the object header, so the
    // script class must keep that field first. It is returned by reference because Init and
    // Dispose_cpp write through it.
    return *reinterpret_cast<ScriptingTextGenerator**>(reinterpret_cast<char*>(self) + kScriptingObjectHeaderSize);
}

// The gate for all calls that need a live record: a null wrapper and a disposed or never
// initialised generator raise the same exception.
ScriptingTextGenerator& GetRef(ScriptingObjectPtr self)
{
    // The null test must stay on the left, as RecordField computes an address from self and would
    // read near address zero. The return below checks nothing again and relies on the raise
    // leaving this function.
    if (self == nullptr || RecordField(self) == nullptr)
        Scripting::RaiseNullException("GetRef");
    return *RecordField(self);
}

void TextGenerator_CUSTOM_Init(ScriptingObjectPtr self)
{
    // From here the wrapper owns the record until Dispose_cpp deletes it. The field must be empty
    // on entry, since the store does not delete a record already in it.
    RecordField(self) = VORLA_NEW(ScriptingTextGenerator, kMemFont)();
}

void TextGenerator_CUSTOM_Dispose_cpp(ScriptingObjectPtr self)
{
    // Unlike the calls that go through GetRef, a null wrapper or an empty field is accepted
    // quietly, so disposing twice does nothing the second time.
    if (self == nullptr || RecordField(self) == nullptr)
        return;
    VORLA_DELETE(RecordField(self), kMemFont);
    // Clearing the field makes a later GetRef raise instead of handing out the deleted record.
    RecordField(self) = nullptr;
}

// Lays out the text into the record by one of two routes: straight from the script string's UTF-16
// units, or through a UTF-8 copy. Both calls must pass the same layout arguments in step, or the
// result would depend on which characters the text contains.
bool TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp(
    ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, const ColorRGBAf* color, int32_t fontSize,
    float scaleFactor, float lineSpacing, int32_t style, bool richText, bool resizeForBestFit, int32_t minSize,
    int32_t maxSize, int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor,
    float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry,
    uint32_t* error)
{
    ScriptingTextGenerator& generator = GetRef(self);
    // A missing font is allowed here and reaches the generator as a null implementation.
    TextRendering::Font* native = ScriptingObjectOfType<TextRendering::Font>(font).GetPtr();
    // The colour is read without a null test, so the caller must always pass one.
    const ColorRGBA32 color32(ToByte(color->r), ToByte(color->g), ToByte(color->b), ToByte(color->a));
    // Text that UTF-8 would give back unchanged is read as it is.
    const uint16_t* units = text != nullptr ? reinterpret_cast<const uint16_t*>(scripting_string_chars(text)) : nullptr;
    const int32_t length = text != nullptr ? scripting_string_length(text) : 0;
    size_t utf8Length = 0;
    // A null text has no units and so takes the UTF-8 route below. On the direct route both
    // lengths are passed on: the count of UTF-16 units and the UTF-8 length computed here.
    if (units != nullptr && ScriptingTextGenerator::DirectUTF16Length(units, length, &utf8Length))
    {
        generator.GetStringRenderInfo(units, length, utf8Length, native != nullptr ? &native->GetImpl() : nullptr,
                                      color32, fontSize, scaleFactor, lineSpacing, style, richText, resizeForBestFit,
                                      minSize, maxSize, verticalOverflow, horizontalOverflow, updateBounds, anchor,
                                      Vector2f(extentsX, extentsY), Vector2f(pivotX, pivotY), generateOutOfBounds,
                                      alignByGeometry, error);
        // Success is the record's own flag, the one the count getters consult; details of a
        // failure go through error.
        return generator.generated;
    }
    // The local string owns the bytes that c_str() points to, so it has to outlive the call below.
    const core::string utf8 = scripting_cpp_string_for(text);
    generator.GetStringRenderInfo(utf8.c_str(), native != nullptr ? &native->GetImpl() : nullptr, color32, fontSize,
                                  scaleFactor, lineSpacing, style, richText, resizeForBestFit, minSize, maxSize,
                                  verticalOverflow, horizontalOverflow, updateBounds, anchor,
                                  Vector2f(extentsX, extentsY), Vector2f(pivotX, pivotY), generateOutOfBounds,
                                  alignByGeometry, error);
    return generator.generated;
}

void TextGenerator_CUSTOM_INTERNAL_get_rectExtents(ScriptingObjectPtr self, Rectf* result)
{
    // The extents are reported whether or not the last layout succeeded; the two counts below give
    // 0 in that case.
    const ScriptingTextGenerator& generator = GetRef(self);
    *result = Rectf(0.0f, 0.0f, generator.extents.x, generator.extents.y);
}

int32_t TextGenerator_Get_Custom_PropCharacterCount(ScriptingObjectPtr self)
{
    const ScriptingTextGenerator& generator = GetRef(self);
    return generator.generated ? int32_t(generator.characters.size()) : 0;
}

int32_t TextGenerator_Get_Custom_PropLineCount(ScriptingObjectPtr self)
{
    const ScriptingTextGenerator& generator = GetRef(self);
    return generator.generated ? int32_t(generator.lines.size()) : 0;
}

// The list keeps its backing array when that holds the records; either way its
// count becomes the record count and its version moves on.
template<class T>
void FillList(ScriptingObjectPtr list, const dynamic_array<T>& records)
{
    if (list == nullptr)
        Scripting::RaiseArgumentException("The results list cannot be null");
    // The fields of the last list class met, found by name once.
    static ScriptingClassPtr s_Class = nullptr;
    // These statics exist once per record type T, so vertices, characters and lines each remember
    // their own list class and do not displace one another.
    static ScriptingFieldPtr itemsField = nullptr, sizeField = nullptr, versionField = nullptr;
    ScriptingClassPtr klass = scripting_object_get_class(list);
    if (klass != s_Class)
    {
        itemsField = scripting_class_get_field_from_name(klass, "_items");
        sizeField = scripting_class_get_field_from_name(klass, "_size");
        versionField = scripting_class_get_field_from_name(klass, "_version");
        s_Class = klass;
    }
    // Tested outside the refresh on purpose: a class that lacks a field is remembered too, and
    // must be refused on every call, not just the first.
    if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr)
        Scripting::RaiseArgumentException("The results list is not a list");
    char* base = reinterpret_cast<char*>(list);
    auto& items = *reinterpret_cast<ScriptingArrayPtr*>(base + scripting_field_get_offset(itemsField));
    const uint32_t n = uint32_t(records.size());
    // A list with room for 10 keeps its array for 6 records, and elements 6 to 9 keep their old
    // contents beyond the count; one with room for 4 gets a new array of exactly 6. Nothing is
    // carried over from the old array, as the copy below writes every counted element. The copy is
    // bytewise, so T must match the script element's layout and size.
    if (items == nullptr || scripting_array_length(items) < n)
        items = scripting_array_new(scripting_type_get_class_or_element_class(scripting_field_get_type(itemsField)),
                                    sizeof(T), n);
    // With no records the array may have length 0, and then there is no element 0 to take the
    // address of.
    if (n > 0)
        CopyInPieces(scripting_array_element_ptr(items, 0, sizeof(T)), records.data(), n * sizeof(T));
    *reinterpret_cast<int32_t*>(base + scripting_field_get_offset(sizeField)) = int32_t(n);
    // A .NET list's enumerators compare this number, so a loop running over the list while it is
    // refilled fails instead of reading mixed contents.
    ++*reinterpret_cast<int32_t*>(base + scripting_field_get_offset(versionField));
}

void TextGenerator_CUSTOM_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    // GetRef runs before FillList's own checks, so a disposed generator is reported ahead of a
    // null list.
    FillList(list, GetRef(self).vertices);
}
// The records in place, for native-side readers that need no list of them.
const UI::UIVertex* TextGenerator_CUSTOM_GetVertexRecords(ScriptingObjectPtr self, int32_t* count)
{
    const ScriptingTextGenerator& generator = GetRef(self);
    *count = int32_t(generator.vertices.size());
    // The record keeps ownership: the pointer must not be freed, and it must not be used after the
    // generator is populated again or disposed. With a count of 0 it must not be read.
    return generator.vertices.data();
}
void TextGenerator_CUSTOM_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(list, GetRef(self).characters);
}
void TextGenerator_CUSTOM_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list)
{
    FillList(list, GetRef(self).lines);
}

// Pairs each script-side name with its function. The parameters must agree with the script
// declaration in order and type, so a change to one side has to be made on the other as well.
const InternalCallEntry kFontCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Font::get_fontSize", Font_Get_Custom_PropFontSize),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::get_dynamic", Font_Get_Custom_PropDynamic),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::get_ascent", Font_Get_Custom_PropAscent),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::get_lineHeight", Font_Get_Custom_PropLineHeight),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::get_material", Font_Get_Custom_PropMaterial),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::HasCharacter", Font_CUSTOM_HasCharacter),
    VORLA_ICALL_ENTRY("VorlaEngine.Font::RequestCharactersInTexture", Font_CUSTOM_RequestCharactersInTexture),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::Init", TextGenerator_CUSTOM_Init),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::Dispose_cpp", TextGenerator_CUSTOM_Dispose_cpp),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp",
                      TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::INTERNAL_get_rectExtents", TextGenerator_CUSTOM_INTERNAL_get_rectExtents),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::get_characterCount", TextGenerator_Get_Custom_PropCharacterCount),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::get_lineCount", TextGenerator_Get_Custom_PropLineCount),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::GetVerticesInternal", TextGenerator_CUSTOM_GetVerticesInternal),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::GetVertexRecords", TextGenerator_CUSTOM_GetVertexRecords),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::GetCharactersInternal", TextGenerator_CUSTOM_GetCharactersInternal),
    VORLA_ICALL_ENTRY("VorlaEngine.TextGenerator::GetLinesInternal", TextGenerator_CUSTOM_GetLinesInternal),
};
} // namespace

void RegisterFontBindings()
{
    // The table has static storage, so its entries stay valid after this returns.
    RegisterInternalCallTable(kFontCalls);
}
