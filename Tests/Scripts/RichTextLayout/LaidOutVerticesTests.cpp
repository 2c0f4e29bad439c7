// The vertex streams a world and a canvas text hand their meshes (positions,
// both texture coordinates, colours), compared with a table written once
// from the layout as it stood before its fast paths: plain, markup, wrapped
// and aligned texts on a font whose glyphs all differ, each laid out a
// second time after another text of another length, so that reused buffers
// and skipped uploads are seen as well (the used vertices the same, the rest
// at zero positions).
//
// VORLA_WRITE_LAID_OUT_VERTICES=1 rewrites the table instead of comparing.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Scripts/RichText/Text/Scrivane.h"
#include "Scripts/RichText/Text/ScrivaneUGUI.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"

#include <algorithm>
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
constexpr const char* kTablePath = VORLA_SOURCE_DIR "/Tests/Scripts/RichTextLayout/laid_out_vertices.txt";
constexpr const char* kWrappedMarkupTablePath = VORLA_SOURCE_DIR "/Tests/Scripts/RichTextLayout/wrapped_markup_vertices.txt";

struct Case
{
    const char* name;
    const char16_t* content;
    bool wrap;
    float width;
    int32_t alignment;
};

const Case kCases[] = {
    {"plain", u"Meter 3: 12.40 m/s 20.5 C", false, 400.0f, 257},
    {"markup", u"<b>Bold</b> <i>slant</i> <color=#FF8000>warm</color> <size=150%>Big</size> <u>line</u> <s>gone</s> x<sup>2</sup>", false,
     600.0f, 257},
    {"wrapped", u"The quick brown fox jumps over the lazy dog, then naps.", true, 90.0f, 257},
    {"aligned", u"AVATAR WAVE\nto the right", false, 200.0f, 516},
    {"justified", u"Spread these words over the whole width of the box", true, 120.0f, 264},
};

// Tags inside words that wrap, a first word too long for its line (taken
// apart by characters) with a tag in it, and sizes changing across breaks:
// each rewind must see the tag nesting as it stood at its break point.
const Case kWrappedMarkupCases[] = {
    {"wrappedmarkup", u"Wa<color=#FF8000>rm co</color>lours <size=140%>gr<b>ow</b>ing</size> and <i>lean</i>ing words wrap here", true, 90.0f,
     257},
    {"longword", u"Incomprehensi<color=#40C0FF>bilities<u>abound</u></color> then <size=70%>short</size> ones", true, 90.0f, 257},
    {"firstwords", u"<size=80%>Sm<u>all</u></size>Tall<size=120%>er</size> words<color=#00FF00> gre</color>en <s>str</s>uck", true, 60.0f, 257},
    {"nested", u"<color=#FF0000>red <size=130%>and big<color=#0000FF>ger blue</color> still</size> red</color> plain", true, 70.0f, 257},
};

// One line a vertex: position, first and second coordinates, colour.
std::vector<std::string> Streams(Mesh& mesh)
{
    const size_t n = mesh.GetVertexCount();
    std::vector<Vector3f> positions(n);
    std::vector<float> uv0(2 * n), uv1(2 * n);
    std::vector<ColorRGBA32> colours(n);
    if (n > 0)
    {
        mesh.ExtractVertexArray(positions.data());
        mesh.ExtractUvArray(0, uv0.data(), 2);
        mesh.ExtractUvArray(1, uv1.data(), 2);
        mesh.ExtractColorArray(colours.data());
    }
    std::vector<std::string> lines;
    for (size_t i = 0; i < n; ++i)
    {
        char line[256];
        std::snprintf(line, sizeof(line), "%.9g %.9g %.9g  %.9g %.9g  %.9g %.9g  %u %u %u %u", positions[i].x, positions[i].y, positions[i].z,
                      uv0[2 * i], uv0[2 * i + 1], uv1[2 * i], uv1[2 * i + 1], unsigned(colours[i].r), unsigned(colours[i].g),
                      unsigned(colours[i].b), unsigned(colours[i].a));
        lines.emplace_back(line);
    }
    return lines;
}

// The table: a "= name count" line, then the vertices.
std::map<std::string, std::vector<std::string>> ReadTable(const char* path)
{
    std::map<std::string, std::vector<std::string>> table;
    std::ifstream in(path);
    std::string line;
    std::vector<std::string>* current = nullptr;
    while (std::getline(in, line))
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
    return table;
}

struct LaidOutVertices : ComponentTest
{
    std::map<std::string, std::vector<std::string>> captured;

    static void SetText(TextScript* t, const char16_t* content)
    {
        const std::u16string_view view(content);
        TextSetText(t, dravik_string_new_utf16(view.data(), view.size()));
    }

    // Laid out, then another text, then the first again: both layouts of it
    // must hand the mesh the same streams.
    template<class Rebuild, size_t N = std::size(kCases)>
    void Capture(const std::string& kind, TextScript* t, Rebuild rebuild, const Case (&cases)[N] = kCases)
    {
        const size_t count = N;
        for (size_t k = 0; k < count; ++k)
        {
            const Case& c = cases[k];
            t->m_enableWordWrapping = c.wrap;
            t->m_textAlignment = c.alignment;
            UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(t), {c.width, 100.0f});
            SetText(t, c.content);
            rebuild();
            Mesh* mesh = TextStateOf(t)->textInfo.meshInfo[0].mesh;
            ASSERT_NE(mesh, nullptr);
            const std::vector<std::string> first = Streams(*mesh);
            SetText(t, cases[(k + 1) % count].content);
            rebuild();
            SetText(t, c.content);
            rebuild();
            // Vertices left at zero positions are unused; what else they hold is the other text's.
            const std::vector<std::string> again = Streams(*mesh);
            auto unused = [](const std::vector<std::string>& lines, size_t i) { return i >= lines.size() || lines[i].rfind("0 0 0 ", 0) == 0; };
            for (size_t i = 0; i < std::max(again.size(), first.size()); ++i)
            {
                const bool same = (unused(again, i) && unused(first, i)) || (i < again.size() && i < first.size() && again[i] == first[i]);
                ASSERT_TRUE(same) << kind << " " << c.name << " laid out again, vertex " << i << ": " << (i < again.size() ? again[i] : "none")
                                  << " for " << (i < first.size() ? first[i] : "none");
            }
            captured[kind + "." + c.name] = first;
        }
    }

    // The cases laid out by a world text and a canvas text of one font.
    template<size_t N>
    void CaptureWorldAndCanvas(const Case (&cases)[N])
    {
        countCalls = false;
        ScrivaneScript* world = NewWorldComponent(u"", &DistinctFont());
        ScrivaneUGUIScript* canvasText = NewComponent(u"", &DistinctFont());
        ASSERT_NE(world, nullptr);
        ASSERT_NE(canvasText, nullptr);
        for (TextScript* t : {&world->base, &canvasText->base})
            t->m_fontSize = 24.0f;
        Capture("world", &world->base, [] { PreCull(); }, cases);
        Capture("canvas", &canvasText->base, [] { Settle(); }, cases);
        ASSERT_EQ(captured.size(), 2 * N);
    }

    void CompareWithTable(const char* path = kTablePath)
    {
        if (std::getenv("VORLA_WRITE_LAID_OUT_VERTICES") != nullptr)
        {
            std::ofstream out(path);
            for (const auto& [name, lines] : captured)
            {
                out << "= " << name << " " << lines.size() << "\n";
                for (const std::string& line : lines)
                    out << line << "\n";
            }
            return;
        }
        const auto table = ReadTable(path);
        ASSERT_FALSE(table.empty()) << "no table at " << path;
        for (const auto& [name, lines] : captured)
        {
            const auto found = table.find(name);
            ASSERT_NE(found, table.end()) << name;
            ASSERT_EQ(lines.size(), found->second.size()) << name;
            for (size_t i = 0; i < lines.size(); ++i)
                ASSERT_EQ(lines[i], found->second[i]) << name << " vertex " << i;
        }
    }
};

TEST_F(LaidOutVertices, WorldAndCanvasTextsHandTheirMeshesTheTablesStreams)
{
    ASSERT_NO_FATAL_FAILURE(CaptureWorldAndCanvas(kCases));
    CompareWithTable();
}
} // namespace

namespace
{
TEST_F(LaidOutVertices, WrappedMarkupRewindsToTheNestingOfItsBreakPoint)
{
    ASSERT_NO_FATAL_FAILURE(CaptureWorldAndCanvas(kWrappedMarkupCases));
    CompareWithTable(kWrappedMarkupTablePath);
}
} // namespace
