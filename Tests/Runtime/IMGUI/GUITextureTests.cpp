// GUI texture drawing: pixel snapping, the quad and nine-slice meshes
// against a numpy reference of the drawing rule, the rounded-corner
// properties, and draws on the recording device with their pass rules and
// messages.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
struct MeshInput
{
    Rectf rect;
    int size;
    Rectf source;
    int left, right, top, bottom;
    float scale;
};

struct Reference
{
    std::vector<GUIVertex> vertices;
    std::vector<int> indices;
};

Reference PythonMesh(const MeshInput& in)
{
    std::ostringstream args;
    const float texel = 1.0f / float(in.size);
    args << in.rect.x << ' ' << in.rect.y << ' ' << in.rect.width << ' ' << in.rect.height << ' ' << texel << ' '
         << texel << ' ' << in.size << ' ' << in.size << ' ' << in.source.x << ' ' << in.source.y << ' '
         << in.source.width << ' ' << in.source.height << ' ' << in.left << ' ' << in.right << ' ' << in.top << ' '
         << in.bottom << ' ' << in.scale;
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR
                                       "/Tests/Runtime/IMGUI/gui_texture_reference.py' " + args.str(), &status);
    EXPECT_EQ(status, 0) << out;
    Reference ref;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::vector<double> values;
        double value;
        while (fields >> value)
            values.push_back(value);
        if (values.size() == 4)
            ref.vertices.push_back(GUIVertex{float(values[0]), float(values[1]), 0, ColorRGBA32(), float(values[2]),
                                             float(values[3])});
        else
            for (double index : values)
                ref.indices.push_back(int(index));
    }
    return ref;
}
} // namespace

TEST(GUITexture, RectanglesSnapEachEdgeToTheNearestPixel)
{
    struct Case
    {
        Rectf in;
        Rectf out;
    };
    const Case cases[] = {
        {Rectf(10.4f, 20.6f, 30.2f, 5.5f), Rectf(10, 21, 31, 5)},
        // The far edge rounds on its own: 0.5 + 0.4 = 0.9 ends at 1.
        {Rectf(0.5f, -0.5f, 0.4f, 1.0f), Rectf(1, 0, 0, 1)},
        {Rectf(-3.6f, 2.49f, 7.2f, 0), Rectf(-4, 2, 8, 0)},
    };
    for (const Case& c : cases)
    {
        const Rectf r = GUITexture::AlignRectToDevice(c.in);
        EXPECT_EQ(r, c.out) << r.x << "," << r.y << "," << r.width << "," << r.height;
    }
    const Vector2f p = GUITexture::AlignPointToDevice(Vector2f(2.5f, -1.5f));
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.y, -1);
}

TEST(GUITexture, QuadAndNineSliceMeshesMatchTheNumpyReference)
{
    const MeshInput cases[] = {
        {Rectf(10.4f, 20.6f, 100.2f, 80.5f), 64, Rectf(0, 0, 1, 1), 5, 5, 5, 5, 1.0f},
        {Rectf(0, 0, 64, 64), 64, Rectf(0, 0, 1, 1), 0, 0, 0, 0, 1.0f},
        {Rectf(3.3f, 7.7f, 50, 30), 32, Rectf(0.25f, 0.5f, 0.5f, 0.5f), 4, 2, 6, 1, 0.5f},
        {Rectf(3.3f, 7.7f, 50, 30), 32, Rectf(0.25f, 0.5f, 0.5f, 0.5f), 0, 0, 0, 0, 1.0f},
    };
    for (const MeshInput& in : cases)
    {
        GUIVertex vertices[16];
        uint16_t indices[54];
        int indexCount = 0;
        const ColorRGBA32 color(10, 20, 30, 40);
        const int vertexCount = BuildGUITextureMesh(in.rect, Vector2f(1.0f / in.size, 1.0f / in.size), in.size, in.size,
                                                    in.source, in.left, in.right, in.top, in.bottom, in.scale, color,
                                                    vertices, indices, indexCount);
        const bool nine = in.left != 0 || in.right != 0 || in.top != 0 || in.bottom != 0;
        EXPECT_EQ(vertexCount, nine ? 16 : 4);
        EXPECT_EQ(indexCount, nine ? 54 : 6);
        const Reference ref = PythonMesh(in);
        ASSERT_EQ(ref.vertices.size(), size_t(vertexCount));
        ASSERT_EQ(ref.indices.size(), size_t(indexCount));
        for (int i = 0; i < vertexCount; ++i)
        {
            EXPECT_NEAR(vertices[i].x, ref.vertices[i].x, 1e-5) << i;
            EXPECT_NEAR(vertices[i].y, ref.vertices[i].y, 1e-5) << i;
            EXPECT_NEAR(vertices[i].u, ref.vertices[i].u, 1e-5) << i;
            EXPECT_NEAR(vertices[i].v, ref.vertices[i].v, 1e-5) << i;
            EXPECT_EQ(vertices[i].z, 0);
            EXPECT_EQ(vertices[i].color.a, 40);
        }
        for (int i = 0; i < indexCount; ++i)
            EXPECT_EQ(indices[i], ref.indices[i]) << i;
    }
}

TEST(GUITexture, FiveTexelBordersMoveTheInnerCoordinatesFiveSixtyFourthsFromEachEdge)
{
    GUIVertex vertices[16];
    uint16_t indices[54];
    int indexCount = 0;
    BuildGUITextureMesh(Rectf(0, 0, 200, 100), Vector2f(1 / 64.0f, 1 / 64.0f), 64, 64, Rectf(0, 0, 1, 1), 5, 5, 5, 5,
                        1.0f, ColorRGBA32(255, 255, 255, 255), vertices, indices, indexCount);
    const float inner = 5 / 64.0f;
    EXPECT_FLOAT_EQ(vertices[1].u, inner);
    EXPECT_FLOAT_EQ(vertices[2].u, 1 - inner);
    EXPECT_FLOAT_EQ(vertices[4].v, inner);
    EXPECT_FLOAT_EQ(vertices[8].v, 1 - inner);
    // Row 0 is the lower edge (y 100) with the lower v.
    EXPECT_FLOAT_EQ(vertices[0].y, 100);
    EXPECT_FLOAT_EQ(vertices[0].v, 0);
    EXPECT_FLOAT_EQ(vertices[5].x, 5);
    EXPECT_FLOAT_EQ(vertices[5].y, 95);
    EXPECT_FLOAT_EQ(vertices[10].x, 195);
    EXPECT_FLOAT_EQ(vertices[10].y, 5);
}

namespace
{
std::vector<float> FloatArray(const ShaderPropertySheet& sheet, const char* name)
{
    const int offset = sheet.FindFloatOffset(Lumaq::FastPropertyName(name));
    if (offset < 0)
        return {};
    const float* values = reinterpret_cast<const float*>(sheet.GetValueData(offset));
    return std::vector<float>(values, values + 4);
}
} // namespace

TEST(GUITexture, RoundedCornerPropertiesAreLimitedToWhatTheRectangleHolds)
{
    struct Case
    {
        Rectf rect;
        float widths[4];
        float radii[4];
        std::vector<float> rectOut, widthsOut, radiiOut;
    };
    const Case cases[] = {
        {Rectf(1, 2, 40, 20), {5, 0, 5, 0}, {100, 100, 100, 100}, {1, 2, 40, 20}, {5, 0, 5, 0}, {10, 10, 10, 10}},
        {Rectf(1, 2, 40, 20), {0, 0, 0, 0}, {3, 4, 5, 6}, {1, 2, 40, 20}, {40, 20, 40, 20}, {3, 4, 5, 6}},
        // Widths limited to the side less its radius; negatives become 0.
        {Rectf(0, 0, 40, 20), {50, 50, -2, 15}, {10, 8, -1, 6}, {0, 0, 40, 20}, {30, 12, 0, 14}, {10, 8, 0, 6}},
        // A negative size is stored as 0 in "_Rect" only; the shader draws nothing there.
        {Rectf(5, 5, -10, -4), {0, 0, 0, 0}, {0, 0, 0, 0}, {5, 5, 0, 0}, {-10, -4, -10, -4}, {-5, -5, -5, -5}},
    };
    for (const Case& c : cases)
    {
        ShaderPropertySheet sheet(kMemDefault);
        HandleRoundedCornerProps(sheet, c.rect, c.widths, c.radii);
        EXPECT_EQ(FloatArray(sheet, "_Rect"), c.rectOut);
        EXPECT_EQ(FloatArray(sheet, "_BorderWidths"), c.widthsOut);
        EXPECT_EQ(FloatArray(sheet, "_CornerRadiuses"), c.radiiOut);
    }
}

namespace
{
class GUITextureDrawTest : public canvastests::CanvasDeviceTest
{
protected:
    Texture2D* NewTexture(int width, int height, int mipCount = 1)
    {
        Texture2D* texture = NewPlayerTestObject<Texture2D>();
        texture->InitTexture(width, height, kTexFormatRGBA32,
                             mipCount > 1 ? Texture2D::EInitFlags(Texture2D::kMipmapMask) : Texture2D::kNoMipmap, 1,
                             mipCount, 0, kTexDim2D);
        m_Assets.push_back(texture);
        return texture;
    }
    Material* NewMaterialWithPasses(int passes, int grabPass = -1)
    {
        Material* material = NewPlayerTestObject<Material>();
        material->SetName("two passes");
        material->SetShader(NewPassShader("gui test", passes, grabPass));
        m_Assets.push_back(material);
        return material;
    }
    dynamic_array<DrawBuffersRange> Draw(Texture* texture, int border, Material* material, int pass)
    {
        Device().ClearRecord();
        DrawGUITexture(Rectf(10.4f, 20.6f, 100, 50), texture, border, border, border, border, 1.0f,
                       ColorRGBA32(255, 255, 255, 255), material, pass);
        return Device().GetDrawnRanges();
    }
};
} // namespace

TEST_F(GUITextureDrawTest, EachChosenPassDrawsTheWholeMesh)
{
    Texture2D* texture = NewTexture(64, 64);
    Material* material = NewMaterialWithPasses(2);
    struct Case
    {
        int border;
        int pass;
        size_t draws;
        uint32_t indices;
    };
    for (const Case& c : {Case{5, -1, 2, 54}, Case{5, 1, 1, 54}, Case{0, 0, 1, 6}, Case{0, -1, 2, 6}})
    {
        LogCapture log;
        const dynamic_array<DrawBuffersRange> ranges = Draw(texture, c.border, material, c.pass);
        ASSERT_EQ(ranges.size(), c.draws) << c.pass;
        for (const DrawBuffersRange& range : ranges)
        {
            EXPECT_EQ(range.indexCount, c.indices);
            EXPECT_EQ(range.vertexCount, c.indices == 54 ? 16u : 4u);
        }
        EXPECT_TRUE(log.Text().empty()) << log.Text();
        // The draw's texture and the snapped-from rectangle went to the material.
        const ShaderPropertySheet& sheet = material->GetSharedMaterialData()->GetProperties();
        const ShaderPropertySheet::TextureProperty* mainTex =
            sheet.FindTextureProperty(Lumaq::FastPropertyName("_MainTex"));
        ASSERT_NE(mainTex, nullptr);
        EXPECT_EQ(mainTex->texEnv.textureID, texture->GetTextureID());
        EXPECT_EQ(FloatArray(sheet, "_Rect"),
                  (std::vector<float>{10.4f, 20.6f, 100, 50}));
    }
}

TEST_F(GUITextureDrawTest, RefusedDrawsLogAndDrawNothing)
{
    Material* material = NewMaterialWithPasses(2);
    for (int pass : {3, 2})
    {
        LogCapture log;
        EXPECT_TRUE(Draw(NewTexture(64, 64), 5, material, pass).empty());
        const std::string message = "Invalid pass number (" + std::to_string(pass) +
                                    ") for Graphics.DrawTexture. Material=two passes, npasses=2";
        EXPECT_EQ(log.Count(message.c_str()), 1u) << log.Text();
    }
    {
        LogCapture log;
        EXPECT_TRUE(Draw(nullptr, 5, material, -1).empty());
        EXPECT_EQ(log.Count("DrawGUITexture: texture is null"), 1u);
    }
}

namespace
{
// A recording device whose transient buffers cannot be written: it has no chunk to give.
class NoChunkDevice : public canvastests::CanvasRecordingDevice
{
public:
    using CanvasRecordingDevice::CanvasRecordingDevice;
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
};
} // namespace

TEST_F(GUITextureDrawTest, WithoutAVertexChunkNothingIsDrawn)
{
    ASSERT_NE(ReplaceGfxDevice(&NewRecordingDevice<NoChunkDevice>), nullptr);
    Material* material = NewMaterialWithPasses(1);
    Texture2D* texture = NewTexture(64, 64);
    for (int border : {0, 5})
    {
        LogCapture log;
        EXPECT_TRUE(Draw(texture, border, material, -1).empty()) << border;
        EXPECT_TRUE(log.Text().empty()) << log.Text();
    }
}

TEST_F(GUITextureDrawTest, APassThatCannotBeSetUpIsSkipped)
{
    // A grab pass sets up no program: it answers no channels. The device
    // must grab into a screen-sized target to offer one.
    GraphicsCaps& caps = GetGraphicsCaps();
    const int savedSupport = caps.npotRenderTextureSupport;
    caps.npotRenderTextureSupport = 1;
    Material* material = NewMaterialWithPasses(3, 1);
    caps.npotRenderTextureSupport = savedSupport;
    ASSERT_EQ(material->GetPassCount(), 3);
    Texture2D* texture = NewTexture(64, 64);
    struct Case
    {
        int pass;
        size_t draws;
    };
    for (const Case& c : {Case{-1, 2}, Case{1, 0}, Case{2, 1}})
    {
        LogCapture log;
        EXPECT_EQ(Draw(texture, 0, material, c.pass).size(), c.draws) << c.pass;
        EXPECT_TRUE(log.Text().empty()) << log.Text();
    }
}

TEST_F(GUITextureDrawTest, ADrawWritesOnlyTheMaterialsOwnData)
{
    Material* material = NewMaterialWithPasses(1);
    Texture2D* first = NewTexture(64, 64);
    Texture2D* second = NewTexture(32, 32);
    Draw(first, 0, material, -1);
    // A holder, as the render side is, keeps what it took.
    const SharedMaterialData* held = material->AcquireSharedMaterialData();
    ASSERT_NE(held, nullptr);
    Draw(second, 0, material, -1);
    const auto boundTexture = [](const SharedMaterialData& data) {
        const ShaderPropertySheet::TextureProperty* mainTex =
            data.GetProperties().FindTextureProperty(Lumaq::FastPropertyName("_MainTex"));
        return mainTex != nullptr ? mainTex->texEnv.textureID : TextureID();
    };
    EXPECT_EQ(boundTexture(*held), first->GetTextureID());
    EXPECT_EQ(boundTexture(*material->GetSharedMaterialData()), second->GetTextureID());
    held->Release();
}

TEST_F(GUITextureDrawTest, APaddedNonPowerOfTwoTextureIsSampledOnlyOverItsData)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const int savedNpot = caps.npotTextureSupport;
    const int savedLimit = Texture::GetMasterTextureLimit();
    struct Case
    {
        int width, height, mipCount;
        // Device support when the texture is made and when it is drawn.
        int npotAtInit, npotAtDraw;
        TextureUsageMode usage;
        int masterLimit;
        Vector4f scaleOffset;
    };
    const Case cases[] = {
        {100, 60, 1, 0, 0, kTexUsageNone, 0, Vector4f(100 / 128.0f, 60 / 64.0f, 0, 0)},
        {64, 32, 1, 0, 0, kTexUsageNone, 0, Vector4f(1, 1, 0, 0)},
        // Padded, but the device now samples it as it is.
        {100, 60, 1, 0, 1, kTexUsageNone, 0, Vector4f(1, 1, 0, 0)},
        // Padded textures of this usage carry their own coordinates.
        {100, 60, 1, 0, 0, kTexUsageAlwaysPadded, 0, Vector4f(1, 1, 0, 0)},
        // Skipped top mip levels shift data and device sizes alike: 101 >> 1 = 50 of 128 >> 1 = 64.
        {101, 61, 3, 0, 0, kTexUsageNone, 1, Vector4f(50 / 64.0f, 30 / 32.0f, 0, 0)},
        // Without mip maps the limit does not apply.
        {101, 61, 1, 0, 0, kTexUsageNone, 1, Vector4f(101 / 128.0f, 61 / 64.0f, 0, 0)},
    };
    for (const Case& c : cases)
    {
        caps.npotTextureSupport = c.npotAtInit;
        Texture2D* texture = NewTexture(c.width, c.height, c.mipCount);
        texture->SetUsageMode(c.usage);
        caps.npotTextureSupport = c.npotAtDraw;
        Texture::SetMasterTextureLimit(c.masterLimit, false);
        ShaderPropertySheet sheet(kMemDefault);
        HandleGUITextureProps(sheet, texture);
        Texture::SetMasterTextureLimit(savedLimit, false);
        const ShaderPropertySheet::TextureProperty* mainTex =
            sheet.FindTextureProperty(Lumaq::FastPropertyName("_MainTex"));
        ASSERT_NE(mainTex, nullptr);
        EXPECT_EQ(mainTex->texEnv.textureID, texture->GetTextureID());
        const int offset = sheet.FindVectorOffset(Lumaq::FastPropertyName("_MainTex_ST"));
        ASSERT_GE(offset, 0);
        const Vector4f st = *reinterpret_cast<const Vector4f*>(sheet.GetValueData(offset));
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " mips " +
                                 std::to_string(c.mipCount) + " usage " + std::to_string(int(c.usage));
        EXPECT_FLOAT_EQ(st.x, c.scaleOffset.x) << name;
        EXPECT_FLOAT_EQ(st.y, c.scaleOffset.y) << name;
        EXPECT_FLOAT_EQ(st.z, 0) << name;
        EXPECT_FLOAT_EQ(st.w, 0) << name;
    }
    caps.npotTextureSupport = savedNpot;
}

TEST_F(GUITextureDrawTest, BothGUIMaterialsAreMadeOverTheirShadersAndTheDefaultOneDrawsWithoutAMaterial)
{
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    m_Assets.push_back(mapper);
    Object* previous = GetManagerPtrFromContext(kScriptMapper);
    SetManagerPtrInContext(kScriptMapper, mapper);
    Shader* shader = NewPassShader("Hidden/Internal-GUITexture", 1);
    mapper->AddShader(shader, "Hidden/Internal-GUITexture");
    Shader* rounded = NewPassShader("Hidden/Internal-GUIRoundedRect", 1);
    mapper->AddShader(rounded, "Hidden/Internal-GUIRoundedRect");
    Texture2D* texture = NewTexture(16, 16);
    Device().ClearRecord();
    DrawGUITexture(Rectf(0, 0, 16, 16), texture, ColorRGBA32(255, 255, 255, 255));
    ASSERT_NE(GetGUI2DMaterial(), nullptr);
    EXPECT_EQ(GetGUI2DMaterial()->GetShader(), shader);
    EXPECT_EQ(int(GetGUI2DMaterial()->GetHideFlags()), 61);
    ASSERT_EQ(Device().GetDrawnRanges().size(), 1u);
    EXPECT_EQ(Device().GetDrawnRanges()[0].indexCount, 6u);

    // A rounded rectangle: the third form with its widths and radii.
    Material* roundedMaterial = GetGUIRoundedRectMaterial();
    ASSERT_NE(roundedMaterial, nullptr);
    EXPECT_EQ(roundedMaterial->GetShader(), rounded);
    const float widths[4] = {5, 0, 5, 0};
    const float radii[4] = {100, 100, 100, 100};
    Device().ClearRecord();
    DrawGUITexture(Rectf(2, 3, 40, 20), texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, 1.0f, ColorRGBA32(255, 255, 255, 255),
                   widths, radii, roundedMaterial, -1);
    ASSERT_EQ(Device().GetDrawnRanges().size(), 1u);
    const ShaderPropertySheet& sheet = roundedMaterial->GetSharedMaterialData()->GetProperties();
    EXPECT_EQ(FloatArray(sheet, "_Rect"), (std::vector<float>{2, 3, 40, 20}));
    EXPECT_EQ(FloatArray(sheet, "_BorderWidths"), (std::vector<float>{5, 0, 5, 0}));
    EXPECT_EQ(FloatArray(sheet, "_CornerRadiuses"), (std::vector<float>{10, 10, 10, 10}));
    SetManagerPtrInContext(kScriptMapper, previous);
}
