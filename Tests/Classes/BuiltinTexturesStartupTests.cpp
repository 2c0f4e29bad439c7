// The running player on the built application folder: the built-in
// textures exist once engine graphics are up, two of them sampled 1:1 on
// the real device read back as numpy renders them, and the image natives
// answer through the script stubs.
#include "Classes/VorlaAppController.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Classes/UI/RenderingSurfaceGLES.h"
#include "Classes/UI/ScreenshotCapture.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Scripting.h"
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
// Each test sets this before its EXPECT_EXIT, so the child process that runs the player writes its
// files where the parent's Python script later looks for them.
std::string g_Folder;

// Writes into g_Folder in binary mode, so pixel and image bytes land unchanged and a second write
// under the same name replaces the first.
void WriteFile(const std::string& name, const void* bytes, size_t size)
{
    FILE* file = std::fopen((g_Folder + "/" + name).c_str(), "wb");
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);
}

// Searches the loaded Texture2D objects by exact name and returns the first match. It gives null
// when none matches, which ReadBackBuiltins turns into a "no <name>" line that the expected output
// does not contain.
Texture2D* FindTexture(const char* name)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Texture2D>(), all);
    for (Object* object : all)
        if (std::strcmp(object->GetName(), name) == 0)
            return static_cast<Texture2D*>(object);
    return nullptr;
}

// The class is looked up by name in the core module image, so this can only be called once the
// player has brought the script runtime up.
DravikClass* ImageConversionClass()
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "ImageConversion");
}

// What one script call gave back. A method that was not found leaves both pointers null, so a null
// result alone does not mean that an exception was thrown.
struct Outcome
{
    DravikObject* result = nullptr;
    DravikObject* exception = nullptr;
};

// Picks the method by name and argument count, so the size of the list matters: one for
// EncodeToPNG, two for EncodeToJPG, three for LoadImage. Objects go in as their own pointer, while
// values such as the quality or the bool go in as the address of a local that must outlive the
// call.
Outcome CallImageConversion(const char* method, std::vector<void*> arguments)
{
    Outcome outcome;
    DravikMethod* found = dravik_class_get_method_from_name(ImageConversionClass(), method, int(arguments.size()));
    if (found != nullptr)
        outcome.result = dravik_runtime_invoke(found, nullptr, arguments.data(), &outcome.exception);
    return outcome;
}

// Only for byte arrays: the element size is fixed at 1, so the array length is also the file size.
// A null result writes no file, and the Python script then fails when it opens the missing image.
void WriteArray(const std::string& name, DravikObject* result)
{
    DravikArray* array = reinterpret_cast<DravikArray*>(result);
    if (array != nullptr)
        WriteFile(name, dravik_array_addr(array, 1, 0), dravik_array_length(array));
}

class BuiltinTexturesController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        VorlaAppController::repaintDisplayLink();
        // The base class runs the frame first, so the checks see a player that has completed its
        // third tick. The equality makes them run once within the six ticks asked for.
        if (++ticks == 3)
        {
            ReadBackBuiltins();
            CallNatives();
        }
    }

    // Prints in the order the death test's pattern expects. The lines have to follow one another
    // directly there, so a new print in this method needs a matching change in the pattern.
    void ReadBackBuiltins()
    {
        std::fprintf(stderr, "built-ins generated=%d\n", builtintex::AreBuiltinTexturesGenerated() ? 1 : 0);
        // The cube and volume built-ins the GL device can hold, by dimension.
        dynamic_array<Object*> all(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Texture>(), all);
        // Names form the outer loop so that this list, not the order in which objects are found,
        // decides the order of the lines. A missing texture prints nothing and a second one of the
        // same name prints twice; both break the match.
        for (const char* name : {"VorlaBlackCube", "VorlaDefaultCube", "VorlaDefault3D", "VorlaDitherMask3D"})
            for (Object* object : all)
                if (std::strcmp(object->GetName(), name) == 0)
                    std::fprintf(stderr, "%s dimension=%d bound=%d\n", name,
                                 int(static_cast<Texture*>(object)->GetDimension()),
                                 static_cast<Texture*>(object)->GetTextureID().m_ID != 0 ? 1 : 0);
        // One shader program serves both textures, since only the texture ID and the size change
        // between the draws.
        Shader* shader = MakeShader();
        Lumaq::SubProgram* sub = &texeldraw::VertexProgramOf(*shader);
        for (const char* name : {"VorlaHalo", "VorlaRandomRotation"})
        {
            Texture2D* texture = FindTexture(name);
            if (texture == nullptr)
            {
                std::fprintf(stderr, "no %s\n", name);
                continue;
            }
            const int width = texture->GetDataWidth(), height = texture->GetDataHeight();
            // The target has the texture's own size, so each texel lands on one pixel and the
            // bytes can be compared exactly. The 16x16 rotation texture gives 16 * 16 * 4 = 1024
            // bytes, which the script reshapes to 256 rows of four.
            const std::vector<uint8_t> pixels = texeldraw::Draw(*sub, texture->GetTextureID(), width, height);
            WriteFile(std::string(name) + ".rgba", pixels.data(), pixels.size());
            std::fprintf(stderr, "%s %dx%d\n", name, width, height);
        }
    }

    // A readable RGB24 texture through the stubs: PNG, JPEG at qualities
    // out of range, then a load that drops readability and a PNG refused.
    void CallNatives()
    {
        Texture2D* texture = static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        // The name comes back in the refusal message that the test matches, so the two have to
        // agree.
        texture->SetName("Photo");
        texture->InitTexture(6, 4, kTexFormatRGB24, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
        ImageReference view;
        texture->GetWriteImageReference(&view, 0, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
            {
                // Three bytes per texel, with the row start taken from the image so that its row
                // pitch is respected. Row 0 is the bottom of the picture: the script expects the
                // top row of the PNG to be (x * 40, 180, 7), which is y = 3 with 3 * 60 = 180.
                uint8_t* p = view.GetRowPtr(y) + x * 3;
                p[0] = uint8_t(x * 40);
                p[1] = uint8_t(y * 60);
                p[2] = 7;
            }
        ScriptingObjectPtr wrapper = Scripting::ScriptingWrapperFor(texture);
        Outcome png = CallImageConversion("EncodeToPNG", {wrapper});
        WriteArray("photo.png", png.result);
        // Both values are outside the quality range and must act as 100 and 1. At 100 the script
        // expects quantization entries of 1; at 1 it expects 50 times the quality-50 tables, so an
        // entry of 16 becomes 800. The files are named photo150.jpg and photo-5.jpg after the
        // values passed in.
        for (int quality : {150, -5})
        {
            Outcome jpg = CallImageConversion("EncodeToJPG", {wrapper, &quality});
            WriteArray("photo" + std::to_string(quality) + ".jpg", jpg.result);
        }
        DravikArray* bytes = reinterpret_cast<DravikArray*>(png.result);
        bool markNonReadable = true;
        // Loads the PNG made above back into the same texture and drops its readability. This has
        // to follow the encodes, because the texture refuses them from here on.
        Outcome loaded = CallImageConversion("LoadImage", {wrapper, bytes, &markNonReadable});
        // The bool comes back boxed, so it is unboxed only after the null check; a call that threw
        // or found no method counts as not loaded.
        const bool ok = loaded.result != nullptr && *static_cast<bool*>(dravik_object_unbox(loaded.result));
        // The same call that succeeded earlier, now expected to end in an exception instead of an
        // array.
        Outcome refused = CallImageConversion("EncodeToPNG", {wrapper});
        std::fprintf(stderr, "loaded=%d readable=%d refused: %s\n", ok ? 1 : 0, texture->GetIsReadable() ? 1 : 0,
                     refused.exception != nullptr
                         ? dravik_string_to_utf8(dravik_exception_get_message(refused.exception)).c_str()
                         : "(no exception)");
    }

    Shader* MakeShader() { return texeldraw::MakeShader("Test/Texel", texeldraw::kTexelProgram); }

    int ticks = 0;
};

// Runs in the death test's child. It must end in exit, since EXPECT_EXIT judges the exit code and
// the standard error text of a process that has ended.
void BootAndReadTheBuiltins()
{
    shellprocesstest::PrepareProcess();
    BuiltinTexturesController* controller = new BuiltinTexturesController();
    exit(shellprocesstest::RunApplication(*controller, 6));
}

// The halo's value in alpha, the rotation's four bytes, each against the
// numpy rendering from the generator's starting state; Pillow reads the
// PNG the stubs returned and the JPEG tables of the clamped qualities.
const char* kCompare = R"(
import io, runpy, sys
import numpy as np
from PIL import Image
folder, source = sys.argv[1], sys.argv[2]
ref = runpy.run_path(source + '/Tests/Runtime/Graphics/Textures/builtin_textures_reference.py', run_name='reference')
halo = np.fromfile(folder + '/VorlaHalo.rgba', dtype=np.uint8).reshape(64, 64, 4)[:, :, 3]
rotation = np.fromfile(folder + '/VorlaRandomRotation.rgba', dtype=np.uint8).reshape(256, 4)
ok_halo = np.array_equal(halo, ref['halo']())
ok_rotation = np.array_equal(rotation, ref['rotation']([0, 1, 0x6C078966, 0x714ACB3F]))
png = Image.open(folder + '/photo.png')
top = np.array(png)[0]
ok_png = png.mode == 'RGB' and png.size == (6, 4) and [tuple(p) for p in top] == [(x * 40, 180, 7) for x in range(6)]
q150 = Image.open(folder + '/photo150.jpg').quantization
q_5 = Image.open(folder + '/photo-5.jpg').quantization
base = io.BytesIO()
Image.new('RGB', (8, 8)).save(base, 'JPEG', quality=50)
standard = Image.open(io.BytesIO(base.getvalue())).quantization
ok_jpg = all(set(q150[t]) == {1} for t in (0, 1)) and all(list(q_5[t]) == [v * 50 for v in standard[t]] for t in (0, 1))
print(int(ok_halo), int(ok_rotation), int(ok_png), int(ok_jpg))
)";
} // namespace

TEST(BuiltinTexturesStartupDeathTest, BuiltinsReadBackAsNumpyRendersThemAndNativesAnswerThroughTheStubs)
{
    const std::string folder = MakeTestFolder("vorla-builtin-textures");
    ASSERT_FALSE(folder.empty());
    g_Folder = folder;
    // The pattern may match anywhere in the child's output. The group before "loaded=" lets other
    // messages come between the texture lines and the result of the natives.
    EXPECT_EXIT(BootAndReadTheBuiltins(), ::testing::ExitedWithCode(0),
                "built-ins generated=1\n"
                "VorlaBlackCube dimension=4 bound=1\n"
                "VorlaDefaultCube dimension=4 bound=1\n"
                "VorlaDefault3D dimension=3 bound=1\n"
                "VorlaDitherMask3D dimension=3 bound=1\n"
                "VorlaHalo 64x64\n"
                "VorlaRandomRotation 16x16\n"
                "(.|\n)*loaded=1 readable=0 refused: Texture 'Photo' is not readable, the texture memory can not be "
                "accessed from scripts. You can make the texture readable in the Texture Import Settings.\n");
    // The script sits inside double quotes on the command line, so it must itself keep to single
    // quotes. It receives the output folder as its first argument and the source folder as its
    // second.
    const std::string command = std::string(VORLA_NUMPY_PYTHON) + " -c \"" + kCompare + "\" " + folder + " " VORLA_SOURCE_DIR;
    // The flags stand for halo, rotation, PNG and JPEG in that order, so "1 1 0 1" would point at
    // the PNG.
    EXPECT_EQ(RunCommand(command), "1 1 1 1\n");
}

namespace
{
uint64_t g_Frame = 0;
// Has to agree with the "4" given to the screenshot options and with frame-00004.png in the
// script, and must be reached within the six ticks of the run.
const uint64_t kCapturedFrame = 4;

// Gives the screenshot code the same counter that DrawPattern tests, so both pick the same frame.
uint64_t PatternFrame()
{
    return g_Frame;
}

// In place of the cameras: the back buffer cleared in three bands by
// scissored clears (top red, middle green, bottom blue) with a white
// square at the bottom left; in the captured frame, read into a readable
// RGB24 texture and encoded.
void DrawPattern(int)
{
    GfxDevice& device = GetGfxDevice();
    const int width = GetScreenManager().GetWidth(), height = GetScreenManager().GetHeight();
    struct Band
    {
        RectT<int> rect;
        ColorRGBAf color;
    };
    // Drawn in order, so the white square comes last and covers the corner of the blue band.
    // Rectangles start at the bottom left. The top band takes what the division leaves over: a
    // height of 100 gives 33, 33 and 34 rows, with no uncovered line at the top.
    const Band bands[] = {
        {RectT<int>(0, 0, width, height / 3), ColorRGBAf(0, 0, 1, 1)},
        {RectT<int>(0, height / 3, width, height / 3), ColorRGBAf(0, 1, 0, 1)},
        {RectT<int>(0, 2 * (height / 3), width, height - 2 * (height / 3)), ColorRGBAf(1, 0, 0, 1)},
        {RectT<int>(0, 0, 100, 100), ColorRGBAf(1, 1, 1, 1)},
    };
    for (const Band& band : bands)
    {
        device.SetScissorRect(band.rect);
        device.Clear(kGfxClearColor, band.color, 1.0f, 0);
    }
    // Without this, later clears and draws would stay clipped to the last band's 100x100 square.
    device.DisableScissor();
    if (g_Frame != kCapturedFrame)
        return;
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->InitTexture(width, height, kTexFormatRGB24, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D);
    // Reads the full screen while the bands are still in the back buffer, which is what lets the
    // PNG equal the screenshot of the same frame.
    texture->ReadPixels(0, 0, 0, width, height, 0, 0, false, false);
    // PNG comes before JPEG because the test's pattern expects the lines in that order. The
    // quality of 100 matters for the JPEG, whose mean difference from the PNG may be at most 1.
    for (TextureEncodeFormat format : {kTexEncodePNG, kTexEncodeJPG})
    {
        dynamic_array<uint8_t> file(kMemTempAlloc);
        const bool encoded = Texture2D_EncodeTo(*texture, file, format, 100);
        WriteFile(format == kTexEncodePNG ? "pattern.png" : "pattern.jpg", file.data(), file.size());
        std::fprintf(stderr, "pattern %s %dx%d encoded=%d\n", format == kTexEncodePNG ? "png" : "jpg", width, height,
                     encoded ? 1 : 0);
    }
    DestroySingleObject(texture);
}

class PatternController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // Counts before the frame is run, so the first frame is number 1 and DrawPattern already
        // sees the new number.
        ++g_Frame;
        VorlaAppController::repaintDisplayLink();
    }
};

void BootAndCaptureThePattern()
{
    shellprocesstest::PrepareProcess();
    std::string error;
    // A refused setup prints its reason and leaves with 2, which the test tells apart from the
    // expected 0.
    if (!ConfigureScreenshotOptions(g_Folder.c_str(), "4", &PatternFrame, &VorlaReadBoundFramebuffer, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        exit(2);
    }
    // The current hooks are fetched, one is changed and the set is put back, so the player's other
    // hooks stay as they were.
    PlayerEngineHooks hooks = GetPlayerEngineHooks();
    hooks.renderDisplayCameras = &DrawPattern;
    SetPlayerEngineHooks(hooks);
    PatternController* controller = new PatternController();
    exit(shellprocesstest::RunApplication(*controller, 6));
}

// Our PNG holds exactly the captured frame's colours; its top is red and
// its bottom-left corner white; the quality-100 JPEG is close to it away
// from the colour edges, which its halved chroma blurs.
const char* kComparePattern = R"(
import sys
import numpy as np
from PIL import Image
folder = sys.argv[1]
capture = np.array(Image.open(folder + '/frame-00004.png').convert('RGB')).astype(int)
ours = Image.open(folder + '/pattern.png')
png = np.array(ours).astype(int)
jpg = np.array(Image.open(folder + '/pattern.jpg').convert('RGB')).astype(int)
same = ours.mode == 'RGB' and png.shape == capture.shape and np.array_equal(png, capture)
top = tuple(png[0, png.shape[1] // 2]) == (255, 0, 0) and tuple(png[-1, 0]) == (255, 255, 255)
close = jpg.shape == png.shape and np.abs(jpg - png).mean() <= 1 and np.percentile(np.abs(jpg - png), 99) <= 2
print(int(same), int(top), int(close))
)";
} // namespace

TEST(ImageFilesStartupDeathTest, ReadPixelsOfTheFrameEncodesAsItsScreenshot)
{
    const std::string folder = MakeTestFolder("vorla-pattern");
    ASSERT_FALSE(folder.empty());
    g_Folder = folder;
    // The screen size is left open in the pattern, since the picture is compared by content and
    // the script checks that the shapes agree.
    EXPECT_EXIT(BootAndCaptureThePattern(), ::testing::ExitedWithCode(0),
                "pattern png [0-9]+x[0-9]+ encoded=1\npattern jpg [0-9]+x[0-9]+ encoded=1\n");
    const std::string command = std::string(VORLA_NUMPY_PYTHON) + " -c \"" + kComparePattern + "\" " + folder;
    EXPECT_EQ(RunCommand(command), "1 1 1\n");
}
