/*
 * Mirrors the native text layout records into managed records that scripts can read, and describes
 * those records to the managed runtime. A refresh takes the native info of a text's state, copies
 * the counts, then walks characters, words, links, lines, pages and meshes into arrays that are
 * kept while their lengths stay the same. Native fonts, sprites, materials and glyphs are turned
 * into script objects on the way, with lookups shared across one copy. The byte-wise copies depend
 * on both sides having the same layout, which the static assertions hold at build time. Script
 * calls on the records (word and link text, array resizing) work on the managed copies alone, and
 * the tables near the end bind names, offsets and thunks.
 */
#include "Scripts/RichText/Text/TextInfoScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Markup/TextInfo.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Text.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Scrivo
{
using namespace VorlaEngineScripts;

// The runtime finds fields by offset, so a shifted layout has to stop the build. Here eight 4-byte
// counts and one 8-byte reference take 40 bytes, which leaves 16 in front of them for the object
// header.
static_assert(offsetof(TextInfoScript, characterInfo) == 56);
static_assert(sizeof(VertexRecordScript) == 40);
// Value records carry no object header. The character, the index and the element type end at byte
// 12, and the reference is aligned up to 16.
static_assert(offsetof(CharacterInfoScript, textElement) == 16);
static_assert(offsetof(CharacterInfoScript, vertex_TL) == 80);
static_assert(offsetof(CharacterInfoScript, topLeft) == 240);
static_assert(offsetof(CharacterInfoScript, isVisible) == 336);
// Nine integers, nine floats, the alignment and four extent floats: 36 + 36 + 4 + 16 = 92, with no
// padding.
static_assert(sizeof(LineInfoScript) == 92);
static_assert(offsetof(MeshInfoScript, vertices) == 16);

// The native vertex streams are copied into the managed arrays as they lie.
static_assert(sizeof(Vector3f) == sizeof(Vector3Script) && sizeof(Vector2f) == sizeof(Vector2Script) &&
              sizeof(Vector4f) == sizeof(Vector4Script) && sizeof(ColorRGBA32) == sizeof(Color32Script));

namespace
{
// Serves the primitive element types of the arrays, Char and Int32, which live in the core library
// and not among the rich-text classes.
DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// The array at the length, the old one when it already has it (its
// elements kept), else a new zeroed one. The element class is looked up by
// name only for a new one: the old one is kept nearly every time.
template<class ElementClass>
DravikArray* Sized(DravikArray* array, ElementClass element, size_t length)
{
    // A kept array is written in place, so a script that holds on to it sees the values of the
    // next refresh. The length must match exactly: a longer array is replaced too, since scripts
    // take its length as the native one.
    if (array != nullptr && dravik_array_length(array) == length)
        return array;
    // The element class is passed as a callable and runs only here, so the lookup costs nothing on
    // the path that keeps the array.
    return dravik_array_new(element(), static_cast<uint32_t>(length));
}

// Copies a whole native stream as raw bytes into a managed array of the same length. Script and
// Native must agree in layout and not just in size, as only the size is checked here.
template<class Script, class Native, class ElementClass>
DravikArray* CopyStream(DravikArray* array, ElementClass element, const dynamic_array<Native>& stream)
{
    static_assert(sizeof(Script) == sizeof(Native));
    array = Sized(array, element, stream.size());
    // An empty stream still gives an array, of length zero. The copy is skipped because the
    // stream's data pointer may be null then, which memcpy does not allow even for zero bytes.
    if (array != nullptr && !stream.empty())
        std::memcpy(dravik_array_data<Script>(array), stream.data(), stream.size() * sizeof(Native));
    return array;
}

// Field-by-field conversions for single values; the streams of such values are copied as bytes
// instead.
Vector3Script V3(const Vector3f& v) { return {v.x, v.y, v.z}; }
Vector2Script V2(const Vector2f& v) { return {v.x, v.y}; }
Color32Script C32(const ColorRGBA32& c) { return {c.r, c.g, c.b, c.a}; }

ObjectScript* WrapperOf(Object* object)
{
    return object != nullptr ? reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(object)) : nullptr;
}

// A rich-text class by name, looked up once: the classes are registered
// once and live as long as the process. A failed lookup is tried again.
template<const char* Name>
DravikClass* KeptRichTextClass()
{
    // Each Name instantiates the template anew, so each class name has a static pointer of its
    // own.
    static DravikClass* klass = nullptr;
    if (klass == nullptr)
        klass = RichTextClass(Name);
    return klass;
}
// The names are named arrays because a string literal cannot be a template argument, while the
// address of a constexpr array can.
constexpr char kFontAssetClass[] = "SCV_FontAsset";
constexpr char kSpriteAssetClass[] = "SCV_SpriteAsset";
constexpr char kGlyphClass[] = "SCV_Glyph";
constexpr char kTextElementClass[] = "SCV_TextElement";

// The script asset a native record was made from: the live object of its
// instance ID, when that object's record is this one. Records made without
// an asset have IDs of their own and find none.
template<class Script, class Native>
Script* ScriptAssetOf(const Native* native, DravikClass* klass)
{
    if (native == nullptr)
        return nullptr;
    // The lookup goes by instance ID and not by a stored pointer, so a native record needs no link
    // back to its script asset.
    Object* object = Object::IDToPointer(native->GetInstanceID());
    if (object == nullptr)
        return nullptr;
    DravikObject* wrapper = reinterpret_cast<DravikObject*>(Scripting::GetCachedScriptingObject(*object));
    // The type test has to come before the cast below, which checks nothing itself. An object of
    // another class under the same ID counts as not found.
    if (wrapper == nullptr || klass == nullptr || dravik_object_isinst(wrapper, klass) == nullptr)
        return nullptr;
    Script* script = reinterpret_cast<Script*>(wrapper);
    // The right class under the right ID is not enough: the asset may hold another native record,
    // and its glyph list would then not describe this one.
    return script->native == native ? script : nullptr;
}

// Every field compared, without a branch per field: the outcome of a held
// element's check follows the text, which a branch per field mispredicts.
inline bool SameElement(const TextElementScript* s, const SCV_TextElement& n)
{
    // The single & is deliberate, as && would bring the branches back. These are the same nine
    // fields that ElementOf writes into a copy. A field compared here but not written there could
    // keep a held copy from matching at the next refresh.
    return (s->id == n.id) & (s->x == n.x) & (s->y == n.y) & (s->width == n.width) & (s->height == n.height) & (s->xOffset == n.xOffset) &
           (s->yOffset == n.yOffset) & (s->xAdvance == n.xAdvance) & (s->scale == n.scale);
}

// The asset lookups of one copy: the characters of a run share their font.
struct AssetLookups
{
    // Each pair remembers the last native pointer and the script object found for it. Both start
    // null, which is already the right answer for a null asset, so no first-use flag is needed.
    const SCV_FontAsset* font = nullptr;
    FontAssetScript* fontScript = nullptr;
    const SCV_SpriteAsset* sprites = nullptr;
    SpriteAssetScript* spriteScript = nullptr;
    // A run's records share their material too.
    const Material* material = nullptr;
    // Belongs to the material above and is replaced together with it.
    ObjectScript* materialWrapper = nullptr;

    // The glyph-list searches of this copy, by font script and native
    // element: nothing changes a list or its glyphs while a copy runs, so
    // a repeated character finds what its first did. A null glyph is a
    // search that found none.
    struct Found
    {
        // The font is part of the key because the same native element may be looked for in the
        // list of another font script, where the answer can differ.
        const FontAssetScript* font;
        const SCV_TextElement* native;
        TextElementScript* glyph;
    };
    // Each native element has exactly one slot it can be in. Two elements that share a slot
    // overwrite each other, which costs a second search but never gives a wrong glyph, as the key
    // is compared in full.
    static constexpr size_t kFoundSlots = 32;
    // The zeroed slots hold a null native pointer. ElementOf returns early on a null element, so
    // an unused slot cannot be taken for a hit.
    Found found[kFoundSlots] = {};

    // The class of a newly made element: sprites become plain text elements, everything else a
    // glyph.
    static DravikClass* ElementClass(bool sprite)
    {
        return sprite ? KeptRichTextClass<kTextElementClass>() : KeptRichTextClass<kGlyphClass>();
    }

    // Drops the lowest four address bits, which vary little between allocations, and mixes in
    // higher ones. Address 0x1040 gives 0x104 ^ 0x4 = 0x100, slot 0; address 0x1050 gives 0x105 ^
    // 0x4 = 0x101, slot 1.
    static size_t FoundSlot(const SCV_TextElement* native)
    {
        const uintptr_t bits = reinterpret_cast<uintptr_t>(native);
        return ((bits >> 4) ^ (bits >> 10)) % kFoundSlots;
    }

    FontAssetScript* Font(const SCV_FontAsset* native)
    {
        // Only a change of font leads to a search, so a run of a hundred characters in one font
        // looks it up once. A failed search is remembered as null in the same way.
        if (native != font)
        {
            font = native;
            fontScript = ScriptAssetOf<FontAssetScript>(native, KeptRichTextClass<kFontAssetClass>());
        }
        return fontScript;
    }
    ObjectScript* Wrapper(Material* native)
    {
        // Null is answered before the cache is touched, so a record without a material between two
        // records of the same one does not force a new wrapper lookup.
        if (native == nullptr)
            return nullptr;
        if (native != material)
        {
            material = native;
            materialWrapper = WrapperOf(native);
        }
        return materialWrapper;
    }
    // Works as Font does. A record without sprites sets the cache to null, and the next sprite
    // asset is then looked up again.
    SpriteAssetScript* Sprites(const SCV_SpriteAsset* native)
    {
        if (native != sprites)
        {
            sprites = native;
            spriteScript = ScriptAssetOf<SpriteAssetScript>(native, KeptRichTextClass<kSpriteAssetClass>());
        }
        return spriteScript;
    }
};

// The script element of a record: the one the record held when it still
// reads the same, else the asset's own (its sprite at the index, its glyph
// of the id), else a copy of the native element.
TextElementScript* ElementOf(const SCV_CharacterInfo& c, TextElementScript* held, FontAssetScript* font, SpriteAssetScript* sprites,
                             AssetLookups& lookups)
{
    // Past this point the element may be read freely, and it may serve as a key into the lookup
    // slots.
    if (c.textElement == nullptr)
        return nullptr;
    // The usual outcome when a text is refreshed with little change: no search and no allocation,
    // and scripts keep seeing the same object. The comparison is by value alone, so a held element
    // stays even if the asset it came from is no longer the record's.
    if (held != nullptr && SameElement(held, *c.textElement))
        return held;
    if (c.elementType == kTextElementTypeSprite && sprites != nullptr)
    {
        DravikObject* list = sprites->spriteInfoList;
        // The sprite at the index is used only if it exists and still reads like the native
        // element. A negative or too large index, an empty entry or an entry edited since all end
        // in a copy below.
        if (list != nullptr && c.spriteIndex >= 0 && c.spriteIndex < dravik_list_count(list))
            if (auto* sprite = *static_cast<TextElementScript**>(dravik_list_element_addr(list, c.spriteIndex)))
                if (SameElement(sprite, *c.textElement))
                    return sprite;
    }
    else if (c.elementType == kTextElementTypeCharacter && font != nullptr && font->m_glyphInfoList != nullptr)
    {
        // A reference, so the assignment after a search fills the slot itself.
        AssetLookups::Found& found = lookups.found[AssetLookups::FoundSlot(c.textElement)];
        if (found.native == c.textElement && found.font == font)
        {
            // A remembered miss skips the list and goes straight to the copy.
            if (found.glyph != nullptr)
                return found.glyph;
        }
        else
        {
            // The list's backing array read directly: the first of its count that reads the same.
            DravikObject* list = font->m_glyphInfoList;
            // The loop is bounded by the list's count and not by the backing array, whose length
            // may exceed it.
            const int32_t n = dravik_list_count(list);
            DravikArray* items = n > 0 ? dravik_list_get_items(list) : nullptr;
            TextElementScript* const* glyphs = items != nullptr ? dravik_array_data<TextElementScript*>(items) : nullptr;
            const int32_t id = c.textElement->id;
            TextElementScript* match = nullptr;
            // The id is compared first as a cheap filter, so the full comparison runs only for
            // glyphs that could match. Null entries are passed over.
            for (int32_t i = 0; glyphs != nullptr && i < n; ++i)
                if (TextElementScript* glyph = glyphs[i]; glyph != nullptr && glyph->id == id && SameElement(glyph, *c.textElement))
                {
                    match = glyph;
                    break;
                }
            // Stored whether or not a glyph was found. A miss costs a walk over the whole list, so
            // it is the result most worth keeping.
            found = {font, c.textElement, match};
            if (match != nullptr)
                return match;
        }
    }
    // Reached when the asset has no equal element. The copy goes neither into the asset's list nor
    // into the lookup slot, so two characters with the same unmatched element each get their own,
    // which the held check then keeps on later refreshes.
    auto* copy = reinterpret_cast<TextElementScript*>(dravik_object_new(AssetLookups::ElementClass(c.elementType == kTextElementTypeSprite)));
    if (copy == nullptr)
        return nullptr;
    const SCV_TextElement& n = *c.textElement;
    copy->id = n.id;
    copy->x = n.x;
    copy->y = n.y;
    copy->width = n.width;
    copy->height = n.height;
    copy->xOffset = n.xOffset;
    copy->yOffset = n.yOffset;
    copy->xAdvance = n.xAdvance;
    copy->scale = n.scale;
    return copy;
}

// From the point size to the visibility flag the native and the script
// record lie alike, field for field with no gap: that run is one copy.
#define VORLA_SAME_FIELD(field)                                                                   \
    static_assert(offsetof(CharacterInfoScript, field) == offsetof(SCV_CharacterInfo, field) && \
                  sizeof(CharacterInfoScript::field) == sizeof(SCV_CharacterInfo::field))
// One check per field of the run, for both offset and size. A field moved, resized or retyped to
// another size on one side only stops the build here instead of shifting every value after it.
VORLA_SAME_FIELD(pointSize);
VORLA_SAME_FIELD(lineNumber);
VORLA_SAME_FIELD(pageNumber);
VORLA_SAME_FIELD(vertexIndex);
VORLA_SAME_FIELD(vertex_TL);
VORLA_SAME_FIELD(vertex_BL);
VORLA_SAME_FIELD(vertex_TR);
VORLA_SAME_FIELD(vertex_BR);
VORLA_SAME_FIELD(topLeft);
VORLA_SAME_FIELD(bottomLeft);
VORLA_SAME_FIELD(topRight);
VORLA_SAME_FIELD(bottomRight);
VORLA_SAME_FIELD(origin);
VORLA_SAME_FIELD(ascender);
VORLA_SAME_FIELD(baseLine);
VORLA_SAME_FIELD(descender);
VORLA_SAME_FIELD(xAdvance);
VORLA_SAME_FIELD(aspectRatio);
VORLA_SAME_FIELD(scale);
VORLA_SAME_FIELD(color);
VORLA_SAME_FIELD(underlineColor);
VORLA_SAME_FIELD(strikethroughColor);
VORLA_SAME_FIELD(highlightColor);
VORLA_SAME_FIELD(style);
// The last field of the run; whatever follows it in the records is outside the bulk copy.
VORLA_SAME_FIELD(isVisible);
#undef VORLA_SAME_FIELD
// The four vertices lie inside the run and are copied as bytes, so their inner fields have to line
// up as well, which the checks on the whole vertices do not show.
static_assert(offsetof(SCV_Vertex, position) == offsetof(VertexRecordScript, position) && offsetof(SCV_Vertex, uv) == offsetof(VertexRecordScript, uv) &&
              offsetof(SCV_Vertex, uv2) == offsetof(VertexRecordScript, uv2) && offsetof(SCV_Vertex, uv4) == offsetof(VertexRecordScript, uv4) &&
              offsetof(SCV_Vertex, color) == offsetof(VertexRecordScript, color) && sizeof(SCV_Vertex) == sizeof(VertexRecordScript));
// With the offsets asserted above, the run begins at byte 64, just after the fields that need
// conversion, and ends at 337, one past the flag at 336. That makes 273 bytes.
constexpr size_t kSameRunBegin = offsetof(SCV_CharacterInfo, pointSize);
constexpr size_t kSameRunEnd = offsetof(SCV_CharacterInfo, isVisible) + sizeof(bool);
// No padding inside the run: the field sizes add up to its length.
static_assert(kSameRunEnd - kSameRunBegin == 4 * sizeof(int32_t) + 4 * sizeof(SCV_Vertex) + 4 * sizeof(Vector3f) + 7 * sizeof(float) +
                                                 4 * sizeof(ColorRGBA32) + sizeof(int32_t) + sizeof(bool));
// 12 + 24 + 4 = 40 bytes, so a vertex has no hidden padding either, and the sum above accounts for
// every byte copied.
static_assert(sizeof(SCV_Vertex) == sizeof(Vector3f) + 3 * sizeof(Vector2f) + sizeof(ColorRGBA32));

// Converts the leading fields one at a time, because several are native pointers that must become
// script objects, then copies the rest in bulk.
void CopyCharacter(CharacterInfoScript& s, const SCV_CharacterInfo& n, AssetLookups& lookups)
{
    s.character = n.character;
    s.index = n.index;
    s.elementType = n.elementType;
    // Both assets are resolved before the element, since ElementOf searches the lists of the
    // script assets stored here.
    s.fontAsset = lookups.Font(n.fontAsset);
    s.spriteAsset = lookups.Sprites(n.spriteAsset);
    // The old element is passed in before it is overwritten, so it can be kept if it still
    // matches.
    s.textElement = ElementOf(n, s.textElement, s.fontAsset, s.spriteAsset, lookups);
    s.spriteIndex = n.spriteIndex;
    s.material = lookups.Wrapper(n.material);
    s.materialReferenceIndex = n.materialReferenceIndex;
    s.isUsingAlternateTypeface = n.isUsingAlternateTypeface;
    // In 16-byte pieces: a single copy of this length becomes a string move, slow to start.
    char* to = reinterpret_cast<char*>(&s) + kSameRunBegin;
    const char* from = reinterpret_cast<const char*>(&n) + kSameRunBegin;
    // 273 / 16 gives 17 whole pieces, or 272 bytes.
    constexpr size_t kPieces = (kSameRunEnd - kSameRunBegin) / 16;
#pragma GCC unroll 32
    for (size_t k = 0; k < kPieces; ++k)
        std::memcpy(to + k * 16, from + k * 16, 16);
    // The remainder is a single byte, the visibility flag. The length is computed from the run and
    // follows it if fields are added.
    std::memcpy(to + kPieces * 16, from + kPieces * 16, kSameRunEnd - kSameRunBegin - kPieces * 16);
}

// The values are given by position, so their order must be that of the fields in LineInfoScript.
// Two neighbours of the same type could be swapped here without any complaint from the compiler.
void CopyLine(LineInfoScript& s, const SCV_LineInfo& n)
{
    s = {n.controlCharacterCount, n.characterCount, n.visibleCharacterCount, n.spaceCount, n.wordCount, n.firstCharacterIndex,
         n.firstVisibleCharacterIndex, n.lastCharacterIndex, n.lastVisibleCharacterIndex, n.length, n.lineHeight, n.ascender,
         n.baseline, n.descender, n.maxAdvance, n.width, n.marginLeft, n.marginRight, n.alignment,
         {V2(n.lineExtents.min), V2(n.lineExtents.max)}};
}

void CopyLink(LinkInfoScript& s, const SCV_LinkInfo& n, TextScript* text)
{
    // The native component serves only as a yes or no; scripts need the managed text, which the
    // caller passes in.
    s.textComponent = n.textComponent != nullptr ? text : nullptr;
    s.hashCode = n.hashCode;
    s.linkIdFirstCharacterIndex = n.linkIdFirstCharacterIndex;
    s.linkIdLength = n.linkIdLength;
    s.linkTextfirstCharacterIndex = n.linkTextfirstCharacterIndex;
    s.linkTextLength = n.linkTextLength;
    // An empty ID is stored as a null array, which LinkGetLinkID turns into an empty string.
    if (n.linkID.empty())
    {
        s.linkID = nullptr;
        return;
    }
    // The array is exactly as long as the native ID, and it is reused when the next ID has the
    // same length.
    s.linkID = Sized(s.linkID, [] { return CorlibClass("Char"); }, n.linkID.size());
    if (s.linkID != nullptr)
        std::memcpy(dravik_array_data<char16_t>(s.linkID), n.linkID.data(), n.linkID.size() * sizeof(char16_t));
}

// The count is copied apart from the streams: each array takes the full length of its own stream,
// which need not equal vertexCount.
void CopyMesh(MeshInfoScript& s, const SCV_MeshInfo& n)
{
    s.mesh = WrapperOf(n.mesh);
    s.vertexCount = n.vertexCount;
    s.vertices = CopyStream<Vector3Script>(s.vertices, ScriptClassOf<Vector3Script>, n.vertices);
    s.normals = CopyStream<Vector3Script>(s.normals, ScriptClassOf<Vector3Script>, n.normals);
    s.tangents = CopyStream<Vector4Script>(s.tangents, ScriptClassOf<Vector4Script>, n.tangents);
    s.uvs0 = CopyStream<Vector2Script>(s.uvs0, ScriptClassOf<Vector2Script>, n.uvs0);
    s.uvs2 = CopyStream<Vector2Script>(s.uvs2, ScriptClassOf<Vector2Script>, n.uvs2);
    s.colors32 = CopyStream<Color32Script>(s.colors32, ScriptClassOf<Color32Script>, n.colors32);
    // Indices are plain 32-bit integers on both sides, so they go through the same byte copy as
    // the vertex data.
    s.triangles = CopyStream<int32_t>(s.triangles, [] { return CorlibClass("Int32"); }, n.triangles);
}

// The first count records through the copy function, the array at the
// native length.
template<class Script, class Native, class Copy>
DravikArray* CopyRecords(DravikArray* array, const char* className, const dynamic_array<Native>& records, int32_t count, Copy copy)
{
    // The array follows the native capacity and not the count, so it does not have to be replaced
    // whenever the text gains or loses a character.
    array = Sized(array, [className] { return RichTextClass(className); }, records.size());
    if (array == nullptr)
        return nullptr;
    Script* out = dravik_array_data<Script>(array);
    // A negative count becomes zero before the cast, which would otherwise turn it into a huge
    // size. With 8 records and a count of 3, the array has 8 elements and 3 are written; the other
    // 5 keep what they held, so readers must go by the count.
    const size_t used = std::min(records.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < used; ++i)
        copy(out[i], records[i]);
    return array;
}

// Every mesh record is in use, so the count is the size of the array.
void CopyMeshes(DravikArray*& array, const dynamic_array<SCV_MeshInfo>& meshes)
{
    array = CopyRecords<MeshInfoScript>(array, "SCV_MeshInfo", meshes, static_cast<int32_t>(meshes.size()), CopyMesh);
}

// Sets nothing: CopyTextInfoScript fills the record and accepts null arrays.
void TextInfoConstruct(TextInfoScript*) {}

// The layout of the class's static data block. The field table takes its offsets from here and the
// class table its size, so a member added here needs an entry in the former to be seen by scripts.
struct TextInfoStatics
{
    Vector2Script s_infinityVectorPositive, s_infinityVectorNegative;
};

struct MeshInfoStatics
{
    Color32Script s_defaultColor;
    Vector3Script s_defaultNormal;
    Vector4Script s_defaultTangent;
};

// The cast is unchecked: Statics has to be the struct whose size the class table gives for this
// class name.
template<class Statics>
Statics& StaticsOf(const char* className)
{
    return *static_cast<Statics*>(dravik_class_get_static_data(RichTextClass(className)));
}

void TextInfoClassConstructor()
{
    auto& s = StaticsOf<TextInfoStatics>("SCV_TextInfo");
    s.s_infinityVectorPositive = {SCV_Math::kLargeExtent, SCV_Math::kLargeExtent};
    s.s_infinityVectorNegative = {-SCV_Math::kLargeExtent, -SCV_Math::kLargeExtent};
}

// Takes the values from the native record, so scripts and the native mesh code see the same
// defaults.
void MeshInfoClassConstructor()
{
    auto& s = StaticsOf<MeshInfoStatics>("SCV_MeshInfo");
    s.s_defaultColor = C32(SCV_MeshInfo::s_defaultColor);
    s.s_defaultNormal = V3(SCV_MeshInfo::s_defaultNormal);
    s.s_defaultTangent = {SCV_MeshInfo::s_defaultTangent.x, SCV_MeshInfo::s_defaultTangent.y, SCV_MeshInfo::s_defaultTangent.z,
                          SCV_MeshInfo::s_defaultTangent.w};
}

// The characters of records first to last (inclusive) of the record's
// `characterInfo`; an index past it raises, as the array read would.
DravikString* CharactersOf(TextInfoScript* info, int32_t first, int32_t last)
{
    dravik_raise_if_null(info);
    std::u16string characters;
    // The range is inclusive, so a first index past the last gives an empty string. That is how an
    // empty link comes out.
    for (int32_t i = first; i <= last; ++i)
    {
        // The limit is the length of the array and not characterCount. The negative test comes
        // before the unsigned cast, and the check runs for each index, so a range that is partly
        // outside raises as soon as it leaves the array.
        if (info->characterInfo == nullptr || i < 0 || uint32_t(i) >= dravik_array_length(info->characterInfo))
            dravik_raise_exception(dravik_get_exception_index_out_of_range());
        characters += dravik_array_data<CharacterInfoScript>(info->characterInfo)[i].character;
    }
    return dravik_string_new_utf16(characters.data(), characters.size());
}

// Value-type methods: the target is the record's data.
DravikString* WordGetWord(WordInfoScript* self)
{
    dravik_raise_if_null(self->textComponent);
    // Both ends belong to the word: first 4 and last 6 give three characters.
    return CharactersOf(TextGetTextInfo(self->textComponent), self->firstCharacterIndex, self->lastCharacterIndex);
}

void LinkSetLinkID(LinkInfoScript* self, DravikArray* text, int32_t startIndex, int32_t length)
{
    // A longer array is kept and only its start is overwritten. A new one does not take over the
    // old characters, as all of the requested length is written below.
    if (self->linkID == nullptr || int64_t(dravik_array_length(self->linkID)) < length)
        self->linkID = dravik_array_new(CorlibClass("Char"), uint32_t(std::max(length, 0)));
    for (int32_t k = 0; k < length; ++k)
    {
        // Checked inside the loop, so a null source raises only if there is something to copy.
        dravik_raise_if_null(text);
        if (startIndex + k < 0 || uint32_t(startIndex + k) >= dravik_array_length(text))
            dravik_raise_exception(dravik_get_exception_index_out_of_range());
        // Characters copied before an index fails stay in the record. linkIdLength is not touched
        // here, and LinkGetLinkID reads by that field.
        dravik_array_data<char16_t>(self->linkID)[k] = dravik_array_data<char16_t>(text)[startIndex + k];
    }
}

DravikString* LinkGetLinkID(LinkInfoScript* self)
{
    if (self->textComponent == nullptr || self->linkID == nullptr)
        return dravik_string_new("");
    // Takes the smaller of the stated length and the array: a length of 5 over an array of 3 gives
    // 3 characters, and a negative length gives none.
    const uint32_t length = std::min(uint32_t(std::max(self->linkIdLength, 0)), dravik_array_length(self->linkID));
    return dravik_string_new_utf16(dravik_array_data<char16_t>(self->linkID), length);
}

DravikString* LinkGetLinkText(LinkInfoScript* self)
{
    dravik_raise_if_null(self->textComponent);
    // Turns start and length into an inclusive range: start 5 and length 3 read 5 to 7, while
    // length 0 reads 5 to 4 and so gives an empty string.
    return CharactersOf(self->textComponent->m_textInfo, self->linkTextfirstCharacterIndex,
                        self->linkTextfirstCharacterIndex + self->linkTextLength - 1);
}

// A managed array of T at the length, keeping the elements that fit; a null
// array keeps none.
void ReallocateArray(DravikClass* element, DravikArray*& array, int32_t length)
{
    if (length < 0)
        dravik_raise_exception(dravik_get_exception_argument_out_of_range("newSize"));
    // A new array is made even when the length is unchanged. The old one is left as it was for
    // anyone else who holds it.
    DravikArray* grown = dravik_array_new(element, uint32_t(length));
    if (array != nullptr)
    {
        const size_t size = size_t(dravik_class_array_element_size(element));
        // Going from 8 to 3 keeps the first 3 elements; going from 3 to 8 keeps all 3 and leaves
        // the other 5 zeroed.
        const uint32_t keep = std::min(dravik_array_length(array), uint32_t(length));
        std::memcpy(dravik_array_addr(grown, size, 0), dravik_array_addr(array, size, 0), size * keep);
    }
    // The array is a reference to the caller's variable, so the caller sees the new array.
    array = grown;
}

// Resize<T>: the growth rules of the native records, over managed arrays.
void TextInfoResize(std::span<DravikClass* const> types, DravikArray*& array, int32_t size)
{
    // The first type argument is the T of the call and gives the element class. A null array is
    // accepted here, unlike in the block variant below, because no length is read from it.
    ReallocateArray(types[0], array, SCV_TextInfo::BlockLength(size));
}

void TextInfoResizeBlock(std::span<DravikClass* const> types, DravikArray*& array, int32_t size, bool isBlockAllocated)
{
    dravik_raise_if_null(array);
    const int32_t length = isBlockAllocated ? SCV_TextInfo::BlockLength(size) : size;
    // Only a different length leads to a new array. A negative length can never equal the array's,
    // so it always reaches ReallocateArray and raises there.
    if (int64_t(dravik_array_length(array)) != length)
        ReallocateArray(types[0], array, length);
}

// The script name is the C++ member's own name, so renaming a member also renames the field that
// scripts look for.
#define VORLA_FIELD(Struct, name, type) {#name, type, offsetof(Struct, name)}

constexpr uint32_t kPublicStatic = kDravikFieldPublic | kDravikFieldStatic;
// Shared by the static constructors of both classes that have static data.
constexpr uint32_t kClassConstructor = kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName;

// The first two entries are static and their offsets count from the static block; the others count
// from the start of the object. The flag alone tells the two apart.
const DravikFieldDefinition kTextInfoFields[] = {
    {"s_infinityVectorPositive", "VorlaEngine.Vector2", offsetof(TextInfoStatics, s_infinityVectorPositive), kPublicStatic},
    {"s_infinityVectorNegative", "VorlaEngine.Vector2", offsetof(TextInfoStatics, s_infinityVectorNegative), kPublicStatic},
    VORLA_FIELD(TextInfoScript, textComponent, "Scrivo.SCV_Text"),
    VORLA_FIELD(TextInfoScript, characterCount, "System.Int32"),
    VORLA_FIELD(TextInfoScript, spriteCount, "System.Int32"),
    VORLA_FIELD(TextInfoScript, spaceCount, "System.Int32"),
    VORLA_FIELD(TextInfoScript, wordCount, "System.Int32"),
    VORLA_FIELD(TextInfoScript, linkCount, "System.Int32"),
    VORLA_FIELD(TextInfoScript, lineCount, "System.Int32"),
    VORLA_FIELD(TextInfoScript, pageCount, "System.Int32"),
    VORLA_FIELD(TextInfoScript, materialCount, "System.Int32"),
    VORLA_FIELD(TextInfoScript, characterInfo, "Scrivo.SCV_CharacterInfo[]"),
    VORLA_FIELD(TextInfoScript, wordInfo, "Scrivo.SCV_WordInfo[]"),
    VORLA_FIELD(TextInfoScript, linkInfo, "Scrivo.SCV_LinkInfo[]"),
    VORLA_FIELD(TextInfoScript, lineInfo, "Scrivo.SCV_LineInfo[]"),
    VORLA_FIELD(TextInfoScript, pageInfo, "Scrivo.SCV_PageInfo[]"),
    VORLA_FIELD(TextInfoScript, meshInfo, "Scrivo.SCV_MeshInfo[]"),
    VORLA_FIELD(TextInfoScript, cachedMeshInfo, "Scrivo.SCV_MeshInfo[]"),
};
// In the Resize signatures !!0 is the method's own type parameter and & passes the array by
// reference, which is how a replaced array gets back to the script.
const DravikMethodDefinition kTextInfoMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&TextInfoConstruct>},
    {".cctor", "System.Void", "", kClassConstructor, DravikThunkFor<&TextInfoClassConstructor>},
    {"Resize", "System.Void", "!!0[]&,System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikGenericThunkFor<&TextInfoResize>,
     {}, 1},
    {"Resize", "System.Void", "!!0[]&,System.Int32,System.Boolean", kDravikMethodPublic | kDravikMethodStatic,
     DravikGenericThunkFor<&TextInfoResizeBlock>, {}, 1},
};

// Describes the vertex embedded four times in each character record.
const DravikFieldDefinition kVertexFields[] = {
    VORLA_FIELD(VertexRecordScript, position, "VorlaEngine.Vector3"), VORLA_FIELD(VertexRecordScript, uv, "VorlaEngine.Vector2"),
    VORLA_FIELD(VertexRecordScript, uv2, "VorlaEngine.Vector2"),      VORLA_FIELD(VertexRecordScript, uv4, "VorlaEngine.Vector2"),
    VORLA_FIELD(VertexRecordScript, color, "VorlaEngine.Color32"),
};

// The element type and the style are declared as plain integers. Fields from pointSize to
// isVisible are those of the bulk copy, so a change to their types has to be made in the native
// record as well.
const DravikFieldDefinition kCharacterFields[] = {
    VORLA_FIELD(CharacterInfoScript, character, "System.Char"),
    VORLA_FIELD(CharacterInfoScript, index, "System.Int32"),
    VORLA_FIELD(CharacterInfoScript, elementType, "System.Int32"),
    VORLA_FIELD(CharacterInfoScript, textElement, "Scrivo.SCV_TextElement"),
    VORLA_FIELD(CharacterInfoScript, fontAsset, "Scrivo.SCV_FontAsset"),
    VORLA_FIELD(CharacterInfoScript, spriteAsset, "Scrivo.SCV_SpriteAsset"),
    VORLA_FIELD(CharacterInfoScript, spriteIndex, "System.Int32"),
    VORLA_FIELD(CharacterInfoScript, material, "VorlaEngine.Material"),
    VORLA_FIELD(CharacterInfoScript, materialReferenceIndex, "System.Int32"),
    VORLA_FIELD(CharacterInfoScript, isUsingAlternateTypeface, "System.Boolean"),
    VORLA_FIELD(CharacterInfoScript, pointSize, "System.Single"),
    VORLA_FIELD(CharacterInfoScript, lineNumber, "System.Int32"),
    VORLA_FIELD(CharacterInfoScript, pageNumber, "System.Int32"),
    VORLA_FIELD(CharacterInfoScript, vertexIndex, "System.Int32"),
    VORLA_FIELD(CharacterInfoScript, vertex_TL, "Scrivo.SCV_Vertex"),
    VORLA_FIELD(CharacterInfoScript, vertex_BL, "Scrivo.SCV_Vertex"),
    VORLA_FIELD(CharacterInfoScript, vertex_TR, "Scrivo.SCV_Vertex"),
    VORLA_FIELD(CharacterInfoScript, vertex_BR, "Scrivo.SCV_Vertex"),
    VORLA_FIELD(CharacterInfoScript, topLeft, "VorlaEngine.Vector3"),
    VORLA_FIELD(CharacterInfoScript, bottomLeft, "VorlaEngine.Vector3"),
    VORLA_FIELD(CharacterInfoScript, topRight, "VorlaEngine.Vector3"),
    VORLA_FIELD(CharacterInfoScript, bottomRight, "VorlaEngine.Vector3"),
    VORLA_FIELD(CharacterInfoScript, origin, "System.Single"),
    VORLA_FIELD(CharacterInfoScript, ascender, "System.Single"),
    VORLA_FIELD(CharacterInfoScript, baseLine, "System.Single"),
    VORLA_FIELD(CharacterInfoScript, descender, "System.Single"),
    VORLA_FIELD(CharacterInfoScript, xAdvance, "System.Single"),
    VORLA_FIELD(CharacterInfoScript, aspectRatio, "System.Single"),
    VORLA_FIELD(CharacterInfoScript, scale, "System.Single"),
    VORLA_FIELD(CharacterInfoScript, color, "VorlaEngine.Color32"),
    VORLA_FIELD(CharacterInfoScript, underlineColor, "VorlaEngine.Color32"),
    VORLA_FIELD(CharacterInfoScript, strikethroughColor, "VorlaEngine.Color32"),
    VORLA_FIELD(CharacterInfoScript, highlightColor, "VorlaEngine.Color32"),
    VORLA_FIELD(CharacterInfoScript, style, "System.Int32"),
    VORLA_FIELD(CharacterInfoScript, isVisible, "System.Boolean"),
};

const DravikMethodDefinition kWordMethods[] = {
    {"GetWord", "System.String", "", kDravikMethodPublic, DravikInstanceThunkFor<&WordGetWord>},
};
// Each signature string has to agree with the parameters of the function behind its thunk, leaving
// out the record itself, which is passed as the target.
const DravikMethodDefinition kLinkMethods[] = {
    {"SetLinkID", "System.Void", "System.Char[],System.Int32,System.Int32", kDravikMethodPublic, DravikInstanceThunkFor<&LinkSetLinkID>},
    {"GetLinkID", "System.String", "", kDravikMethodPublic, DravikInstanceThunkFor<&LinkGetLinkID>},
    {"GetLinkText", "System.String", "", kDravikMethodPublic, DravikInstanceThunkFor<&LinkGetLinkText>},
};
const DravikMethodDefinition kMeshMethods[] = {
    {".cctor", "System.Void", "", kClassConstructor, DravikThunkFor<&MeshInfoClassConstructor>},
};

// The order is also the one in which CopyTextInfoScript fills a word record by position.
const DravikFieldDefinition kWordFields[] = {
    VORLA_FIELD(WordInfoScript, textComponent, "Scrivo.SCV_Text"),
    VORLA_FIELD(WordInfoScript, firstCharacterIndex, "System.Int32"),
    VORLA_FIELD(WordInfoScript, lastCharacterIndex, "System.Int32"),
    VORLA_FIELD(WordInfoScript, characterCount, "System.Int32"),
};

const DravikFieldDefinition kLinkFields[] = {
    VORLA_FIELD(LinkInfoScript, textComponent, "Scrivo.SCV_Text"),
    VORLA_FIELD(LinkInfoScript, hashCode, "System.Int32"),
    VORLA_FIELD(LinkInfoScript, linkIdFirstCharacterIndex, "System.Int32"),
    VORLA_FIELD(LinkInfoScript, linkIdLength, "System.Int32"),
    VORLA_FIELD(LinkInfoScript, linkTextfirstCharacterIndex, "System.Int32"),
    VORLA_FIELD(LinkInfoScript, linkTextLength, "System.Int32"),
    VORLA_FIELD(LinkInfoScript, linkID, "System.Char[]"),
};

const DravikFieldDefinition kExtentsFields[] = {
    VORLA_FIELD(ExtentsScript, min, "VorlaEngine.Vector2"),
    VORLA_FIELD(ExtentsScript, max, "VorlaEngine.Vector2"),
};

// The type strings have to keep to the member types: the offsets come from the compiler, but the
// types are only text here.
const DravikFieldDefinition kLineFields[] = {
    VORLA_FIELD(LineInfoScript, controlCharacterCount, "System.Int32"),
    VORLA_FIELD(LineInfoScript, characterCount, "System.Int32"),
    VORLA_FIELD(LineInfoScript, visibleCharacterCount, "System.Int32"),
    VORLA_FIELD(LineInfoScript, spaceCount, "System.Int32"),
    VORLA_FIELD(LineInfoScript, wordCount, "System.Int32"),
    VORLA_FIELD(LineInfoScript, firstCharacterIndex, "System.Int32"),
    VORLA_FIELD(LineInfoScript, firstVisibleCharacterIndex, "System.Int32"),
    VORLA_FIELD(LineInfoScript, lastCharacterIndex, "System.Int32"),
    VORLA_FIELD(LineInfoScript, lastVisibleCharacterIndex, "System.Int32"),
    VORLA_FIELD(LineInfoScript, length, "System.Single"),
    VORLA_FIELD(LineInfoScript, lineHeight, "System.Single"),
    VORLA_FIELD(LineInfoScript, ascender, "System.Single"),
    VORLA_FIELD(LineInfoScript, baseline, "System.Single"),
    VORLA_FIELD(LineInfoScript, descender, "System.Single"),
    VORLA_FIELD(LineInfoScript, maxAdvance, "System.Single"),
    VORLA_FIELD(LineInfoScript, width, "System.Single"),
    VORLA_FIELD(LineInfoScript, marginLeft, "System.Single"),
    VORLA_FIELD(LineInfoScript, marginRight, "System.Single"),
    VORLA_FIELD(LineInfoScript, alignment, "System.Int32"),
    VORLA_FIELD(LineInfoScript, lineExtents, "Scrivo.Extents"),
};

const DravikFieldDefinition kPageFields[] = {
    VORLA_FIELD(PageInfoScript, firstCharacterIndex, "System.Int32"),
    VORLA_FIELD(PageInfoScript, lastCharacterIndex, "System.Int32"),
    VORLA_FIELD(PageInfoScript, ascender, "System.Single"),
    VORLA_FIELD(PageInfoScript, baseLine, "System.Single"),
    VORLA_FIELD(PageInfoScript, descender, "System.Single"),
};

// The defaults lie in the static block, the rest in each mesh record.
const DravikFieldDefinition kMeshFields[] = {
    {"s_defaultColor", "VorlaEngine.Color32", offsetof(MeshInfoStatics, s_defaultColor), kPublicStatic},
    {"s_defaultNormal", "VorlaEngine.Vector3", offsetof(MeshInfoStatics, s_defaultNormal), kPublicStatic},
    {"s_defaultTangent", "VorlaEngine.Vector4", offsetof(MeshInfoStatics, s_defaultTangent), kPublicStatic},
    VORLA_FIELD(MeshInfoScript, mesh, "VorlaEngine.Mesh"),
    VORLA_FIELD(MeshInfoScript, vertexCount, "System.Int32"),
    VORLA_FIELD(MeshInfoScript, vertices, "VorlaEngine.Vector3[]"),
    VORLA_FIELD(MeshInfoScript, normals, "VorlaEngine.Vector3[]"),
    VORLA_FIELD(MeshInfoScript, tangents, "VorlaEngine.Vector4[]"),
    VORLA_FIELD(MeshInfoScript, uvs0, "VorlaEngine.Vector2[]"),
    VORLA_FIELD(MeshInfoScript, uvs2, "VorlaEngine.Vector2[]"),
    VORLA_FIELD(MeshInfoScript, colors32, "VorlaEngine.Color32[]"),
    VORLA_FIELD(MeshInfoScript, triangles, "System.Int32[]"),
};

#undef VORLA_FIELD

// Not serializable: a stored text keeps only the counts of its text info.
constexpr uint32_t kRecord = kDravikClassPublic | kDravikClassSealed | kDravikClassSequentialLayout | kDravikClassBeforeFieldInit;

// Ties each class name to its size, fields and methods. The two classes with static fields also
// give the size of the block that StaticsOf writes to. The records derive from System.ValueType,
// so their arrays hold them inline, which is what lets CopyRecords write straight into the array
// data.
const DravikClassDefinition kClasses[] = {
    {kRichTextNamespace, "SCV_TextInfo", nullptr, kDravikClassPublic | kDravikClassSerializable, sizeof(TextInfoScript), kTextInfoFields,
     kTextInfoMethods, {}, {}, nullptr, sizeof(TextInfoStatics)},
    {kRichTextNamespace, "SCV_Vertex", "System.ValueType", kRecord, sizeof(VertexRecordScript), kVertexFields},
    {kRichTextNamespace, "SCV_CharacterInfo", "System.ValueType", kRecord, sizeof(CharacterInfoScript), kCharacterFields},
    {kRichTextNamespace, "SCV_WordInfo", "System.ValueType", kRecord, sizeof(WordInfoScript), kWordFields, kWordMethods},
    {kRichTextNamespace, "SCV_LinkInfo", "System.ValueType", kRecord, sizeof(LinkInfoScript), kLinkFields, kLinkMethods},
    {kRichTextNamespace, "Extents", "System.ValueType", kRecord, sizeof(ExtentsScript), kExtentsFields},
    {kRichTextNamespace, "SCV_LineInfo", "System.ValueType", kRecord, sizeof(LineInfoScript), kLineFields},
    {kRichTextNamespace, "SCV_PageInfo", "System.ValueType", kRecord, sizeof(PageInfoScript), kPageFields},
    {kRichTextNamespace, "SCV_MeshInfo", "System.ValueType", kRecord, sizeof(MeshInfoScript), kMeshFields, kMeshMethods, {}, {}, nullptr,
     sizeof(MeshInfoStatics)},
};
} // namespace

void TextResizeInternalArray(std::span<DravikClass* const> types, TextScript*, DravikArray*& array)
{
    dravik_raise_if_null(array);
    // Asks for one more than the current length, so an array whose length is already a power of
    // two still grows: length 16 passes 17. The elements it had are kept.
    ReallocateArray(types[0], array, SCV_TextInfo::NextPowerOfTwo(int32_t(dravik_array_length(array)) + 1));
}

std::span<const DravikClassDefinition> GetTextInfoScriptClasses()
{
    return kClasses;
}

// Leaves the arrays alone, so it can be used by itself where only the numbers are wanted.
void CopyTextInfoCounts(TextInfoScript& record, TextScript* text, const SCV_TextInfo& info)
{
    record.textComponent = text;
    record.characterCount = info.characterCount;
    record.spriteCount = info.spriteCount;
    record.spaceCount = info.spaceCount;
    record.wordCount = info.wordCount;
    record.linkCount = info.linkCount;
    record.lineCount = info.lineCount;
    record.pageCount = info.pageCount;
    record.materialCount = info.materialCount;
}

// Updates a record in place; its old arrays and elements are the input for what can be kept, so
// the record must be either fresh or filled by an earlier copy.
void CopyTextInfoScript(TextInfoScript& record, TextScript* text, const SCV_TextInfo& info)
{
    CopyTextInfoCounts(record, text, info);
    // Lives for this one copy only. Its raw pointers are compared by address, and between copies
    // an asset may change or an address be used again.
    AssetLookups lookups;
    record.characterInfo = CopyRecords<CharacterInfoScript>(record.characterInfo, "SCV_CharacterInfo", info.characterInfo, info.characterCount,
                                                            [&](CharacterInfoScript& s, const SCV_CharacterInfo& n) { CopyCharacter(s, n, lookups); });
    record.wordInfo = CopyRecords<WordInfoScript>(record.wordInfo, "SCV_WordInfo", info.wordInfo, info.wordCount,
                                                  [&](WordInfoScript& s, const SCV_WordInfo& n) {
                                                      // Filled by position, with the managed text standing
                                                      // in for the native component as in the links.
                                                      s = {n.textComponent != nullptr ? text : nullptr, n.firstCharacterIndex,
                                                           n.lastCharacterIndex, n.characterCount};
                                                  });
    record.linkInfo = CopyRecords<LinkInfoScript>(record.linkInfo, "SCV_LinkInfo", info.linkInfo, info.linkCount,
                                                  [&](LinkInfoScript& s, const SCV_LinkInfo& n) { CopyLink(s, n, text); });
    record.lineInfo = CopyRecords<LineInfoScript>(record.lineInfo, "SCV_LineInfo", info.lineInfo, info.lineCount, CopyLine);
    // Pages hold only numbers, so nothing has to be looked up or kept from the old record.
    record.pageInfo = CopyRecords<PageInfoScript>(record.pageInfo, "SCV_PageInfo", info.pageInfo, info.pageCount,
                                                  [](PageInfoScript& s, const SCV_PageInfo& n) {
                                                      s = {n.firstCharacterIndex, n.lastCharacterIndex, n.ascender, n.baseLine, n.descender};
                                                  });
    CopyMeshes(record.meshInfo, info.meshInfo);
    // No cached meshes means a null array, whereas an empty meshInfo gives an array of length
    // zero. Scripts can therefore test the cached one for null.
    if (info.cachedMeshInfo.empty())
        record.cachedMeshInfo = nullptr;
    else
        CopyMeshes(record.cachedMeshInfo, info.cachedMeshInfo);
}

void RefreshTextInfoScript(TextScript* text)
{
    // Does nothing for a text without native state or without a record. It does not make the
    // record, so calling it before one exists is harmless.
    if (const SCV_TextState* state = TextStateOf(text); state != nullptr && text->m_textInfo != nullptr)
        CopyTextInfoScript(*text->m_textInfo, text, state->textInfo);
}

// Makes a separate record with arrays of its own, so later refreshes of the text's record do not
// change it. Without native info there is no record, and the caller gets null.
TextInfoScript* NewTextInfoScript(TextScript* text, const SCV_TextInfo* info)
{
    if (info == nullptr)
        return nullptr;
    auto* record = reinterpret_cast<TextInfoScript*>(dravik_object_new(RichTextClass("SCV_TextInfo")));
    if (record != nullptr)
        CopyTextInfoScript(*record, text, *info);
    return record;
}
} // namespace Scrivo
