// Everything a layout leaves for scripts and meshes, compared with a table
// written once from the layout as it stood before its per-run shortcuts:
// every field of every character, line, word and link record, and every
// mesh info's whole buffers (the unused tail included), for texts with
// markup, sizes, links, decorations, sprites, wrapping and alignments on a
// world and a canvas text. Each text is laid out a second time after
// another one of another length, and must leave the same records.
//
// The table holds one hash per record (FNV-1a of its printed fields), so a
// mismatch names the record and prints what it holds now.
// VORLA_WRITE_LAID_OUT_RECORDS=1 rewrites the table instead of comparing.
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Runtime/Graphics/Texture.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/RichText/Text/TextMeshGenerator.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
constexpr const char* kRecordTablePath = VORLA_SOURCE_DIR "/Tests/Scripts/RichTextLayout/laid_out_records.txt";

struct Case
{
    const char* name;
    const char16_t* content;
    bool wrap;
    float width;
    int32_t alignment;
};

const Case kCases[] = {
    {"reading", u"Meter 1:  3.00 m/s 20.5 C 41.0 %RH  412 ppm", true, 160.0f, 257},
    {"styles", u"<b>Bold</b> <i>slant</i> <color=#FF8000>warm</color> <size=150%>Big</size> x<sup>2</sup> y<sub>3</sub> <smallcaps>Caps</smallcaps>",
     true, 150.0f, 257},
    {"decorated", u"<u>under <color=#00FF00>green</color> line</u> <s>str<size=120%>uck</size> out</s> <mark=#FFFF0040>lit up</mark> end", true,
     110.0f, 258},
    {"links", u"Go <link=\"home\">to <b>home</b></link> or <link=back>back <u>now</u></link>.", false, 400.0f, 257},
    {"sprites", u"a<sprite=0>b <sprite=1> c<sprite index=0>", false, 300.0f, 257},
    {"wrapped", u"AVATAR WAVE over the lazy dog, then naps again and again.\nNext line", true, 95.0f, 264},
    {"spacing", u"<mspace=12>mono</mspace> <cspace=3>spread</cspace> <voffset=4>up</voffset> <rotate=20>turn</rotate> <uppercase>loud</uppercase> "
                u"<lowercase>QUIET</lowercase>",
     true, 140.0f, 516},
    {"indents", u"<indent=10%>indented words that wrap</indent> <line-height=30>tall lines here</line-height> <margin=5>inside</margin>", true, 100.0f,
     513},
    {"longword", u"Incomprehensibilities<u>abound</u> everywhere", true, 70.0f, 1025},
    // Breaks saved before and inside tags that shift, fade, bind or stop parsing, rewound to on the next line.
    {"tagwrap",
     u"one <nobr>kept together words</nobr> <voffset=5>raised words that wrap</voffset> <noparse><i>as text</noparse> tail "
     u"<alpha=#80>faded words wrap</alpha> <font-weight=700>heavy words</font-weight> <size=80%>small <color=red>red</color> end</size>",
     true, 90.0f, 257},
    // A no-break run wider than the line, from its first letter and after a word.
    {"nobrrun", u"<nobr>nobreakrunwiderthanitsline here</nobr> and <nobr>then one more long unbroken run</nobr> end", true, 60.0f, 257},
};

void Put(std::string& out, float v)
{
    char s[32];
    std::snprintf(s, sizeof(s), " %.9g", v);
    out += s;
}

void Put(std::string& out, int64_t v)
{
    out += ' ';
    out += std::to_string(v);
}

void Put(std::string& out, const Vector3f& v)
{
    Put(out, v.x);
    Put(out, v.y);
    Put(out, v.z);
}

void Put(std::string& out, const Vector2f& v)
{
    Put(out, v.x);
    Put(out, v.y);
}

void Put(std::string& out, ColorRGBA32 c)
{
    Put(out, int64_t(c.r));
    Put(out, int64_t(c.g));
    Put(out, int64_t(c.b));
    Put(out, int64_t(c.a));
}

void Put(std::string& out, const SCV_Vertex& v)
{
    Put(out, v.position);
    Put(out, v.uv);
    Put(out, v.uv2);
    Put(out, v.uv4);
    Put(out, v.color);
}

// settled: without what a record keeps from an earlier layout (a hidden
// one's vertices and vertex index, a character's sprite asset and index,
// a sprite's second coordinates).
std::string RecordLine(const SCV_CharacterInfo& r, const SCV_TextInfo& info, const SCV_FontAsset* font, bool settled)
{
    std::string out;
    Put(out, int64_t(r.character));
    Put(out, int64_t(r.index));
    Put(out, int64_t(r.elementType));
    // The element by its code or sprite index, the font by whether it is the
    // text's, the material by which reference draws it.
    Put(out, r.textElement != nullptr ? int64_t(r.textElement->id) : -1);
    Put(out, r.fontAsset == nullptr ? int64_t(-1) : int64_t(r.fontAsset == font));
    if (!settled || r.elementType == kTextElementTypeSprite)
    {
        Put(out, int64_t(r.spriteAsset != nullptr));
        Put(out, int64_t(r.spriteIndex));
    }
    Put(out, int64_t(r.material != nullptr && r.materialReferenceIndex >= 0 && r.materialReferenceIndex < info.materialCount));
    Put(out, int64_t(r.materialReferenceIndex));
    Put(out, int64_t(r.isUsingAlternateTypeface));
    Put(out, r.pointSize);
    Put(out, int64_t(r.lineNumber));
    Put(out, int64_t(r.pageNumber));
    for (const Vector3f* p : {&r.topLeft, &r.bottomLeft, &r.topRight, &r.bottomRight})
        Put(out, *p);
    for (float f : {r.origin, r.ascender, r.baseLine, r.descender, r.xAdvance, r.aspectRatio, r.scale})
        Put(out, f);
    for (ColorRGBA32 c : {r.color, r.underlineColor, r.strikethroughColor, r.highlightColor})
        Put(out, c);
    Put(out, int64_t(r.style));
    Put(out, int64_t(r.isVisible));
    if (settled && !r.isVisible)
        return out;
    Put(out, int64_t(r.vertexIndex));
    for (const SCV_Vertex* v : {&r.vertex_TL, &r.vertex_BL, &r.vertex_TR, &r.vertex_BR})
    {
        SCV_Vertex shown = *v;
        if (settled && r.elementType == kTextElementTypeSprite)
            shown.uv2 = Vector2f(0.0f, 0.0f);
        Put(out, shown);
    }
    return out;
}

std::string LineLine(const SCV_LineInfo& l)
{
    std::string out;
    for (int32_t v : {l.controlCharacterCount, l.characterCount, l.visibleCharacterCount, l.spaceCount, l.wordCount, l.firstCharacterIndex,
                      l.firstVisibleCharacterIndex, l.lastCharacterIndex, l.lastVisibleCharacterIndex, l.alignment})
        Put(out, int64_t(v));
    for (float f : {l.length, l.lineHeight, l.ascender, l.baseline, l.descender, l.maxAdvance, l.width, l.marginLeft, l.marginRight})
        Put(out, f);
    Put(out, l.lineExtents.min);
    Put(out, l.lineExtents.max);
    return out;
}

std::string WordLine(const SCV_WordInfo& w)
{
    std::string out;
    Put(out, int64_t(w.textComponent != nullptr));
    for (int32_t v : {w.firstCharacterIndex, w.lastCharacterIndex, w.characterCount})
        Put(out, int64_t(v));
    return out;
}

std::string LinkLine(const SCV_LinkInfo& k)
{
    std::string out;
    Put(out, int64_t(k.textComponent != nullptr));
    for (int32_t v : {k.hashCode, k.linkIdFirstCharacterIndex, k.linkIdLength, k.linkTextfirstCharacterIndex, k.linkTextLength})
        Put(out, int64_t(v));
    for (char16_t c : k.GetLinkID())
        Put(out, int64_t(c));
    return out;
}

// The whole buffers: a tail left from a longer text shows here. settled:
// the used vertices only (those off the zero position), by index, as the
// buffers' sizes and unused slots depend on the texts before; the second
// coordinates only where glyphs draw (sprites keep a record's earlier ones).
std::string MeshLine(const SCV_MeshInfo& m, bool settled, bool glyphs)
{
    std::string out;
    Put(out, int64_t(m.vertexCount));
    if (!settled)
        Put(out, int64_t(m.vertices.size()));
    for (size_t i = 0; i < m.vertices.size(); ++i)
    {
        if (settled && m.vertices[i] == Vector3f(0.0f, 0.0f, 0.0f))
            continue;
        if (settled)
            Put(out, int64_t(i));
        Put(out, m.vertices[i]);
        if (i < m.uvs0.size())
            Put(out, m.uvs0[i]);
        if (i < m.uvs2.size() && (!settled || glyphs))
            Put(out, m.uvs2[i]);
        if (i < m.colors32.size())
            Put(out, m.colors32[i]);
    }
    return out;
}

std::string Hash(const std::string& line)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : line)
    {
        h ^= c;
        h *= 1099511628211ull;
    }
    char s[20];
    std::snprintf(s, sizeof(s), "%016" PRIx64, h);
    return s;
}

// "counts", then one entry a record: its section and index, then its printed fields.
std::vector<std::pair<std::string, std::string>> Entries(TextScript* t, bool settled)
{
    const SCV_TextInfo& info = TextStateOf(t)->textInfo;
    std::vector<std::pair<std::string, std::string>> entries;
    std::string counts;
    for (int32_t v : {info.characterCount, info.spriteCount, info.spaceCount, info.wordCount, info.linkCount, info.lineCount, info.pageCount,
                      info.materialCount})
        Put(counts, int64_t(v));
    entries.emplace_back("counts", counts);
    for (int32_t i = 0; i < info.characterCount; ++i)
        entries.emplace_back("character " + std::to_string(i), RecordLine(info.characterInfo[i], info, TextFontAsset(t), settled));
    for (int32_t i = 0; i < info.lineCount; ++i)
        entries.emplace_back("line " + std::to_string(i), LineLine(info.lineInfo[i]));
    for (int32_t i = 0; i < info.wordCount; ++i)
        entries.emplace_back("word " + std::to_string(i), WordLine(info.wordInfo[i]));
    for (int32_t i = 0; i < info.linkCount; ++i)
        entries.emplace_back("link " + std::to_string(i), LinkLine(info.linkInfo[i]));
    for (int32_t i = 0; i < info.materialCount && i < static_cast<int32_t>(info.meshInfo.size()); ++i)
        entries.emplace_back("mesh " + std::to_string(i), MeshLine(info.meshInfo[i], settled, i == 0));
    return entries;
}

struct LaidOutRecords : ComponentTest
{
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> captured;
    SpriteAssetScript* sprites = nullptr;

    static void SetText(TextScript* t, const char16_t* content)
    {
        const std::u16string_view view(content);
        TextSetText(t, dravik_string_new_utf16(view.data(), view.size()));
    }

    // Two sprites of different boxes on a sheet of its own material; kept
    // for the run, as the script asset that points at them is.
    SpriteAssetScript* Sprites()
    {
        if (sprites != nullptr)
            return sprites;
        auto* sheet = new SCV_SpriteAsset();
        sheet->material = NewPlainMaterial("Sheet");
        sheet->spriteSheet = dynamic_pptr_cast<Texture>(NewAtlas()->m_CachedPtr);
        for (int k = 0; k < 2; ++k)
        {
            SCV_Sprite& s = sheet->spriteInfoList.emplace_back();
            s.id = k;
            s.x = 1.0f + k;
            s.y = 0.5f * k;
            s.width = 20.0f + 4.0f * k;
            s.height = 20.0f - 2.0f * k;
            s.xOffset = 0.5f * k;
            s.yOffset = 16.0f + k;
            s.xAdvance = 20.0f + 3.0f * k;
            s.scale = 1.0f + 0.25f * k;
        }
        DravikClass* klass = dravik_class_from_name(dravik_image_loaded(kRichTextAssembly), "Scrivo", "SCV_SpriteAsset");
        sprites = reinterpret_cast<SpriteAssetScript*>(CreateScriptableObjectInstance(dravik_class_get_type_object(klass)));
        EXPECT_NE(sprites, nullptr);
        if (sprites == nullptr)
            return nullptr;
        dravik_gchandle_new(reinterpret_cast<DravikObject*>(sprites), false);
        sprites->native = sheet;
        return sprites;
    }

    // withSprites: the sprite asset given, whose sheet a world text draws by a sub-object.
    template<class Rebuild>
    void Capture(const std::string& kind, TextScript* t, Rebuild rebuild, bool withSprites)
    {
        t->m_fontSize = 24.0f;
        t->m_spriteAsset = withSprites ? Sprites() : nullptr;
        const size_t count = std::size(kCases);
        for (size_t k = 0; k < count; ++k)
        {
            const Case& c = kCases[k];
            t->m_enableWordWrapping = c.wrap;
            t->m_textAlignment = c.alignment;
            UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(t), {c.width, 200.0f});
            SetText(t, c.content);
            rebuild();
            const SCV_TextInfo& laidOut = TextStateOf(t)->textInfo;
            int32_t spriteRecords = 0;
            for (int32_t i = 0; i < laidOut.characterCount; ++i)
                spriteRecords += laidOut.characterInfo[i].elementType == kTextElementSprite;
            EXPECT_EQ(laidOut.spriteCount, spriteRecords) << kind << " " << c.name;
            const auto first = Entries(t, false);
            const auto firstSettled = Entries(t, true);
            SetText(t, kCases[(k + 1) % count].content);
            rebuild();
            SetText(t, c.content);
            rebuild();
            const auto again = Entries(t, true);
            ASSERT_EQ(firstSettled.size(), again.size()) << kind << " " << c.name;
            for (size_t i = 0; i < again.size(); ++i)
                ASSERT_EQ(firstSettled[i].second, again[i].second) << kind << " " << c.name << " laid out again, " << again[i].first;
            captured[kind + "." + c.name] = first;
        }
    }

    void CompareWithTable()
    {
        if (std::getenv("VORLA_WRITE_LAID_OUT_RECORDS") != nullptr)
        {
            std::ofstream out(kRecordTablePath);
            for (const auto& [name, entries] : captured)
            {
                out << "= " << name << " " << entries.size() << "\n";
                for (const auto& [what, line] : entries)
                    out << what << " " << Hash(line) << "\n";
            }
            return;
        }
        std::map<std::string, std::vector<std::string>> table;
        std::ifstream in(kRecordTablePath);
        std::vector<std::string>* current = nullptr;
        for (std::string line; std::getline(in, line);)
        {
            if (line.rfind("= ", 0) == 0)
            {
                std::istringstream head(line.substr(2));
                std::string name;
                head >> name;
                current = &table[name];
            }
            else if (current != nullptr)
                current->push_back(line);
        }
        ASSERT_FALSE(table.empty()) << "no table at " << kRecordTablePath;
        for (const auto& [name, entries] : captured)
        {
            const auto found = table.find(name);
            ASSERT_NE(found, table.end()) << name;
            ASSERT_EQ(entries.size(), found->second.size()) << name;
            for (size_t i = 0; i < entries.size(); ++i)
                EXPECT_EQ(entries[i].first + " " + Hash(entries[i].second), found->second[i])
                    << name << " " << entries[i].first << " now:" << entries[i].second;
        }
    }
};

TEST_F(LaidOutRecords, WorldAndCanvasTextsLeaveTheTablesRecordsAndBuffers)
{
    countCalls = false;
    ScrivaneScript* world = NewWorldComponent(u"", &DistinctFont());
    ScrivaneUGUIScript* canvasText = NewComponent(u"", &DistinctFont());
    ASSERT_NE(world, nullptr);
    ASSERT_NE(canvasText, nullptr);
    // The fixture's objects have no tag manager to give a world sub-object its sorting layer.
    ASSERT_NO_FATAL_FAILURE(Capture("world", &world->base, [] { PreCull(); }, false));
    ASSERT_NO_FATAL_FAILURE(Capture("canvas", &canvasText->base, [] { Settle(); }, true));
    ASSERT_EQ(captured.size(), 2 * std::size(kCases));
    CompareWithTable();
}
} // namespace

namespace
{
// A text and the settings it is laid out with; the plain character path
// takes the codes before the first tag of a left-to-right text without a
// style, hidden leading codes or pages, and the full path everything else.
struct PathCase
{
    const char* name;
    std::u16string content;
    bool wrap = true;
    float width = 160.0f;
    int32_t alignment = 257;
    void (*adjust)(TextScript*) = nullptr;
    float height = 200.0f;
    int32_t overflow = 0;
};

const char16_t kParagraph[] = u"Meter 3:  5.74 m/s 21.1 C 43.0 %RH  426 ppm, then AVATAR WAVE over the lazy dog, "
                              u"and again-and-again with long words: Incomprehensibilities abound everywhere.";

std::vector<PathCase> PathCases()
{
    std::vector<PathCase> cases;
    // Plain texts of many lengths, each at several widths with wrapping on and off.
    const std::u16string paragraph(kParagraph);
    for (size_t length : {size_t(1), size_t(2), size_t(7), size_t(40), size_t(43), size_t(64), size_t(97), paragraph.size()})
        for (float width : {30.0f, 95.0f, 160.0f, 1000.0f})
            for (bool wrap : {true, false})
                cases.push_back({"prefix", paragraph.substr(0, length), wrap, width});
    const std::pair<const char*, std::u16string> plain[] = {
        {"reading", u"Meter 1:  3.00 m/s 20.5 C 41.0 %RH  412 ppm  "},
        {"tabs", u"a\tb\t\tc d\te"},
        {"newlines", u"line one\nline two\n\nfour\r\nfive\n"},
        {"edgespaces", u"   leading and trailing   "},
        {"onlyspaces", u"     "},
        {"nonascii", u"Temp\u00E9rature 21,5 \u00B0C \u2014 humidit\u00E9 43 % na\u00EFve caf\u00E9"},
        {"cjk", u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8\u3092\u6298\u308A\u8FD4\u3059 and latin words"},
        {"breaks", u"soft\u00ADhyphen zero\u200Bwidth no\u00A0break fig\u2007space nb\u2011hyphen joiner\u2060here"},
        {"kerned", u"AV AVAVAV VA WAVE AVATAR"},
        {"angles", u"a > b and c >= d"},
        // Codes the font lacks that the canvas text's sprite asset has: sprites without a tag.
        {"spritecodes", u"heart \u2665 and star \u2605\u2605 between words"},
    };
    for (const auto& [name, content] : plain)
        for (float width : {40.0f, 95.0f, 400.0f})
            cases.push_back({name, content, true, width});
    for (int32_t alignment : {258, 260, 264, 272, 288, 513, 1025, 2049})
        cases.push_back({"aligned", paragraph, true, 120.0f, alignment});
    const auto spaced = [](TextScript* t) {
        t->m_characterSpacing = 3.5f;
        t->m_wordSpacing = 7.0f;
        t->m_lineSpacing = 4.0f;
    };
    cases.push_back({"spacing", paragraph, true, 150.0f, 257, spaced});
    cases.push_back({"kerning", u"AV AVAVAV VA WAVE AVATAR", true, 95.0f, 257, [](TextScript* t) { t->m_enableKerning = true; }});
    cases.push_back({"autosize", paragraph, true, 90.0f, 257,
                     [](TextScript* t) {
                         t->m_enableAutoSizing = true;
                         t->m_fontSizeMin = 6.0f;
                         t->m_fontSizeMax = 40.0f;
                         t->m_charWidthMaxAdj = 10.0f;
                     },
                     60.0f});
    // Every overflow mode but pages on a box too low for the text, wrapped and not.
    for (int32_t overflow : {0, 1, 2, 3, 4, 6})
        for (bool wrap : {true, false})
            cases.push_back({"overflow", paragraph, wrap, 90.0f, 257, nullptr, 40.0f, overflow});
    cases.push_back({"richoff", u"a <b>not a tag</b> here", true, 95.0f, 257, [](TextScript* t) { t->m_isRichText = false; }});
    // Texts that just miss the plain case.
    cases.push_back({"onetag", u"plain words, then <i>slant</i> and more plain words after", true, 95.0f});
    cases.push_back({"tagfirst", u"<b>Bold</b> then plain words that wrap", true, 95.0f});
    cases.push_back({"nottag", u"a<b and c<d then more words", true, 95.0f});
    cases.push_back({"mono", u"plain <mspace=12>mono words</mspace> plain", true, 95.0f});
    cases.push_back({"nobr", u"plain <nobr>kept together words</nobr> plain", true, 95.0f});
    cases.push_back({"righttoleft", paragraph, true, 120.0f, 257, [](TextScript* t) { t->m_isRightToLeft = true; }});
    cases.push_back({"bold", paragraph, true, 120.0f, 257, [](TextScript* t) { t->m_fontStyle = kFontStyleBold; }});
    cases.push_back({"smallcaps", paragraph, true, 120.0f, 257, [](TextScript* t) { t->m_fontStyle = kFontStyleSmallCaps; }});
    cases.push_back({"hiddenstart", paragraph, true, 120.0f, 257, [](TextScript* t) { t->m_firstVisibleCharacter = 5; }});
    cases.push_back({"paged", paragraph, true, 90.0f, 257, nullptr, 40.0f, kOverflowPage});
    return cases;
}

struct PlainTextPath : LaidOutRecords
{
    void TearDown() override
    {
        SetPlainTextPathEnabled(true);
        LaidOutRecords::TearDown();
    }

    // Each case on two texts that see the same sequence of texts, one
    // through the full path alone: every record and buffer must match.
    void CompareBothPaths(const char* kind, TextScript* full, TextScript* plain, SpriteAssetScript* spriteAsset)
    {
        full->m_spriteAsset = plain->m_spriteAsset = spriteAsset;
        for (const PathCase& c : PathCases())
        {
            for (TextScript* t : {full, plain})
            {
                t->m_fontSize = 24.0f;
                t->m_enableWordWrapping = c.wrap;
                t->m_textAlignment = c.alignment;
                t->m_isRichText = true;
                t->m_isRightToLeft = false;
                t->m_fontStyle = 0;
                t->m_firstVisibleCharacter = 0;
                t->m_overflowMode = c.overflow;
                t->m_characterSpacing = t->m_wordSpacing = t->m_lineSpacing = 0.0f;
                t->m_enableKerning = false;
                t->m_enableAutoSizing = false;
                if (c.adjust != nullptr)
                    c.adjust(t);
                UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(t), {c.width, c.height});
                SetText(t, c.content.c_str());
                SetPlainTextPathEnabled(t == plain);
                TextForceMeshUpdate(t, false);
            }
            SetPlainTextPathEnabled(true);
            const std::string what = std::string(kind) + " " + c.name + " (" + std::to_string(c.content.size()) + " codes, width " +
                                     std::to_string(c.width) + (c.wrap ? ", wrapped" : "") + ")";
            const auto expected = Entries(full, false);
            const auto laidOut = Entries(plain, false);
            ASSERT_GT(TextStateOf(full)->textInfo.characterCount, 0) << what;
            if (spriteAsset != nullptr && std::string(c.name) == "spritecodes")
            {
                EXPECT_EQ(TextStateOf(plain)->textInfo.spriteCount, 3) << what;
            }
            ASSERT_EQ(expected.size(), laidOut.size()) << what;
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(expected[i].second, laidOut[i].second) << what << ", " << expected[i].first;
            EXPECT_EQ(full->m_fontSize, plain->m_fontSize) << what;
            EXPECT_EQ(full->m_isTextTruncated, plain->m_isTextTruncated) << what;
            EXPECT_EQ(full->m_firstOverflowCharacterIndex, plain->m_firstOverflowCharacterIndex) << what;
        }
    }
};

TEST_F(PlainTextPath, LaysOutEveryRecordAndBufferAsTheFullPath)
{
    countCalls = false;
    ScrivaneUGUIScript* canvasFull = NewComponent(u"", &DistinctFont());
    ScrivaneUGUIScript* canvasPlain = NewComponent(u"", &DistinctFont());
    ScrivaneScript* worldFull = NewWorldComponent(u"", &DistinctFont());
    ScrivaneScript* worldPlain = NewWorldComponent(u"", &DistinctFont());
    ASSERT_NE(canvasFull, nullptr);
    ASSERT_NE(canvasPlain, nullptr);
    ASSERT_NE(worldFull, nullptr);
    ASSERT_NE(worldPlain, nullptr);
    SpriteAssetScript* spriteAsset = Sprites();
    ASSERT_NE(spriteAsset, nullptr);
    spriteAsset->native->spriteInfoList[0].unicode = 0x2665;
    spriteAsset->native->spriteInfoList[1].unicode = 0x2605;
    spriteAsset->native->UpdateLookupTables();
    ASSERT_NO_FATAL_FAILURE(CompareBothPaths("canvas", &canvasFull->base, &canvasPlain->base, spriteAsset));
    ASSERT_NO_FATAL_FAILURE(CompareBothPaths("world", &worldFull->base, &worldPlain->base, nullptr));
}
} // namespace
