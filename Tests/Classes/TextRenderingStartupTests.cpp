// The running player on the built application folder: the built-in font
// loads from the built-in resources, the text generator lays out
// "Vorla 25.0" with it, and its quads drawn on the real device with the
// glyph atlas read back as numpy composes python3-freetype's bitmaps of the
// same file at the same size; the text-mesh cache's meshes have its one
// vertex layout. The script Font answers for the built-in font and its
// atlas-rebuilt event reaches a script handler once, also when a text mesh's
// re-layout inside the rebuild grows the atlas again.
#include "Classes/VorlaAppController.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/UTF16String.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/TexelDraw.h"
#include "Tools/ShaderWriter/ShaderWriter.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr int kWidth = 128;
constexpr int kHeight = 32;

// Pixel positions in, the atlas sampled with its own filtering out in all
// four channels: pixel centres on texel centres read the texels unblurred.
const char* kGlyphProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec2 _glesMultiTexCoord0;
out vec2 v_UV;
void main() { gl_Position = vec4(_glesVertex.xy / vec2(64.0, 16.0) - 1.0, 0.0, 1.0); v_UV = _glesMultiTexCoord0; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _MainTex;
in vec2 v_UV;
out vec4 o_Color;
void main() { o_Color = vec4(texture(_MainTex, v_UV).a); }
#endif
)";

std::string g_Folder;

struct Vertex
{
    float x, y, z, u, v;
};

class TextController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks == 3)
            DrawText();
    }

    void DrawText()
    {
        TextRenderingPrivate::FontImpl* font = TextRenderingPrivate::GetBuiltinFontImpl();
        if (font == nullptr)
        {
            std::fprintf(stderr, "no built-in font\n");
            return;
        }
        std::fprintf(stderr, "built-in font dynamic=%d\n", font->IsDynamic() ? 1 : 0);
        UTF16String text("Vorla 25.0", kMemTempAlloc);
        dynamic_array<UI::UIVertex> vertices(kMemTempAlloc);
        vertices.resize_initialized(size_t(text.GetLength()) * 4 + 4);
        TextRenderingPrivate::NativeTextGenerator generator(text, font, ColorRGBA32(255, 255, 255, 255), 0, 1.0f,
                                                            Vector2f(0.0f, FLT_MAX), false, 0, 1.0f, 0, 4, true, 1.0f,
                                                            1.0f, false, false, &vertices);
        if (!generator.Setup() || !generator.ProcessString(nullptr))
        {
            std::fprintf(stderr, "layout failed\n");
            return;
        }
        // The quads of the ten characters (lines run down), moved to start
        // four pixels in from the target's left and below its top.
        const size_t count = size_t(text.GetLength()) * 4;
        float left = FLT_MAX, top = FLT_MAX;
        for (size_t i = 0; i < count; ++i)
        {
            left = std::min(left, vertices[i].position.x);
            top = std::min(top, vertices[i].position.y);
        }
        Texture* atlas = font->GetFont().GetTexture();
        if (atlas == nullptr)
        {
            std::fprintf(stderr, "no atlas\n");
            return;
        }
        // The font's one-pixel padding is inside each quad and its texture
        // rectangle alike, so every pixel centre falls on its texel's centre.
        std::vector<Vertex> triangles;
        for (size_t quad = 0; quad < count; quad += 4)
        {
            const UI::UIVertex* q = &vertices[quad];
            if (q[1].position.x <= q[0].position.x || q[3].position.y <= q[0].position.y)
                continue;
            for (size_t corner : {0, 1, 2, 2, 3, 0})
            {
                const UI::UIVertex& v = q[corner];
                triangles.push_back({v.position.x - left + 4.0f, float(kHeight - 4) - (v.position.y - top), 0.0f,
                                     v.uv0.x, v.uv0.y});
            }
        }
        const std::vector<uint8_t> pixels = Draw(triangles, atlas->GetTextureID());
        FILE* file = std::fopen((g_Folder + "/text.rgba").c_str(), "wb");
        std::fwrite(pixels.data(), 1, pixels.size(), file);
        std::fclose(file);
        std::fprintf(stderr, "drew %d triangles\n", int(triangles.size() / 3));

        // The text-mesh cache's meshes have the generator's one vertex layout.
        TextRenderingPrivate::TextMeshGeneratorImpl* entry = TextRenderingPrivate::TextMeshGeneratorImpl::Get(
            text, font, 0, 0, 0.0f, 4.0f, 1.0f, true, false, ColorRGBA32(255, 255, 255, 255), 1.0f, 0, 0);
        const MeshVertexFormat* format = TextRendering::TextMeshGenerator::GetVertexFormat();
        const VertexData& data = entry->GetMesh()->GetVertexData();
        const bool same = format != nullptr && std::memcmp(data.GetChannels(), format->GetChannels().channels,
                                                           sizeof(format->GetChannels().channels)) == 0;
        std::fprintf(stderr, "text mesh layout mask=%u stride=%u same=%d\n",
                     format != nullptr ? unsigned(format->GetChannelMask()) : 0u, unsigned(data.GetStream(0).stride),
                     same ? 1 : 0);
    }

    Shader* MakeShader() { return texeldraw::MakeShader("Test/Glyphs", kGlyphProgram); }

    // The triangles over a cleared target; its pixels, bottom row first.
    std::vector<uint8_t> Draw(const std::vector<Vertex>& triangles, TextureID id)
    {
        Shader* shader = MakeShader();
        Lumaq::SubProgram& sub = texeldraw::VertexProgramOf(*shader);
        texeldraw::Triangles drawn;
        drawn.vertices = triangles.data();
        drawn.vertexCount = uint32_t(triangles.size());
        drawn.stride = sizeof(Vertex);
        drawn.uvOffset = offsetof(Vertex, u);
        // Overlapping glyphs keep the larger coverage, as numpy's maximum does.
        return texeldraw::DrawTriangles(sub, id, kWidth, kHeight, drawn, {15, 1, 1, 1, 1, 4, 4, 0}, true);
    }

    int ticks = 0;
};

void BootAndDrawText()
{
    shellprocesstest::PrepareProcess();
    TextController* controller = new TextController();
    exit(shellprocesstest::RunApplication(*controller, 6));
}

// python3-freetype renders each glyph of the same file at 16 pixels without
// hinting (the font's default rendering mode); numpy places them on the pen,
// advances rounded to whole pixels, and the two images are compared exactly
// over their inked boxes, which the origin cannot move.
const char* kCompare = R"(
import sys
import numpy as np
import freetype
folder = sys.argv[1]
capture = np.fromfile(folder + '/text.rgba', dtype=np.uint8).reshape(32, 128, 4)[::-1, :, 3]
face = freetype.Face('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
face.set_pixel_sizes(0, 16)
canvas = np.zeros((64, 256), dtype=np.uint8)
pen, baseline = 8, 40
for ch in 'Vorla 25.0':
    face.load_char(ch, freetype.FT_LOAD_RENDER | freetype.FT_LOAD_NO_HINTING)
    g = face.glyph
    b = g.bitmap
    if b.rows and b.width:
        img = np.array(b.buffer, dtype=np.uint8).reshape(b.rows, b.pitch)[:, :b.width]
        y, x = baseline - g.bitmap_top, pen + g.bitmap_left
        canvas[y:y + b.rows, x:x + b.width] = np.maximum(canvas[y:y + b.rows, x:x + b.width], img)
    pen += int(np.floor(g.advance.x / 64.0 + 0.5))
def ink(a):
    ys, xs = np.nonzero(a)
    return a[ys.min():ys.max() + 1, xs.min():xs.max() + 1] if len(ys) else a[:0, :0]
a, r = ink(capture), ink(canvas)
same = a.shape == r.shape and np.array_equal(a, r)
print(int(same), a.shape[1], r.shape[1])
)";
} // namespace

namespace
{
int g_Rebuilt = 0;
DravikObject* g_RebuiltFont = nullptr;

void HeardTextureRebuilt(DravikObject* font)
{
    ++g_Rebuilt;
    g_RebuiltFont = font;
}

const DravikMethodDefinition kListenerMethods[] = {
    {"Heard", "System.Void", "VorlaEngine.Font", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&HeardTextureRebuilt>},
};
const DravikClassDefinition kListenerClasses[] = {
    {"TextTests", "Listener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

struct Outcome
{
    DravikObject* result = nullptr;
    DravikObject* exception = nullptr;
};

Outcome CallFont(const char* method, void* target, std::vector<void*> arguments, const char* first = nullptr)
{
    Outcome outcome;
    DravikClass* font = dravik_class_from_name(dravik_image_loaded("VorlaEngine.TextRenderingModule.dll"), "VorlaEngine", "Font");
    for (DravikMethod* m : dravik_class_get_methods(font))
    {
        if (std::string(dravik_method_get_name(m)) != method || dravik_method_get_param_count(m) != int(arguments.size()) ||
            (first != nullptr && dravik_type_get_name(dravik_method_get_param_type(m, 0)) != std::string(first)))
            continue;
        outcome.result = dravik_runtime_invoke(m, target, arguments.empty() ? nullptr : arguments.data(), &outcome.exception);
        return outcome;
    }
    std::fprintf(stderr, "no Font.%s\n", method);
    return outcome;
}

class FontScriptController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks == 2)
            FillTheAtlas();
        if (ticks == 3)
            AskTheScriptFont();
    }

    // A text mesh of large characters: when a later request rebuilds the
    // atlas, the mesh's re-layout inside that rebuild grows it once more.
    void FillTheAtlas()
    {
        GameObject& object = CreateGameObject("Atlas Filler", "Transform", "TextMesh", nullptr);
        m_Filler = object.QueryComponent<TextRenderingPrivate::TextMesh>();
        m_Filler->SetFontSize(kFillerSize);
        m_Filler->SetText(Printable().c_str());
    }

    static std::string Printable()
    {
        std::string many;
        for (char c = '!'; c <= '~'; ++c)
            many.push_back(c);
        return many;
    }

    void AskTheScriptFont()
    {
        TextRenderingPrivate::FontImpl* impl = TextRenderingPrivate::GetBuiltinFontImpl();
        if (impl == nullptr)
            return;
        DravikObject* font = reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(&impl->GetFont()));
        // The wrapper's class comes from the type's module, which the type
        // registry leaves at "Core" for every class: the calls go to the
        // Font class's methods directly.
        const Outcome size = CallFont("get_fontSize", font, {});
        const Outcome dynamic = CallFont("get_dynamic", font, {});
        uint16_t v = 'V';
        const Outcome has = CallFont("HasCharacter", font, {&v});
        std::fprintf(stderr, "size=%d dynamic=%d hasV=%d\n", *static_cast<int32_t*>(dravik_object_unbox(size.result)),
                     *static_cast<bool*>(dravik_object_unbox(dynamic.result)) ? 1 : 0,
                     *static_cast<bool*>(dravik_object_unbox(has.result)) ? 1 : 0);
        const TextRenderingScriptingClasses* classes = GetTextRenderingScriptingClassesPtr();
        std::fprintf(stderr, "rebuilt entry=%d\n", classes != nullptr && classes->invokeTextureRebuilt_Internal != nullptr ? 1 : 0);

        // A handler on the event, then more large characters than the atlas holds.
        dravik_image_add_classes(dravik_image_register("TextTests.dll"), kListenerClasses);
        DravikClass* listener = dravik_class_from_name(dravik_image_loaded("TextTests.dll"), "TextTests", "Listener");
        DravikClass* action = dravik_class_from_type(dravik_type_from_name("System.Action`1<VorlaEngine.Font>", nullptr));
        DravikObject* handler = dravik_delegate_new(action, nullptr, dravik_class_get_method_from_name(listener, "Heard", 1));
        CallFont("add_textureRebuilt", nullptr, {handler});
        DravikString* text = dravik_string_new(Printable().c_str());
        int32_t large = 96;
        const Outcome request = CallFont("RequestCharactersInTexture", font, {text, &large}, "System.String");
        uint32_t flags = 0;
        std::fprintf(stderr, "request exception=%d rebuilt=%d same=%d cached=%d filler=%d\n",
                     request.exception != nullptr ? 1 : 0, g_Rebuilt, g_RebuiltFont == font ? 1 : 0,
                     impl->HasCharacterInTexture('~', large, 0, 1.0f, &flags) ? 1 : 0,
                     m_Filler != nullptr && impl->HasCharacterInTexture('~', kFillerSize, 0, 1.0f, &flags) ? 1 : 0);
    }

    static constexpr int kFillerSize = 90;
    TextRenderingPrivate::TextMesh* m_Filler = nullptr;
    int ticks = 0;
};

void BootAndAskTheScriptFont()
{
    shellprocesstest::PrepareProcess();
    FontScriptController* controller = new FontScriptController();
    exit(shellprocesstest::RunApplication(*controller, 6));
}
} // namespace

TEST(TextRenderingStartupDeathTest, TheScriptFontAnswersAndHearsTheAtlasRebuilt)
{
    EXPECT_EXIT(BootAndAskTheScriptFont(), ::testing::ExitedWithCode(0),
                "size=16 dynamic=1 hasV=1\nrebuilt entry=1\n"
                "request exception=0 rebuilt=1 same=1 cached=1 filler=1\n");
}

TEST(TextRenderingStartupDeathTest, TheBuiltinFontDrawsTextAsFreeTypeComposesIt)
{
    g_Folder = MakeTestFolder("vorla-text");
    ASSERT_FALSE(g_Folder.empty());
    EXPECT_EXIT(BootAndDrawText(), ::testing::ExitedWithCode(0),
                "built-in font dynamic=1\ndrew 18 triangles\ntext mesh layout mask=13 stride=24 same=1\n");
    const std::string command = std::string(VORLA_NUMPY_PYTHON) + " -c \"" + kCompare + "\" " + g_Folder;
    const std::string line = RunCommand(command);
    EXPECT_EQ(line.substr(0, 2), "1 ") << line;
}
