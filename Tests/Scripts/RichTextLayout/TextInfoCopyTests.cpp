// The text info copy against a reference copy written the plain way (every
// stream at its full length, every record field by field, every lookup per
// record): over a sequence of layout results, hand-made and laid out, two
// records are copied into, one by each, and after every copy every managed
// array either holds reads byte for byte the same, past the counts too. The
// objects each copy made for itself (element copies, arrays) must pair one
// to one across the sequence, so an array kept by one is kept by the other.
// Between copies both records are written over as a script might.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Markup/TextInfo.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// The copy as it was first written, kept as the reference.
namespace reference
{
DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// Keeps an array whose length matches exactly and otherwise makes a new one, even when the old one
// is longer: 64 records followed by a layout of 4 give a new array of 4. Null counts as a
// mismatch, so length 0 gives an empty array, not null. A new array starts zeroed, without the
// elements and inner arrays the old records held. The copy under test must keep and renew in the
// same cases, or Pairing reports it.
template<class ElementClass>
DravikArray* Sized(DravikArray* array, ElementClass element, size_t length)
{
    if (array != nullptr && dravik_array_length(array) == length)
        return array;
    return dravik_array_new(element(), static_cast<uint32_t>(length));
}

// Copies the whole stream as raw bytes, so Script and Native must have the same size and field
// order. An empty stream skips the memcpy but still leaves a zero-length array in the record.
template<class Script, class Native, class ElementClass>
DravikArray* CopyStream(DravikArray* array, ElementClass element, const dynamic_array<Native>& stream)
{
    array = Sized(array, element, stream.size());
    if (array != nullptr && !stream.empty())
        std::memcpy(dravik_array_data<Script>(array), stream.data(), stream.size() * sizeof(Native));
    return array;
}

ObjectScript* WrapperOf(Object* object)
{
    return object != nullptr ? reinterpret_cast<ObjectScript*>(Scripting::ScriptingWrapperFor(object)) : nullptr;
}

// Goes from a native asset to its script object by way of the instance ID: the live object with
// that ID, its cached wrapper, then a check of the wrapper's class. A failure at any step gives
// null, and the record then names no asset.
template<class Script, class Native>
Script* ScriptAssetOf(const Native* native, const char* className)
{
    if (native == nullptr)
        return nullptr;
    Object* object = Object::IDToPointer(native->GetInstanceID());
    if (object == nullptr)
        return nullptr;
    DravikObject* wrapper = reinterpret_cast<DravikObject*>(Scripting::GetCachedScriptingObject(*object));
    if (wrapper == nullptr || dravik_object_isinst(wrapper, RichTextClass(className)) == nullptr)
        return nullptr;
    Script* script = reinterpret_cast<Script*>(wrapper);
    // The script must also point back at this very native asset, so an ID that leads to the script
    // of another asset gives null.
    return script->native == native ? script : nullptr;
}

// Compares by value with ==, so 0.0 and -0.0 count as the same element and a NaN would match
// nothing.
bool SameElement(const TextElementScript* s, const SCV_TextElement& n)
{
    return s->id == n.id && s->x == n.x && s->y == n.y && s->width == n.width && s->height == n.height && s->xOffset == n.xOffset &&
           s->yOffset == n.yOffset && s->xAdvance == n.xAdvance && s->scale == n.scale;
}

// Chooses the script element for a record in a fixed order: null for no native element, the
// element the record already holds, an equal one from the asset's list, and last a new copy.
// Changing this order changes which object a script sees, even where the values are equal.
TextElementScript* ElementOf(const SCV_CharacterInfo& c, TextElementScript* held, FontAssetScript* font, SpriteAssetScript* sprites)
{
    if (c.textElement == nullptr)
        return nullptr;
    // The held element is tried before the lists, so a record that already has a fitting element
    // keeps the same object from copy to copy. Once a script has changed a field of it, the values
    // differ and the search goes on below.
    if (held != nullptr && SameElement(held, *c.textElement))
        return held;
    if (c.elementType == kTextElementTypeSprite && sprites != nullptr)
    {
        // For a sprite only the list entry at spriteIndex is looked at. An index outside the list,
        // an empty entry or one with other values leads to a copy, even if an equal sprite stands
        // elsewhere in the list.
        DravikObject* list = sprites->spriteInfoList;
        if (list != nullptr && c.spriteIndex >= 0 && c.spriteIndex < dravik_list_count(list))
            if (auto* sprite = *static_cast<TextElementScript**>(dravik_list_element_addr(list, c.spriteIndex)))
                if (SameElement(sprite, *c.textElement))
                    return sprite;
    }
    else if (c.elementType == kTextElementTypeCharacter && font != nullptr && font->m_glyphInfoList != nullptr)
    {
        // Glyphs have no index to go by, so the list is searched from the front and the first
        // equal entry wins. Empty entries are stepped over.
        DravikObject* list = font->m_glyphInfoList;
        for (int32_t i = 0; i < dravik_list_count(list); ++i)
            if (auto* glyph = *static_cast<TextElementScript**>(dravik_list_element_addr(list, i)))
                if (SameElement(glyph, *c.textElement))
                    return glyph;
    }
    // Nothing fitted, so the record gets an element of its own. A sprite's copy is a plain
    // SCV_TextElement and any other's an SCV_Glyph; Comparer checks that both copies choose the
    // same class.
    auto* copy = reinterpret_cast<TextElementScript*>(
        dravik_object_new(RichTextClass(c.elementType == kTextElementTypeSprite ? "SCV_TextElement" : "SCV_Glyph")));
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

void CopyVertex(VertexRecordScript& s, const SCV_Vertex& n)
{
    s.position = {n.position.x, n.position.y, n.position.z};
    s.uv = {n.uv.x, n.uv.y};
    s.uv2 = {n.uv2.x, n.uv2.y};
    s.uv4 = {n.uv4.x, n.uv4.y};
    s.color = {n.color.r, n.color.g, n.color.b, n.color.a};
}

Vector3Script V3(const Vector3f& v) { return {v.x, v.y, v.z}; }
Vector2Script V2(const Vector2f& v) { return {v.x, v.y}; }
Color32Script C32(const ColorRGBA32& c) { return {c.r, c.g, c.b, c.a}; }

void CopyCharacter(CharacterInfoScript& s, const SCV_CharacterInfo& n)
{
    s.character = n.character;
    s.index = n.index;
    s.elementType = n.elementType;
    s.fontAsset = ScriptAssetOf<FontAssetScript>(n.fontAsset, "SCV_FontAsset");
    s.spriteAsset = ScriptAssetOf<SpriteAssetScript>(n.spriteAsset, "SCV_SpriteAsset");
    // Must come after the two assets are set, because ElementOf searches the lists of the scripts
    // just stored in this record. It also reads the old s.textElement as the held element before
    // the assignment replaces it.
    s.textElement = ElementOf(n, s.textElement, s.fontAsset, s.spriteAsset);
    s.spriteIndex = n.spriteIndex;
    s.material = WrapperOf(n.material);
    s.materialReferenceIndex = n.materialReferenceIndex;
    s.isUsingAlternateTypeface = n.isUsingAlternateTypeface;
    s.pointSize = n.pointSize;
    s.lineNumber = n.lineNumber;
    s.pageNumber = n.pageNumber;
    s.vertexIndex = n.vertexIndex;
    CopyVertex(s.vertex_TL, n.vertex_TL);
    CopyVertex(s.vertex_BL, n.vertex_BL);
    CopyVertex(s.vertex_TR, n.vertex_TR);
    CopyVertex(s.vertex_BR, n.vertex_BR);
    s.topLeft = V3(n.topLeft);
    s.bottomLeft = V3(n.bottomLeft);
    s.topRight = V3(n.topRight);
    s.bottomRight = V3(n.bottomRight);
    s.origin = n.origin;
    s.ascender = n.ascender;
    s.baseLine = n.baseLine;
    s.descender = n.descender;
    s.xAdvance = n.xAdvance;
    s.aspectRatio = n.aspectRatio;
    s.scale = n.scale;
    s.color = C32(n.color);
    s.underlineColor = C32(n.underlineColor);
    s.strikethroughColor = C32(n.strikethroughColor);
    s.highlightColor = C32(n.highlightColor);
    s.style = n.style;
    s.isVisible = n.isVisible;
}

void CopyLine(LineInfoScript& s, const SCV_LineInfo& n)
{
    s.controlCharacterCount = n.controlCharacterCount;
    s.characterCount = n.characterCount;
    s.visibleCharacterCount = n.visibleCharacterCount;
    s.spaceCount = n.spaceCount;
    s.wordCount = n.wordCount;
    s.firstCharacterIndex = n.firstCharacterIndex;
    s.firstVisibleCharacterIndex = n.firstVisibleCharacterIndex;
    s.lastCharacterIndex = n.lastCharacterIndex;
    s.lastVisibleCharacterIndex = n.lastVisibleCharacterIndex;
    s.length = n.length;
    s.lineHeight = n.lineHeight;
    s.ascender = n.ascender;
    s.baseline = n.baseline;
    s.descender = n.descender;
    s.maxAdvance = n.maxAdvance;
    s.width = n.width;
    s.marginLeft = n.marginLeft;
    s.marginRight = n.marginRight;
    s.alignment = n.alignment;
    s.lineExtents = {V2(n.lineExtents.min), V2(n.lineExtents.max)};
}

void CopyLink(LinkInfoScript& s, const SCV_LinkInfo& n, TextScript* text)
{
    // The native component only decides between null and not null; the object stored is the text
    // script passed in.
    s.textComponent = n.textComponent != nullptr ? text : nullptr;
    s.hashCode = n.hashCode;
    s.linkIdFirstCharacterIndex = n.linkIdFirstCharacterIndex;
    s.linkIdLength = n.linkIdLength;
    s.linkTextfirstCharacterIndex = n.linkTextfirstCharacterIndex;
    s.linkTextLength = n.linkTextLength;
    // A link without an id gets a null array, unlike the empty mesh streams, which get arrays of
    // length 0. The old array is let go, so the next id in this record gets a new one even if its
    // length is the same as before.
    if (n.linkID.empty())
    {
        s.linkID = nullptr;
        return;
    }
    s.linkID = Sized(s.linkID, [] { return CorlibClass("Char"); }, n.linkID.size());
    if (s.linkID != nullptr)
        std::memcpy(dravik_array_data<char16_t>(s.linkID), n.linkID.data(), n.linkID.size() * sizeof(char16_t));
}

void CopyMesh(MeshInfoScript& s, const SCV_MeshInfo& n)
{
    s.mesh = WrapperOf(n.mesh);
    // vertexCount is copied as a plain number and does not limit the streams below, which are
    // copied at their full native length.
    s.vertexCount = n.vertexCount;
    s.vertices = CopyStream<Vector3Script>(s.vertices, ScriptClassOf<Vector3Script>, n.vertices);
    s.normals = CopyStream<Vector3Script>(s.normals, ScriptClassOf<Vector3Script>, n.normals);
    s.tangents = CopyStream<Vector4Script>(s.tangents, ScriptClassOf<Vector4Script>, n.tangents);
    s.uvs0 = CopyStream<Vector2Script>(s.uvs0, ScriptClassOf<Vector2Script>, n.uvs0);
    s.uvs2 = CopyStream<Vector2Script>(s.uvs2, ScriptClassOf<Vector2Script>, n.uvs2);
    s.colors32 = CopyStream<Color32Script>(s.colors32, ScriptClassOf<Color32Script>, n.colors32);
    s.triangles = CopyStream<int32_t>(s.triangles, [] { return CorlibClass("Int32"); }, n.triangles);
}

// Sizes the script array by the native array's length, not by the count, and copies only the
// records in use. Records past the count keep what they held if the array was kept, and are zero
// if it is new; the comparison covers them as well.
template<class Script, class Native, class Copy>
DravikArray* CopyRecords(DravikArray* array, const char* className, const dynamic_array<Native>& records, int32_t count, Copy copy)
{
    array = Sized(array, [className] { return RichTextClass(className); }, records.size());
    if (array == nullptr)
        return nullptr;
    Script* out = dravik_array_data<Script>(array);
    // Holds the count between 0 and the array's length: a count of 70 over 64 records copies 64,
    // and a negative count copies none.
    const size_t used = std::min(records.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < used; ++i)
        copy(out[i], records[i]);
    return array;
}

void CopyMeshes(DravikArray*& array, const dynamic_array<SCV_MeshInfo>& meshes)
{
    // The array's own length is passed as the count, so here no mesh record is left as it was.
    array = CopyRecords<MeshInfoScript>(array, "SCV_MeshInfo", meshes, static_cast<int32_t>(meshes.size()), CopyMesh);
}

void CopyTextInfoScript(TextInfoScript& record, TextScript* text, const SCV_TextInfo& info)
{
    CopyTextInfoCounts(record, text, info);
    record.characterInfo = CopyRecords<CharacterInfoScript>(record.characterInfo, "SCV_CharacterInfo", info.characterInfo, info.characterCount,
                                                            CopyCharacter);
    record.wordInfo = CopyRecords<WordInfoScript>(record.wordInfo, "SCV_WordInfo", info.wordInfo, info.wordCount,
                                                  [&](WordInfoScript& s, const SCV_WordInfo& n) {
                                                      s.textComponent = n.textComponent != nullptr ? text : nullptr;
                                                      s.firstCharacterIndex = n.firstCharacterIndex;
                                                      s.lastCharacterIndex = n.lastCharacterIndex;
                                                      s.characterCount = n.characterCount;
                                                  });
    record.linkInfo = CopyRecords<LinkInfoScript>(record.linkInfo, "SCV_LinkInfo", info.linkInfo, info.linkCount,
                                                  [&](LinkInfoScript& s, const SCV_LinkInfo& n) { CopyLink(s, n, text); });
    record.lineInfo = CopyRecords<LineInfoScript>(record.lineInfo, "SCV_LineInfo", info.lineInfo, info.lineCount, CopyLine);
    record.pageInfo = CopyRecords<PageInfoScript>(record.pageInfo, "SCV_PageInfo", info.pageInfo, info.pageCount,
                                                  [](PageInfoScript& s, const SCV_PageInfo& n) {
                                                      s.firstCharacterIndex = n.firstCharacterIndex;
                                                      s.lastCharacterIndex = n.lastCharacterIndex;
                                                      s.ascender = n.ascender;
                                                      s.baseLine = n.baseLine;
                                                      s.descender = n.descender;
                                                  });
    CopyMeshes(record.meshInfo, info.meshInfo);
    // With no cached meshes the field becomes null, while an empty meshInfo becomes an array of
    // length 0. When the cached meshes come back, the arrays are made anew.
    if (info.cachedMeshInfo.empty())
        record.cachedMeshInfo = nullptr;
    else
        CopyMeshes(record.cachedMeshInfo, info.cachedMeshInfo);
}
} // namespace reference

// What lies at a pointer-sized slot of a record.
enum class SlotKind
{
    Shared,    // an object both copies must name alike (assets, materials, the text)
    Element,   // a text element: the same shared one, or copies each made, paired
    Array,     // an array each record owns: paired, same length, same bytes
};
// Tells Comparer where a record holds a pointer and how to judge it. The slots of one record must
// be listed by rising offset, because Bytes walks the record once from front to back.
struct PointerSlot
{
    size_t offset;
    SlotKind kind;
    // Used for Array slots only, to turn a length into a byte count; the other kinds give 0.
    size_t elementSize;   // of the array's elements
};

// Pairs the objects the reference copy made with those the copy under test
// made, one to one over the whole sequence. A paired object is kept alive,
// so no later object takes its address.
struct Pairing
{
    // Both directions are needed. With forward alone, two arrays of the reference could both pair
    // with a single array of the copy under test and go unnoticed.
    std::map<const void*, const void*> forward, backward;
    std::vector<uint32_t> handles;
    Pairing() = default;
    // The destructor frees the handles, so a second Pairing with the same list would free each of
    // them again.
    Pairing(const Pairing&) = delete;
    ~Pairing()
    {
        for (uint32_t handle : handles)
            dravik_gchandle_free(handle);
    }
    // True if a and b are new to each other or were paired before. emplace leaves an existing
    // entry alone: after (A, X), the pair (A, Y) finds A still mapped to X and gives false, which
    // is how an array kept by one copy and renewed by the other shows up.
    bool Pair(const void* a, const void* b)
    {
        auto [f, newA] = forward.emplace(a, b);
        auto [g, newB] = backward.emplace(b, a);
        // An object gets its handle only when it is first entered, so pairing the same two again
        // on a later copy adds none.
        for (auto [object, made] : {std::pair{a, newA}, std::pair{b, newB}})
            if (made)
                handles.push_back(dravik_gchandle_new(static_cast<DravikObject*>(const_cast<void*>(object)), false));
        return f->second == b && g->second == a;
    }
};

// Compares a record of the reference, passed first as a, with the same record of the copy under
// test, passed as b. One Comparer serves a whole sequence, because its pairing has to remember
// which objects earlier copies made.
struct Comparer
{
    Pairing pairing;
    // Names the record being compared for the failure messages. It is set before Bytes runs, and
    // arrays inside a record report under that record's name.
    std::string where;

    // Splits a record into stretches of plain bytes and pointer slots. With 8-byte pointers, a
    // 24-byte record with one slot at 8 has bytes 0 to 7 compared, then the pointer judged by its
    // kind, then bytes 16 to 23 compared.
    void Bytes(const uint8_t* a, const uint8_t* b, size_t size, std::span<const PointerSlot> slots)
    {
        size_t at = 0;
        // Compares up to `end` and reports only the first difference, then jumps to the end of the
        // stretch, so one wrong field gives one message and the stretches after it are still
        // checked. Bytes are stricter than ==: 0.0 and -0.0 differ here.
        auto plain = [&](size_t end) {
            for (; at < end; ++at)
                if (a[at] != b[at])
                {
                    ADD_FAILURE() << where << ": byte " << at << " reads " << int(b[at]) << ", the reference " << int(a[at]);
                    at = end;
                    return;
                }
        };
        for (const PointerSlot& slot : slots)
        {
            plain(slot.offset);
            void* pa = nullptr;
            void* pb = nullptr;
            std::memcpy(&pa, a + slot.offset, sizeof(void*));
            std::memcpy(&pb, b + slot.offset, sizeof(void*));
            Pointers(pa, pb, slot);
            at = slot.offset + sizeof(void*);
        }
        plain(size);
    }

    void Pointers(void* a, void* b, const PointerSlot& slot)
    {
        // A null on one side is right only with a null on the other, and then there is nothing
        // more to follow.
        if (a == nullptr || b == nullptr)
        {
            EXPECT_EQ(a == nullptr, b == nullptr) << where << ": slot at " << slot.offset;
            return;
        }
        switch (slot.kind)
        {
        case SlotKind::Shared:
            EXPECT_EQ(a, b) << where << ": slot at " << slot.offset;
            return;
        case SlotKind::Element:
        {
            // The same object on both sides is right for a glyph or sprite from an asset's list.
            // If it is already in the pairing, one of the two copies made it for itself, and the
            // other record must not name it.
            if (a == b)
            {
                EXPECT_FALSE(pairing.forward.count(a) != 0 || pairing.backward.count(b) != 0)
                    << where << ": an element copy of one named by the other";
                return;
            }
            // Two different objects must be partners from the start. If one copy keeps its element
            // while the other makes a new one, the kept one is still paired with the old partner
            // and this fails, even though the values are equal.
            EXPECT_TRUE(pairing.Pair(a, b)) << where << ": element copies do not pair";
            auto* ea = static_cast<TextElementScript*>(a);
            auto* eb = static_cast<TextElementScript*>(b);
            EXPECT_EQ(dravik_object_get_class(&ea->header), dravik_object_get_class(&eb->header)) << where;
            // Starts at id to leave out the object header, which belongs to the runtime and need
            // not be alike in two objects; the class was compared just above.
            EXPECT_EQ(std::memcmp(&ea->id, &eb->id, sizeof(TextElementScript) - offsetof(TextElementScript, id)), 0) << where << ": element";
            return;
        }
        case SlotKind::Array:
        {
            // Each record needs its own array, or a write through one record would show up in the
            // other.
            EXPECT_NE(a, b) << where << ": an array shared by both records";
            EXPECT_TRUE(pairing.Pair(a, b)) << where << ": arrays do not pair (one kept, the other made anew)";
            auto* xa = static_cast<DravikArray*>(a);
            auto* xb = static_cast<DravikArray*>(b);
            // Stops here on a length mismatch, because the memcmp below takes its size from the
            // first array and would read past the end of a shorter second one.
            ASSERT_EQ(dravik_array_length(xa), dravik_array_length(xb)) << where;
            EXPECT_EQ(dravik_object_get_class(reinterpret_cast<DravikObject*>(xa)), dravik_object_get_class(reinterpret_cast<DravikObject*>(xb)))
                << where;
            const size_t bytes = dravik_array_length(xa) * slot.elementSize;
            if (bytes != 0)
            {
                EXPECT_EQ(std::memcmp(dravik_array_data<uint8_t>(xa), dravik_array_data<uint8_t>(xb), bytes), 0) << where << ": array bytes";
            }
            return;
        }
        }
    }

    // Two record arrays of one field: each element's bytes and slots, up to
    // fields bytes of each (0: the whole record). Padding after the last
    // field holds whatever a struct copy carried and no script can read it.
    void Records(DravikArray* a, DravikArray* b, size_t size, std::span<const PointerSlot> slots, const char* name,
                 size_t fields = 0)
    {
        where = name;
        if (a == nullptr || b == nullptr)
        {
            EXPECT_EQ(a == nullptr, b == nullptr) << name;
            return;
        }
        EXPECT_NE(a, b);
        EXPECT_TRUE(pairing.Pair(a, b)) << name << ": arrays do not pair (one kept, the other made anew)";
        // Leaves only this call, so the record arrays of the other fields are still compared.
        ASSERT_EQ(dravik_array_length(a), dravik_array_length(b)) << name;
        for (uint32_t i = 0; i < dravik_array_length(a); ++i)
        {
            where = std::string(name) + "[" + std::to_string(i) + "]";
            // The step from record to record is the full size, while `fields` only shortens the
            // part that is compared.
            Bytes(dravik_array_data<uint8_t>(a) + i * size, dravik_array_data<uint8_t>(b) + i * size, fields != 0 ? fields : size, slots);
        }
    }

    // Compares two whole text infos: the counts as one block, then each record array with its own
    // slot table. A pointer field added to a record type needs a slot here, or its address is
    // compared as plain bytes and fails wherever each copy made its own object.
    void Records(const TextInfoScript& a, const TextInfoScript& b)
    {
        where = "counts";
        EXPECT_EQ(a.textComponent, b.textComponent);
        // Covers everything from characterCount up to characterInfo in a single compare, so it
        // relies on the plain fields lying between those two.
        EXPECT_EQ(std::memcmp(&a.characterCount, &b.characterCount, offsetof(TextInfoScript, characterInfo) - offsetof(TextInfoScript, characterCount)), 0);
        const PointerSlot characterSlots[] = {{offsetof(CharacterInfoScript, textElement), SlotKind::Element, 0},
                                              {offsetof(CharacterInfoScript, fontAsset), SlotKind::Shared, 0},
                                              {offsetof(CharacterInfoScript, spriteAsset), SlotKind::Shared, 0},
                                              {offsetof(CharacterInfoScript, material), SlotKind::Shared, 0}};
        const PointerSlot wordSlots[] = {{offsetof(WordInfoScript, textComponent), SlotKind::Shared, 0}};
        const PointerSlot linkSlots[] = {{offsetof(LinkInfoScript, textComponent), SlotKind::Shared, 0},
                                         {offsetof(LinkInfoScript, linkID), SlotKind::Array, sizeof(char16_t)}};
        const PointerSlot meshSlots[] = {{offsetof(MeshInfoScript, mesh), SlotKind::Shared, 0},
                                         {offsetof(MeshInfoScript, vertices), SlotKind::Array, sizeof(Vector3Script)},
                                         {offsetof(MeshInfoScript, normals), SlotKind::Array, sizeof(Vector3Script)},
                                         {offsetof(MeshInfoScript, tangents), SlotKind::Array, sizeof(Vector4Script)},
                                         {offsetof(MeshInfoScript, uvs0), SlotKind::Array, sizeof(Vector2Script)},
                                         {offsetof(MeshInfoScript, uvs2), SlotKind::Array, sizeof(Vector2Script)},
                                         {offsetof(MeshInfoScript, colors32), SlotKind::Array, sizeof(Color32Script)},
                                         {offsetof(MeshInfoScript, triangles), SlotKind::Array, sizeof(int32_t)}};
        Records(a.characterInfo, b.characterInfo, sizeof(CharacterInfoScript), characterSlots, "characterInfo");
        // Ends the comparison after characterCount. With an 8-byte pointer and three 4-byte ints
        // the fields take 20 bytes, and alignment brings the record to 24; the last 4 are the
        // padding.
        Records(a.wordInfo, b.wordInfo, sizeof(WordInfoScript), wordSlots, "wordInfo",
                offsetof(WordInfoScript, characterCount) + sizeof(int32_t));
        Records(a.linkInfo, b.linkInfo, sizeof(LinkInfoScript), linkSlots, "linkInfo");
        Records(a.lineInfo, b.lineInfo, sizeof(LineInfoScript), {}, "lineInfo");
        Records(a.pageInfo, b.pageInfo, sizeof(PageInfoScript), {}, "pageInfo");
        Records(a.meshInfo, b.meshInfo, sizeof(MeshInfoScript), meshSlots, "meshInfo");
        Records(a.cachedMeshInfo, b.cachedMeshInfo, sizeof(MeshInfoScript), meshSlots, "cachedMeshInfo");
    }
};

// A script's writes between copies, the same on both records: every plain
// byte of every array overwritten (past the counts too), some elements
// dropped, the fields of some element copies changed.
struct Scribbler
{
    // The start of the byte pattern. It differs from copy to copy, so a byte left over from an
    // earlier round does not look like one from the latest.
    uint8_t value;

    // Gives byte k the value `value + k`, wrapping at 256: with 46 the bytes read 46, 47, 48 and
    // so on. The offsets in `pointers` are left out, since a made-up address there would be
    // followed by the collector and by the next copy.
    void Plain(uint8_t* at, size_t size, std::initializer_list<size_t> pointers)
    {
        for (size_t k = 0; k < size; ++k)
        {
            bool pointer = false;
            for (size_t p : pointers)
                pointer = pointer || (k >= p && k < p + sizeof(void*));
            if (!pointer)
                at[k] = uint8_t(value + k);
        }
    }
    // Scribbles over each record of an array, with the pattern starting again at each record. The
    // offsets are those of the record's pointer fields, and what these point to is written
    // separately.
    template<class Script>
    void Array(DravikArray* array, std::initializer_list<size_t> pointers = {})
    {
        if (array == nullptr)
            return;
        for (uint32_t i = 0; i < dravik_array_length(array); ++i)
            Plain(reinterpret_cast<uint8_t*>(dravik_array_data<Script>(array) + i), sizeof(Script), pointers);
    }
    // Treats the array as one run of plain bytes, so the pattern goes on across its elements. It
    // must not be used on arrays whose elements hold pointers.
    void Stream(DravikArray* array, size_t elementSize)
    {
        if (array != nullptr)
            Plain(dravik_array_data<uint8_t>(array), dravik_array_length(array) * elementSize, {});
    }
    // Every third record's element dropped, every fifth's changed when it
    // is an element copy (a list glyph is left to the list's owner).
    void Characters(DravikArray* array, const std::vector<DravikObject*>& shared)
    {
        if (array == nullptr)
            return;
        CharacterInfoScript* records = dravik_array_data<CharacterInfoScript>(array);
        for (uint32_t i = 0; i < dravik_array_length(array); ++i)
        {
            // Records 1, 4, 7 and so on lose their element; 2, 12 and 17 have theirs changed,
            // while 7 and 22 fit both rules and are dropped. A changed xAdvance makes SameElement
            // refuse the held element, so the next copy has to search or make another. List
            // objects are left alone because both records name the same one, and it would be
            // changed twice.
            TextElementScript*& element = records[i].textElement;
            if (i % 3 == 1)
                element = nullptr;
            else if (i % 5 == 2 && element != nullptr &&
                     std::find(shared.begin(), shared.end(), reinterpret_cast<DravikObject*>(element)) == shared.end())
                element->xAdvance += 1.0f;
        }
    }
    // Writes over one whole record. It must do exactly the same to both records of a pair, as the
    // next comparison takes them to be alike in all that a copy leaves untouched.
    void Record(TextInfoScript& r, const std::vector<DravikObject*>& shared)
    {
        Characters(r.characterInfo, shared);
        Array<CharacterInfoScript>(r.characterInfo, {offsetof(CharacterInfoScript, textElement), offsetof(CharacterInfoScript, fontAsset),
                                                     offsetof(CharacterInfoScript, spriteAsset), offsetof(CharacterInfoScript, material)});
        Array<WordInfoScript>(r.wordInfo, {offsetof(WordInfoScript, textComponent)});
        Array<LinkInfoScript>(r.linkInfo, {offsetof(LinkInfoScript, textComponent), offsetof(LinkInfoScript, linkID)});
        // The id arrays hang off the link records, so they are reached one by one; links without
        // an id have null here, which Stream passes over.
        if (r.linkInfo != nullptr)
            for (uint32_t i = 0; i < dravik_array_length(r.linkInfo); ++i)
                Stream(dravik_array_data<LinkInfoScript>(r.linkInfo)[i].linkID, sizeof(char16_t));
        Array<LineInfoScript>(r.lineInfo);
        Array<PageInfoScript>(r.pageInfo);
        for (DravikArray* meshes : {r.meshInfo, r.cachedMeshInfo})
        {
            if (meshes == nullptr)
                continue;
            for (uint32_t i = 0; i < dravik_array_length(meshes); ++i)
            {
                MeshInfoScript& m = dravik_array_data<MeshInfoScript>(meshes)[i];
                // The only plain field of a mesh record that is written. It is set by name, so the
                // mesh and stream pointers beside it stay whole.
                m.vertexCount = int32_t(value) * 7;
                Stream(m.vertices, sizeof(Vector3Script));
                Stream(m.normals, sizeof(Vector3Script));
                Stream(m.tangents, sizeof(Vector4Script));
                Stream(m.uvs0, sizeof(Vector2Script));
                Stream(m.uvs2, sizeof(Vector2Script));
                Stream(m.colors32, sizeof(Color32Script));
                Stream(m.triangles, sizeof(int32_t));
            }
        }
    }
};

// One hand-made layout result: sizes are the native arrays' lengths, counts
// the records in use; the characters' elements name the glyphs of `glyphs`
// (a font), the sprites, a free-standing element or nothing, in turn.
struct Shape
{
    const char* name;
    // The count may be larger than the length, as 70 over 64 in one of the shapes, which tests
    // that a copy stops at the end of the array.
    int32_t characters, characterLength;
    int32_t words, wordLength;
    // linkIdLength is the base length of an id: Make gives links with an odd index one character
    // more, and some links none.
    int32_t links, linkLength, linkIdLength;
    int32_t lines, lineLength;
    int32_t pages, pageLength;
    std::vector<int32_t> meshVertices;        // one stream length per mesh info
    std::vector<int32_t> cachedMeshVertices;  // empty: no cached copy
    // Fixes all random content and also shifts which kind of element each character gets. Two
    // shapes with the same numbers and seed are equal in content, though made as separate objects.
    uint32_t seed;
    int32_t glyphOffset;                      // which glyph the first character takes
};

// Holds the assets, materials and elements that the hand-made records point to. MakeAssets has to
// run before Make, and these objects must outlive the infos made from them, which keep bare
// pointers.
struct TextInfoCopy : ComponentTest
{
    SCV_FontAsset* listedFont = nullptr;     // its script lists glyphs
    SCV_FontAsset* unlistedFont = nullptr;   // no asset: records name no script
    SCV_SpriteAsset* sprites = nullptr;
    SpriteAssetScript* spriteScript = nullptr;
    std::vector<Material*> materials;
    std::vector<SCV_TextElement*> looseElements;
    std::vector<DravikObject*> shared;       // list glyphs and sprites: not the copies'
    ScrivaneUGUIScript* owner = nullptr;
    int32_t fontOwnId = 0;
    DravikObject* fontOwnList = nullptr;

    // The shared test font and its script as they were.
    void TearDown() override
    {
        // MakeAssets may have stopped at an assertion. It sets listedFont only after the owner and
        // its font script were found, so a non-null listedFont means both can be used here.
        if (listedFont != nullptr)
        {
            listedFont->SetInstanceID(fontOwnId);
            owner->base.m_fontAsset->m_glyphInfoList = fontOwnList;
        }
        for (SCV_TextElement* e : looseElements)
            delete e;
        // Comes last, because the restoring above still goes through the owner component.
        ComponentTest::TearDown();
    }

    // One in eight values is 0.0, one in eight -0.0, and the rest are multiples of 1/16 from -625
    // to 625, which a float holds exactly. The signed zeros catch a copy that skips a write
    // because == finds the values equal: the sign bit would stay wrong.
    static float Value(std::mt19937& random)
    {
        // Whole and fractional values, signed zeros among them.
        switch (random() % 8)
        {
        case 0:
            return 0.0f;
        case 1:
            return -0.0f;
        default:
            return float(int32_t(random() % 20001) - 10000) / 16.0f;
        }
    }

    // The font's glyphs listed in its script as a loaded asset's are: an
    // empty slot and a glyph that differs from the font's first.
    void MakeAssets()
    {
        SCV_FontAsset& font = TestFont();
        owner = NewComponent(u"", &font);
        ASSERT_NE(owner, nullptr);
        FontAssetScript* script = owner->base.m_fontAsset;
        ASSERT_NE(script, nullptr);
        Object* asset = reinterpret_cast<ObjectScript*>(script)->m_CachedPtr;
        ASSERT_NE(asset, nullptr);
        listedFont = &font;
        fontOwnId = font.GetInstanceID();
        fontOwnList = script->m_glyphInfoList;
        // The font takes over the ID of its asset object, because ScriptAssetOf starts from the
        // native font's ID. Without this the lookup could not reach the script whose list is
        // filled below.
        font.SetInstanceID(asset->GetInstanceID());
        DravikClass* glyphClass = RichTextClass("SCV_Glyph");
        DravikObject* list = dravik_list_new(glyphClass, 0);
        // Puts an empty entry at the very front, so a search that does not check for null fails at
        // once.
        dravik_list_add(list, static_cast<DravikObject*>(nullptr));
        bool first = true;
        for (const SCV_Glyph* n : font.glyphInfoList())
        {
            // The first glyph goes in twice, one unit too tall and then as it is. The list reads
            // null, the altered glyph, glyph 0, glyph 1 and so on, so glyph k stands at k + 2 and
            // a copy that takes the position for granted names the wrong object.
            for (int copies = first ? 2 : 1; copies > 0; --copies)
            {
                auto* glyph = reinterpret_cast<TextElementScript*>(dravik_object_new(glyphClass));
                *glyph = {glyph->header, n->id, n->x, n->y, n->width, n->height, n->xOffset, n->yOffset, n->xAdvance, n->scale};
                if (first && copies == 2)
                    glyph->height += 1.0f;
                dravik_list_add(list, reinterpret_cast<DravikObject*>(glyph));
                // Remembered so that Scribbler does not change an object that both records may
                // name.
                shared.push_back(reinterpret_cast<DravikObject*>(glyph));
            }
            first = false;
        }
        script->m_glyphInfoList = list;

        unlistedFont = new SCV_FontAsset();

        sprites = new SCV_SpriteAsset();
        for (int k = 0; k < 3; ++k)
        {
            SCV_Sprite& sprite = sprites->spriteInfoList.emplace_back();
            sprite.id = k;
            sprite.width = sprite.height = 20.0f + float(k);
            sprite.xAdvance = 22.0f;
            sprite.scale = 1.0f;
        }
        DravikClass* sheetClass = RichTextClass("SCV_SpriteAsset");
        spriteScript = reinterpret_cast<SpriteAssetScript*>(CreateScriptableObjectInstance(dravik_class_get_type_object(sheetClass)));
        ASSERT_NE(spriteScript, nullptr);
        // The tests force collections between copies, and the fixture's own pointer is not
        // something to rely on for keeping a managed object alive; the handle does that.
        dravik_gchandle_new(reinterpret_cast<DravikObject*>(spriteScript), false);
        // Both links are needed for ScriptAssetOf to succeed: the ID set below leads from the
        // native asset to the script, and this pointer leads back.
        spriteScript->native = sprites;
        sprites->SetInstanceID(reinterpret_cast<ObjectScript*>(spriteScript)->m_CachedPtr->GetInstanceID());
        // The list holds sprites 0 and 1 as they are; sprite 2's differs.
        DravikClass* spriteClass = RichTextClass("SCV_Sprite");
        DravikObject* spriteList = dravik_list_new(spriteClass, 0);
        for (const SCV_Sprite& n : sprites->spriteInfoList)
        {
            auto* s = reinterpret_cast<TextElementScript*>(dravik_object_new(spriteClass));
            *s = {s->header, n.id, n.x, n.y, n.width, n.height, n.xOffset, n.yOffset, n.xAdvance, n.id == 2 ? 2.0f : n.scale};
            dravik_list_add(spriteList, reinterpret_cast<DravikObject*>(s));
            shared.push_back(reinterpret_cast<DravikObject*>(s));
        }
        // Sprite 2 has scale 2 in this list and 1 in the native asset, so SameElement refuses it
        // and a record naming it gets a copy.
        spriteScript->spriteInfoList = spriteList;

        materials = {NewPlainMaterial("First face"), NewPlainMaterial("Second face")};
        for (int k = 0; k < 2; ++k)
        {
            // These are in no list, so a record naming one ends up with a copy of its own. Their
            // advances, 4 and 5, tell the two apart by value as well as by id.
            auto* loose = new SCV_TextElement();
            loose->id = 900 + k;
            loose->width = 3.0f;
            loose->xAdvance = 4.0f + float(k);
            looseElements.push_back(loose);
        }
    }

    // Makes character record i of a shape. The raw fill comes first and the named fields after it,
    // since some of them may lie in the filled range and must end up with usable values.
    void Fill(SCV_CharacterInfo& c, int32_t i, const Shape& shape, std::mt19937& random)
    {
        uint8_t* raw = reinterpret_cast<uint8_t*>(&c);
        constexpr size_t begin = offsetof(SCV_CharacterInfo, pointSize);
        constexpr size_t end = offsetof(SCV_CharacterInfo, isVisible);
        // Writes random floats over everything from pointSize up to isVisible, so a field the copy
        // forgets is likely to show. This holds only while that range contains no pointer or other
        // field that must not take arbitrary bits.
        for (size_t at = begin; at + sizeof(float) <= end; at += sizeof(float))
        {
            const float v = Value(random);
            std::memcpy(raw + at, &v, sizeof v);
        }
        c.isVisible = random() % 2 == 0;
        c.index = i;
        c.lineNumber = i / 7;
        c.pageNumber = i / 20;
        c.vertexIndex = 4 * i;
        c.isUsingAlternateTypeface = i % 11 == 3;
        c.materialReferenceIndex = i % 3;
        // Records 0, 1 and 2 get the first material, the second and none, and so on in threes, so
        // a copy that carries the last material over to the next record is found out.
        c.material = i % 3 == 2 ? nullptr : materials[size_t(i % 3)];
        c.spriteAsset = nullptr;
        c.spriteIndex = 0;
        c.elementType = kTextElementTypeCharacter;
        c.fontAsset = listedFont;
        const auto& glyphs = listedFont->glyphInfoList();
        // The seed shifts the cycle of nine. With seed 1, records 0 to 2 take listed glyphs, 3 a
        // glyph in the unlisted font, 4 and 5 sprites, 6 a loose element and 7 nothing.
        switch ((i + shape.seed) % 9)
        {
        case 0:
        case 1:
        case 2:
        case 3:
            // Seven glyphs in turn: each found again later in the copy.
            c.textElement = glyphs[size_t(i % 7 + shape.glyphOffset) % glyphs.size()];
            break;
        case 4:
            // A glyph the list lacks: the font's own, in a font of no asset.
            c.fontAsset = unlistedFont;
            c.textElement = glyphs[size_t(i * 3 + shape.glyphOffset) % glyphs.size()];
            break;
        case 5:
        case 6:
            c.elementType = kTextElementTypeSprite;
            c.spriteAsset = sprites;
            // Taken in turn, index 0 and 1 find their sprite in the list, 2 finds one with another
            // scale, and 3 finds no entry. The last two lead to copies.
            c.spriteIndex = (i / 2) % 4;   // 3 is past the list
            // Index 3 wraps to native sprite 0, which is listed, but a copy is still due, since
            // the lookup goes by index alone. The address points into the list's storage, so the
            // list must not grow after this.
            c.textElement = &sprites->spriteInfoList[size_t(c.spriteIndex) % sprites->spriteInfoList.size()];
            // Half of the sprite records name a font as well, which must not make the copy search
            // that font's glyphs.
            c.fontAsset = i % 2 == 0 ? listedFont : nullptr;
            break;
        case 7:
            // In the listed font, yet in no list: a copy of its own each time.
            c.textElement = looseElements[size_t(i) % looseElements.size()];
            break;
        default:
            c.textElement = nullptr;
            c.fontAsset = nullptr;
            break;
        }
        c.character = c.textElement != nullptr ? char16_t(c.textElement->id) : u'\n';
    }

    // Fills every stream of a mesh at the given length, with the vertex attributes seen as plain
    // runs of floats: 3 for each position and normal, 4 for each tangent, 2 for each uv.
    void Fill(SCV_MeshInfo& mesh, int32_t vertices, std::mt19937& random)
    {
        auto fill = [&](auto& stream, size_t length, size_t floats) {
            // The new elements hold no set value, so the loop below has to write all of them, or
            // the two copies would compare leftover memory.
            stream.resize_uninitialized(length);
            float* at = reinterpret_cast<float*>(stream.data());
            for (size_t k = 0; k < length * floats; ++k)
                at[k] = Value(random);
        };
        fill(mesh.vertices, size_t(vertices), 3);
        fill(mesh.normals, size_t(vertices), 3);
        fill(mesh.tangents, size_t(vertices), 4);
        fill(mesh.uvs0, size_t(vertices), 2);
        fill(mesh.uvs2, size_t(vertices), 2);
        mesh.colors32.resize_uninitialized(size_t(vertices));
        for (ColorRGBA32& c : mesh.colors32)
            c = ColorRGBA32(uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random()));
        // Six indices for four vertices, as for quads: 32 vertices give 48. The triangle array
        // thus has a length different from the other streams.
        mesh.triangles.resize_uninitialized(size_t(vertices / 4 * 6));
        for (int32_t& t : mesh.triangles)
            t = int32_t(random() % 4096);
        // Half the stream length, so 16 for 32 vertices. A copy that took vertexCount for the
        // length would leave the second half behind and fail.
        mesh.vertexCount = vertices / 2;
    }

    // Builds one layout result from a shape. The generator is seeded from the shape alone, so the
    // same shape gives the same content each time; adding or removing a random() call changes all
    // that is made after it.
    std::unique_ptr<SCV_TextInfo> Make(const Shape& shape)
    {
        auto info = std::make_unique<SCV_TextInfo>();
        std::mt19937 random(shape.seed);
        info->textComponent = &owner->base;
        info->characterCount = shape.characters;
        info->spriteCount = shape.characters / 4;
        info->spaceCount = shape.characters / 5;
        info->wordCount = shape.words;
        info->linkCount = shape.links;
        info->lineCount = shape.lines;
        info->pageCount = shape.pages;
        info->materialCount = int32_t(shape.meshVertices.size());
        // Cleared before the resize, so that all elements start from the default given here and
        // not from what a new text info may already contain.
        info->characterInfo.clear();
        info->characterInfo.resize_initialized(size_t(shape.characterLength), SCV_CharacterInfo());
        // Past the count too: what a longer text left there.
        for (int32_t i = 0; i < shape.characterLength; ++i)
            Fill(info->characterInfo[size_t(i)], i, shape, random);
        info->wordInfo.clear();
        info->wordInfo.resize_initialized(size_t(shape.wordLength), SCV_WordInfo());
        // Records 3, 7, 11 and so on have no component, so both the null and the non-null case
        // come up.
        for (int32_t i = 0; i < shape.wordLength; ++i)
            info->wordInfo[size_t(i)] = {i % 4 == 3 ? nullptr : &owner->base, i * 3, i * 3 + 2, int32_t(random() % 9)};
        info->linkInfo.resize(size_t(shape.linkLength));
        for (int32_t i = 0; i < shape.linkLength; ++i)
        {
            SCV_LinkInfo& link = info->linkInfo[size_t(i)];
            link.textComponent = i % 3 == 2 ? nullptr : &owner->base;
            link.hashCode = int32_t(random());
            link.linkIdFirstCharacterIndex = i;
            // Holds the shape's base length even where the id below is longer or empty. With 4,
            // links 0 to 3 get ids of 4, 0, 4 and 5 characters, so a copy has to size the array by
            // linkID itself.
            link.linkIdLength = shape.linkIdLength;
            link.linkTextfirstCharacterIndex = i + 1;
            link.linkTextLength = 2;
            // Every fourth link without an id.
            link.linkID.resize_initialized(i % 4 == 1 ? 0 : size_t(shape.linkIdLength + i % 2), 0);
            for (char16_t& c : link.linkID)
                c = char16_t(u'a' + random() % 26);
        }
        info->lineInfo.clear();
        info->lineInfo.resize_initialized(size_t(shape.lineLength), SCV_LineInfo());
        for (SCV_LineInfo& line : info->lineInfo)
        {
            line.characterCount = int32_t(random() % 50);
            line.lastVisibleCharacterIndex = int32_t(random() % 50);
            line.alignment = int32_t(random() % 1000);
            line.width = Value(random);
            line.marginRight = Value(random);
            line.lineExtents = Extents({Value(random), Value(random)}, {Value(random), Value(random)});
        }
        info->pageInfo.clear();
        info->pageInfo.resize_initialized(size_t(shape.pageLength), SCV_PageInfo());
        for (SCV_PageInfo& page : info->pageInfo)
            page = {int32_t(random() % 99), int32_t(random() % 99), Value(random), Value(random), Value(random)};
        info->meshInfo.clear();
        for (int32_t vertices : shape.meshVertices)
            Fill(info->meshInfo.emplace_back(), vertices, random);
        for (int32_t vertices : shape.cachedMeshVertices)
            Fill(info->cachedMeshInfo.emplace_back(), vertices, random);
        return info;
    }
};

// Each copy into the reference's record and the record under test, then
// every byte compared, then both written over alike.
void CopyAndCompare(TextInfoScript& expected, TextInfoScript& actual, TextScript* text, const SCV_TextInfo& info, Comparer& compare,
                    const std::vector<DravikObject*>& shared, uint8_t scribble, const char* name)
{
    SCOPED_TRACE(name);
    // Both copies read the same native info and write only to their own record, so what differs
    // afterwards comes from the copying alone.
    reference::CopyTextInfoScript(expected, text, info);
    CopyTextInfoScript(actual, text, info);
    compare.Records(expected, actual);
    // Two Scribblers with the same start byte leave the same pattern in both records, after the
    // comparison has read them. Anything the next copy should have written and did not then shows
    // as scribble on one side only.
    Scribbler{scribble}.Record(expected, shared);
    Scribbler{scribble}.Record(actual, shared);
    // What either record let go of is collected before the next copy.
    dravik_gc_collect(0);
}

// Records kept alive for the test.
struct Records
{
    std::vector<uint32_t> handles;
    Records() = default;
    // Copying would leave two owners for the same handles, each freeing them.
    Records(const Records&) = delete;
    ~Records()
    {
        for (uint32_t handle : handles)
            dravik_gchandle_free(handle);
    }
    // Gives back the pointer it was given, so it can wrap the call that makes the record. A null
    // gets no handle and is left for the caller to check.
    TextInfoScript* Keep(TextInfoScript* record)
    {
        if (record != nullptr)
            handles.push_back(dravik_gchandle_new(reinterpret_cast<DravikObject*>(record), false));
        return record;
    }
    // The new record has all its array fields null, so the first copy into it has to make each
    // array.
    TextInfoScript* New() { return Keep(reinterpret_cast<TextInfoScript*>(dravik_object_new(RichTextClass("SCV_TextInfo")))); }
};
} // namespace

TEST_F(TextInfoCopy, EveryArrayReadsAsTheReferenceCopyOverASequenceOfLayouts)
{
    MakeAssets();
    // An assertion that fails inside MakeAssets returns only from MakeAssets, so the test has to
    // ask before it uses the assets.
    ASSERT_FALSE(HasFatalFailure());
    // name, characters/length, words/length, links/length/id, lines/length, pages/length, meshes, cached, seed, glyph offset
    const Shape shapes[] = {
        {"first", 5, 8, 2, 4, 0, 0, 0, 1, 4, 1, 2, {32}, {}, 1, 0},
        {"grown", 40, 64, 7, 8, 2, 4, 3, 3, 4, 1, 2, {256}, {}, 2, 0},
        {"same length, other content", 40, 64, 6, 8, 2, 4, 3, 3, 4, 1, 2, {256}, {}, 3, 5},
        {"same content again", 40, 64, 6, 8, 2, 4, 3, 3, 4, 1, 2, {256}, {}, 3, 5},
        {"fewer in use, same lengths", 12, 64, 2, 8, 1, 4, 5, 1, 4, 1, 2, {256}, {}, 4, 1},
        {"shrunk", 3, 4, 1, 2, 0, 4, 0, 1, 2, 1, 1, {16}, {}, 5, 2},
        {"empty", 0, 4, 0, 2, 0, 4, 0, 0, 2, 0, 1, {16}, {}, 6, 0},
        {"no arrays", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, {}, 7, 0},
        {"links and materials", 30, 32, 5, 8, 6, 8, 4, 2, 4, 1, 2, {128, 64, 16}, {}, 8, 3},
        {"more meshes, cached copy", 30, 32, 5, 8, 6, 8, 6, 2, 4, 1, 2, {128, 64, 16, 8}, {128, 64, 16, 8}, 9, 7},
        {"pages", 60, 64, 12, 16, 3, 8, 2, 9, 16, 3, 4, {256, 64}, {256, 64}, 10, 2},
        {"cached copy gone", 60, 64, 12, 16, 3, 8, 2, 9, 16, 3, 4, {256, 64}, {}, 11, 2},
        {"counts past the lengths", 70, 64, 20, 16, 9, 8, 2, 20, 16, 5, 4, {256}, {}, 12, 4},
        {"large", 1100, 1356, 150, 256, 10, 16, 7, 40, 64, 3, 4, {4096, 512}, {4096}, 13, 9},
        {"back to few", 4, 1356, 1, 256, 1, 16, 2, 1, 64, 1, 4, {4096, 512}, {4096}, 14, 9},
    };
    // All results are made before the first copy and live through both passes, so the second pass
    // copies the very same content into records that come from the last shape instead of empty
    // ones.
    std::vector<std::unique_ptr<SCV_TextInfo>> infos;
    for (const Shape& shape : shapes)
        infos.push_back(Make(shape));
    TextScript* text = &owner->base;
    Records records;
    // The order of the shapes matters, as these two records carry their arrays from one shape to
    // the next. "same length, other content" can keep the arrays of "grown", for instance, while
    // "shrunk" must replace them.
    TextInfoScript* expected = records.New();
    TextInfoScript* actual = records.New();
    // One Comparer for both passes, so an array kept over several shapes is held against the
    // partner it had at the start.
    Comparer compare;
    // Wraps at 256: the first copy uses 46, the eighth 249, the ninth 22. As 29 is odd, no value
    // comes back within 256 steps, so the 30 copies all use different patterns.
    uint8_t scribble = 17;
    // Twice through, and once more from the start with the records kept.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < infos.size(); ++i)
            CopyAndCompare(*expected, *actual, text, *infos[i], compare, shared, scribble += 29, shapes[i].name);
    // A record new at each copy, as NewTextInfoScript gives.
    for (size_t i = 0; i < infos.size(); ++i)
    {
        TextInfoScript* fresh = records.New();
        // Gets its handle before the reference copy below allocates, since an allocation may start
        // a collection.
        TextInfoScript* made = records.Keep(NewTextInfoScript(text, infos[i].get()));
        ASSERT_NE(made, nullptr);
        // A new Comparer for each shape is enough, because records made from nothing have no
        // earlier arrays that could have been kept.
        Comparer once;
        reference::CopyTextInfoScript(*fresh, text, *infos[i]);
        SCOPED_TRACE(shapes[i].name);
        once.Records(*fresh, *made);
    }
}

// The same over texts laid out by the canvas text itself: markup, links,
// wrapped lines, growing and shrinking.
TEST_F(TextInfoCopy, EveryArrayReadsAsTheReferenceCopyOverLaidOutTexts)
{
    MakeAssets();
    ASSERT_FALSE(HasFatalFailure());
    ScrivaneUGUIScript* t = owner;
    t->base.m_isRichText = true;
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {120.0f, 400.0f});
    TextComputeMarginSize(&t->base);
    // The second and third texts differ only in the case of the last letter, so the lengths stay
    // while one glyph changes. The empty text comes between longer ones, and the first text
    // returns at the end, when the records have held much longer ones.
    const char16_t* texts[] = {
        u"ab",
        u"abc def ghi jkl mno pqr stu vwx yz",
        u"abc def ghi jkl mno pqr stu vwx yZ",
        u"a<link=one>bc</link> d <link=second>efg</link>",
        u"",
        u"x",
        u"<b>bold</b> <i>italic</i> <u>under</u> <s>struck</s> <mark>marked</mark> plain words on and on",
        u"one\ntwo\nthree\nfour\nfive\nsix\nseven\neight\nnine\nten",
        u"ab",
    };
    // The records start empty and then go through all the texts twice, so the second pass begins
    // with the arrays the last text left.
    Records records;
    TextInfoScript* expected = records.New();
    TextInfoScript* actual = records.New();
    Comparer compare;
    uint8_t scribble = 3;
    for (int pass = 0; pass < 2; ++pass)
        for (const char16_t* content : texts)
        {
            TextSetText(&t->base, dravik_string_new_utf16(content, std::char_traits<char16_t>::length(content)));
            // The layout has to be done before textInfo is read; without this the copies would not
            // see the text just set.
            Settle();
            // Asked for again after each layout instead of being kept from the text before.
            const SCV_TextState* state = TextStateOf(&t->base);
            ASSERT_NE(state, nullptr);
            // Narrows each UTF-16 unit to a char for the trace message. That is enough here,
            // because the texts are plain ASCII.
            const std::string name(content, content + std::char_traits<char16_t>::length(content));
            CopyAndCompare(*expected, *actual, &t->base, state->textInfo, compare, shared, scribble += 41, name.c_str());
        }
}
