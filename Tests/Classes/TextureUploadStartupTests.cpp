#include "Classes/VorlaAppController.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/TexelDraw.h"
#include "Tools/ShaderWriter/ShaderWriter.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string g_Folder;

// The read-back pixels into the test's folder, for numpy.
void WritePixels(const std::string& name, const std::vector<uint8_t>& pixels)
{
    FILE* written = std::fopen((g_Folder + "/" + name).c_str(), "wb");
    std::fwrite(pixels.data(), 1, pixels.size(), written);
    std::fclose(written);
}

struct TextureCase
{
    const char* name;
    int width, height;
    bool mipMaps;
    bool unscaled;
    int readWidth = 0, readHeight = 0;
};

// Writes the resource file: each texture's level chain of pseudo-random
// opaque pixels, back to back; returns each texture's offset.
std::vector<uint32_t> WriteResourceFile(const std::string& path, std::vector<TextureCase>& cases)
{
    std::vector<uint32_t> offsets;
    FILE* file = std::fopen(path.c_str(), "wb");
    uint32_t state = 12345, offset = 0;
    for (TextureCase& c : cases)
    {
        const int mips = c.mipMaps ? CalculateMipMapCount3D(128, 64, 1) : 1;
        const size_t bytes = size_t(c.mipMaps ? CalculateImageSizeWithMipCount(c.width, c.height, kTexFormatRGBA32, mips)
                                              : CalculateImageSize(c.width, c.height, kTexFormatRGBA32));
        std::vector<uint8_t> data(bytes);
        for (size_t i = 0; i < bytes; ++i)
        {
            state = state * 1103515245u + 12345u;
            data[i] = i % 4 == 3 ? 255 : uint8_t(state >> 16);
        }
        std::fwrite(data.data(), 1, bytes, file);
        offsets.push_back(offset);
        offset += uint32_t(bytes);
    }
    std::fclose(file);
    return offsets;
}

class TextureDrawingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        if (++ticks == 3)
            UploadDrawAndReadBack();
    }

    // Each texture's bytes come from the file the test wrote; the running
    // player's device gets them through the texture's own upload.
    void UploadDrawAndReadBack()
    {
        // Limited non-power-of-two support: a mip-mapped 100 x 60 texture
        // gets a scaled and a padded copy.
        GetGraphicsCaps().npotTextureSupport = 1;
        const std::string resource = g_Folder + "/textures.resS";
        const std::vector<uint32_t> offsets = WriteResourceFile(resource, cases);
        FILE* file = std::fopen(resource.c_str(), "rb");
        Shader* shader = MakeShader();
        Lumaq::SubProgram* sub = &texeldraw::VertexProgramOf(*shader);
        for (size_t i = 0; i < cases.size(); ++i)
        {
            TextureCase& c = cases[i];
            Texture2D* texture = static_cast<Texture2D*>(
                Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
            texture->Reset();
            texture->SetName(c.name);
            texture->InitTexture(c.width, c.height, kTexFormatRGBA32,
                                 c.mipMaps ? Texture2D::kMipmapMask : Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);
            std::vector<uint8_t> bytes(size_t(texture->GetCompleteImageSize()));
            std::fseek(file, long(offsets[i]), SEEK_SET);
            const bool read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
            const bool loaded = read && texture->LoadRawTextureData(bytes.data(), bytes.size());
            texture->SetIsReadable(false);
            texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
            const TextureID id = c.unscaled ? texture->GetUnscaledTextureID() : texture->GetTextureID();
            c.readWidth = c.unscaled ? texture->GetGPUWidth() : c.width;
            c.readHeight = c.unscaled ? texture->GetGPUHeight() : c.height;
            const std::vector<uint8_t> pixels = Draw(*sub, id, c.readWidth, c.readHeight);
            WritePixels(std::string(c.name) + ".rgba", pixels);
            std::fprintf(stderr, "texture %s: loaded=%d storage=%d unscaled=%d read %dx%d\n", c.name, loaded ? 1 : 0,
                         texture->HasStorage() ? 1 : 0, texture->IsUnscaledUploaded() ? 1 : 0, c.readWidth, c.readHeight);
        }
        std::fclose(file);
    }

    Shader* MakeShader() { return MakeShaderFrom(texeldraw::kTexelProgram); }
    Shader* MakeShaderFrom(const char* program) { return texeldraw::MakeShader("Test/Textured", program); }
    std::vector<uint8_t> Draw(Lumaq::SubProgram& sub, TextureID id, int width, int height)
    {
        return texeldraw::Draw(sub, id, width, height);
    }

    std::vector<TextureCase> cases = {{"Plain", 64, 32, false, false}, {"Padded", 100, 60, true, true}};
    int ticks = 0;
};

// Queues a side-file texture at the third frame and draws it in the first
// frame after its upload's fence has completed.
class StreamedDrawingController : public TextureDrawingController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        ++ticks;
        if (ticks == 3)
            Queue();
        else if (Queued() != nullptr && !drawn && AsyncUploadManager::HasCompleted(Queued()->GetAsyncFence()))
        {
            DrawQueued();
            drawn = true;
        }
    }

protected:
    virtual void Queue() = 0;
    virtual Texture* Queued() = 0;
    virtual void DrawQueued() = 0;

    bool drawn = false;
};

// The body of a death test: the player on the built folder under a new
// controller of the class for that many frames.
template<class Controller>
[[noreturn]] void BootAndDraw(int64_t frames)
{
    shellprocesstest::PrepareProcess();
    exit(shellprocesstest::RunApplication(*new Controller(), frames));
}

// numpy: the plain texture reads back as the file's level 0; the padded one
// as level 0 with its last column and row repeated out to 128 x 64.
const char* kCompare = R"(
import numpy as np, sys
folder = sys.argv[1]
raw = np.fromfile(folder + '/textures.resS', dtype=np.uint8)
plain = raw[:64 * 32 * 4].reshape(32, 64, 4)
start = 64 * 32 * 4
padded = raw[start:start + 100 * 60 * 4].reshape(60, 100, 4)
expected = np.pad(padded, ((0, 4), (0, 28), (0, 0)), mode='edge')
ok1 = np.array_equal(np.fromfile(folder + '/Plain.rgba', dtype=np.uint8).reshape(32, 64, 4), plain)
ok2 = np.array_equal(np.fromfile(folder + '/Padded.rgba', dtype=np.uint8).reshape(64, 128, 4), expected)
print(int(ok1), int(ok2))
)";
} // namespace

// Nothing drew a texture in the player before: two textures from a file,
// uploaded by the running player's device and sampled 1:1, read back as the
// file's pixels.
TEST(TextureUploadStartupDeathTest, UploadedTexturesSampleBackAsTheirFilesPixels)
{
    const std::string folder = MakeTestFolder("vorla-texture-upload");
    ASSERT_FALSE(folder.empty());
    g_Folder = folder;
    EXPECT_EXIT(BootAndDraw<TextureDrawingController>(6), ::testing::ExitedWithCode(0),
                "texture Plain: loaded=1 storage=0 unscaled=0 read 64x32\n"
                "texture Padded: loaded=1 storage=0 unscaled=1 read 128x64\n");
    EXPECT_EQ(RunCommand(std::string("/usr/bin/python3 -c \"") + kCompare + "\" " + folder), "1 1\n");
}

namespace
{
// Textures whose pixels stay in a side file: the plain one is queued and
// waited for over the player's frames, the crunched one (from the
// independent writer) completes at once through the decrunch job.
class StreamedTextureController : public StreamedDrawingController
{
public:
    void Queue() override { QueuePlain(); }
    Texture* Queued() override { return plain; }
    void DrawQueued() override
    {
        waitedFrames = ticks - 3;
        DrawBoth();
    }

    Texture2D* NewStreamed(const char* name, int width, int height, TextureFormat format, int mips, uint32_t offset,
                           uint32_t size)
    {
        Texture2D* texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        texture->SetName(name);
        texture->InitTexture(width, height, format, mips > 1 ? Texture2D::kMipmapMask : Texture2D::kNoMipmap, 1, mips, 0,
                             kTexDim2D);
        texture->SetIsReadable(false);
        StreamingInfo stream;
        stream.offset = offset;
        stream.size = size;
        stream.path = (g_Folder + "/streamed.resS").c_str();
        texture->SetStreamData(stream);
        return texture;
    }

    void QueuePlain()
    {
        plain = NewStreamed("StreamedPlain", 64, 32, kTexFormatRGBA32, 1, 0, 64 * 32 * 4);
        plain->AwakeFromLoadThreaded();
        queued = !plain->GetAsyncFence().IsEmpty() && !AsyncUploadManager::HasCompleted(plain->GetAsyncFence());
    }

    void DrawBoth()
    {
        plain->AwakeFromLoad(kDidLoadFromDisk);
        FILE* crn = std::fopen((g_Folder + "/dxt1.crn").c_str(), "rb");
        std::fseek(crn, 0, SEEK_END);
        const uint32_t crnSize = uint32_t(std::ftell(crn));
        std::fclose(crn);
        Texture2D* crunched = NewStreamed("StreamedCrunched", 20, 12, kTexFormatDXT1Crunched, 2, 64 * 32 * 4, crnSize);
        crunched->AwakeFromLoadThreaded();
        crunched->AwakeFromLoad(kDidLoadFromDisk);
        const bool crunchedDone = AsyncUploadManager::HasCompleted(crunched->GetAsyncFence());

        Shader* shader = MakeShader();
        Lumaq::SubProgram* sub = &texeldraw::VertexProgramOf(*shader);
        const struct
        {
            Texture2D* texture;
            int width, height;
        } draws[] = {{plain, 64, 32}, {crunched, 20, 12}};
        for (const auto& d : draws)
        {
            const std::vector<uint8_t> pixels = Draw(*sub, d.texture->GetTextureID(), d.width, d.height);
            WritePixels(std::string(d.texture->GetName()) + ".rgba", pixels);
        }
        std::fprintf(stderr, "streamed: queued=%d waited=%d storage=%d crunched=%d storage=%d\n", queued ? 1 : 0,
                     waitedFrames > 0 ? 1 : 0, plain->HasStorage() ? 1 : 0, crunchedDone ? 1 : 0,
                     crunched->HasStorage() ? 1 : 0);
    }

    Texture2D* plain = nullptr;
    bool queued = false;
    int waitedFrames = 0;
};

// The side file: 64 x 32 pseudo-random RGBA32 pixels, then the independent
// writer's crunched 20 x 12 DXT1 file.
const char* kWriteSideFile = R"(
import numpy as np, subprocess, sys
folder = sys.argv[1]
subprocess.check_call([sys.executable, sys.argv[2], 'write', folder])
rng = np.random.default_rng(28)
plain = rng.integers(0, 256, (32, 64, 4), dtype=np.uint8)
plain[..., 3] = 255
open(folder + '/streamed.resS', 'wb').write(plain.tobytes() + open(folder + '/dxt1.crn', 'rb').read())
)";

// numpy: both read back as the file's pixels; the crunched one as the
// writer's decoded level 0 within 1, as the GPU's DXT1 decoder rounds its
// interpolated colours its own way (the blocks themselves are checked
// exactly against the writer's elsewhere).
const char* kCompareStreamed = R"(
import numpy as np, sys
folder = sys.argv[1]
raw = np.fromfile(folder + '/streamed.resS', dtype=np.uint8)
plain = raw[:64 * 32 * 4].reshape(32, 64, 4)
ok1 = np.array_equal(np.fromfile(folder + '/StreamedPlain.rgba', dtype=np.uint8).reshape(32, 64, 4), plain)
decoded = np.fromfile(folder + '/dxt1.rgba', dtype=np.uint8).reshape(12, 20, 4)
drawn = np.fromfile(folder + '/StreamedCrunched.rgba', dtype=np.uint8).reshape(12, 20, 4)
ok2 = np.abs(drawn.astype(int) - decoded.astype(int)).max() <= 1
print(int(ok1), int(ok2))
)";

std::string RunPythonLine(const std::string& program, const std::string& arguments)
{
    const std::string command = std::string(VORLA_NUMPY_PYTHON) + " -c \"" + program + "\" " + arguments;
    const std::string out = RunCommand(command);
    return out.substr(0, out.find('\n') == std::string::npos ? out.size() : out.find('\n') + 1);
}
} // namespace

// Side-file textures in the running player: the loading hook queues the
// read, the player's per-frame upload step completes the fence, and a
// crunched texture's awake completes it through the decrunch job; both read
// back 1:1 as the file's pixels.
TEST(TextureUploadStartupDeathTest, StreamedTexturesUploadThroughTheRingAndSampleAsTheirFile)
{
    const std::string folder = MakeTestFolder("vorla-texture-stream");
    ASSERT_FALSE(folder.empty());
    g_Folder = folder;
    RunPythonLine(kWriteSideFile, std::string(folder) + " " VORLA_SOURCE_DIR "/Tests/External/TextureCompressors/crn_reference_writer.py");
    EXPECT_EXIT(BootAndDraw<StreamedTextureController>(12), ::testing::ExitedWithCode(0),
                "streamed: queued=1 waited=1 storage=0 crunched=1 storage=0\n");
    EXPECT_EQ(RunPythonLine(kCompareStreamed, folder), "1 1\n");
    std::system((std::string("rm -rf ") + folder).c_str());
}

namespace
{
// Samples face FACE of the cube on unit 0 at the fragment's own texel: the
// direction whose face coordinates hit that texel's centre.
const char* kCubeFaceProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp samplerCube _MainTex;
out vec4 o_Color;
void main()
{
    vec2 st = gl_FragCoord.xy / vec2(16.0) * 2.0 - 1.0;
    float sc = st.x, tc = st.y;
    vec3 d;
    if (FACE == 0) d = vec3(1.0, -tc, -sc);
    else if (FACE == 1) d = vec3(-1.0, -tc, sc);
    else if (FACE == 2) d = vec3(sc, 1.0, tc);
    else if (FACE == 3) d = vec3(sc, -1.0, -tc);
    else if (FACE == 4) d = vec3(sc, -tc, 1.0);
    else d = vec3(-sc, -tc, -1.0);
    o_Color = texture(_MainTex, d);
}
#endif
)";

// A 16 x 16 cube map whose six faces lie in a side file: queued by its
// loading hook, read into the ring and uploaded by the player's per-frame
// step, then each face drawn 1:1.
class CubemapController : public StreamedDrawingController
{
public:
    Texture* Queued() override { return cube; }
    void DrawQueued() override { DrawFaces(); }

    void Queue() override
    {
        cube = static_cast<Cubemap*>(
            Object::Produce(TypeOf<Cubemap>(), TypeOf<Cubemap>(), 0, kMemBaseObject, kCreateObjectDefault));
        cube->Reset();
        cube->SetName("StreamedCube");
        cube->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kNoMipmap, 6, 1, 0, kTexDimCUBE);
        cube->SetIsReadable(false);
        cube->GetSettings().m_FilterMode = 0;
        StreamingInfo stream;
        stream.offset = 8;
        stream.size = 6 * 16 * 16 * 4;
        stream.path = (g_Folder + "/cube.resS").c_str();
        cube->SetStreamData(stream);
        cube->AwakeFromLoadThreaded();
    }

    void DrawFaces()
    {
        cube->AwakeFromLoad(kDidLoadFromDisk);
        for (int face = 0; face < 6; ++face)
        {
            const std::string program = std::string(kCubeFaceProgram)
                                            .replace(std::string(kCubeFaceProgram).find("precision"), 0,
                                                     "#define FACE " + std::to_string(face) + "\n");
            Shader* shader = MakeShaderFrom(program.c_str());
            Lumaq::SubProgram* sub = &texeldraw::VertexProgramOf(*shader);
            const std::vector<uint8_t> pixels = Draw(*sub, cube->GetTextureID(), 16, 16);
            WritePixels("face" + std::to_string(face) + ".rgba", pixels);
        }
        std::fprintf(stderr, "cube: uploaded=%d storage=%d wrap=%d\n", cube->IsUploaded() ? 1 : 0,
                     cube->HasStorage() ? 1 : 0, cube->GetSettings().m_WrapU);
    }

    Cubemap* cube = nullptr;
};

// Eight bytes of something else, then six faces of distinct numpy noise.
const char* kWriteCube = R"(
import numpy as np, sys
rng = np.random.default_rng(29)
faces = rng.integers(0, 256, (6, 16, 16, 4), dtype=np.uint8)
faces[..., 3] = 255
open(sys.argv[1] + '/cube.resS', 'wb').write(bytes(8) + faces.tobytes())
)";

const char* kCompareCube = R"(
import numpy as np, sys
folder = sys.argv[1]
faces = np.fromfile(folder + '/cube.resS', dtype=np.uint8)[8:].reshape(6, 16, 16, 4)
print(''.join(str(int(np.array_equal(np.fromfile(folder + '/face%d.rgba' % f, dtype=np.uint8).reshape(16, 16, 4), faces[f]))) for f in range(6)))
)";
} // namespace

// A cube map stored in a side file reaches the running player's device
// through the ring; each face samples back as stored, and its wraps are clamp.
TEST(TextureUploadStartupDeathTest, StreamedCubemapFacesSampleBackAsStored)
{
    const std::string folder = MakeTestFolder("vorla-texture-cube");
    ASSERT_FALSE(folder.empty());
    g_Folder = folder;
    RunPythonLine(kWriteCube, folder);
    EXPECT_EXIT(BootAndDraw<CubemapController>(10), ::testing::ExitedWithCode(0), "cube: uploaded=1 storage=0 wrap=1\n");
    EXPECT_EQ(RunPythonLine(kCompareCube, folder), "111111\n");
    std::system((std::string("rm -rf ") + folder).c_str());
}

namespace
{
// Fetches layer LAYER of the 2D array on unit 0 at the fragment's own texel.
const char* kArrayLayerProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = vec4(_glesVertex.xy, 0.0, 1.0); }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2DArray _MainTex;
out vec4 o_Color;
void main() { o_Color = texelFetch(_MainTex, ivec3(ivec2(gl_FragCoord.xy), LAYER), 0); }
#endif
)";

// A 16 x 8 array of three slices whose pixels lie in a side file: queued by
// its loading hook and uploaded whole through the ring, then each slice
// drawn 1:1.
class ArrayController : public StreamedDrawingController
{
public:
    Texture* Queued() override { return array; }
    void DrawQueued() override { DrawSlices(); }

    void Queue() override
    {
        array = static_cast<Texture2DArray*>(
            Object::Produce(TypeOf<Texture2DArray>(), TypeOf<Texture2DArray>(), 0, kMemBaseObject, kCreateObjectDefault));
        array->Reset();
        array->SetName("StreamedArray");
        supported = array->InitTexture(16, 8, 3, kTexFormatRGBA32, false);
        array->SetIsReadable(false);
        StreamingInfo stream;
        stream.offset = 12;
        stream.size = 3 * 16 * 8 * 4;
        stream.path = (g_Folder + "/array.resS").c_str();
        array->SetStreamData(stream);
        array->AwakeFromLoadThreaded();
    }

    void DrawSlices()
    {
        array->AwakeFromLoad(kDidLoadFromDisk);
        for (int layer = 0; layer < 3; ++layer)
        {
            std::string program = kArrayLayerProgram;
            program.insert(program.find("precision"), "#define LAYER " + std::to_string(layer) + "\n");
            Shader* shader = MakeShaderFrom(program.c_str());
            Lumaq::SubProgram* sub = &texeldraw::VertexProgramOf(*shader);
            const std::vector<uint8_t> pixels = Draw(*sub, array->GetTextureID(), 16, 8);
            WritePixels("slice" + std::to_string(layer) + ".rgba", pixels);
        }
        std::fprintf(stderr, "array: supported=%d uploaded=%d\n", supported ? 1 : 0, array->IsUploaded() ? 1 : 0);
    }

    Texture2DArray* array = nullptr;
    bool supported = false;
};

const char* kWriteArray = R"(
import numpy as np, sys
rng = np.random.default_rng(30)
slices = rng.integers(0, 256, (3, 8, 16, 4), dtype=np.uint8)
slices[..., 3] = 255
open(sys.argv[1] + '/array.resS', 'wb').write(bytes(12) + slices.tobytes())
)";

const char* kCompareArray = R"(
import numpy as np, sys
folder = sys.argv[1]
slices = np.fromfile(folder + '/array.resS', dtype=np.uint8)[12:].reshape(3, 8, 16, 4)
print(''.join(str(int(np.array_equal(np.fromfile(folder + '/slice%d.rgba' % s, dtype=np.uint8).reshape(8, 16, 4), slices[s]))) for s in range(3)))
)";
} // namespace

// A 2D array stored in a side file reaches the running player's device
// through the ring in one read; each slice fetches back as stored.
TEST(TextureUploadStartupDeathTest, StreamedArraySlicesFetchBackAsStored)
{
    const std::string folder = MakeTestFolder("vorla-texture-array");
    ASSERT_FALSE(folder.empty());
    g_Folder = folder;
    RunPythonLine(kWriteArray, folder);
    EXPECT_EXIT(BootAndDraw<ArrayController>(10), ::testing::ExitedWithCode(0), "array: supported=1 uploaded=1\n");
    EXPECT_EQ(RunPythonLine(kCompareArray, folder), "111\n");
    std::system((std::string("rm -rf ") + folder).c_str());
}
