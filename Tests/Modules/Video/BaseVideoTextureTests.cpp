// Video textures over the recording device: frame memory and its uploads,
// the list walks, and the camera side. Pixels read back are checked against
// numpy.
#include "Modules/Video/BaseVideoTexture.h"
#include "Modules/Video/BaseWebCamTexture.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace texturetests;

// A video source that counts what the list walks ask of it.
class TestVideoTexture : public BaseVideoTexture
{
    // The macro declares the constructor and destructor that are defined below the class, and
    // provides Super.
    VORLA_DECLARE_OBJECT(TestVideoTexture, BaseVideoTexture)
public:
    void Update() override { ++updates; }
    // Records the call without doing device work. Each entry ends in a space, so the order of
    // several calls can be compared as a single string.
    void UnloadFromGfxDevice(bool force) override { calls += force ? "unload(force) " : "unload "; }
    void UploadToGfxDevice() override { calls += "upload "; }
    void Stop() override
    {
        calls += "stop ";
        // Passes on to the base because the list test expects StopVideoTextures to end playback,
        // not just to make the call.
        Super::Stop();
    }
    void Suspend() override { calls += "suspend "; }
    void Resume() override { calls += "resume "; }
    // Reads a field so that a test can choose the pixel layout before calling InitVideoMemory.
    TextureFormat GetBufferTextureFormat() const override { return bufferFormat; }

    int updates = 0;
    std::string calls;
    TextureFormat bufferFormat = kTexFormatARGB32;
};

TestVideoTexture::TestVideoTexture(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

TestVideoTexture::~TestVideoTexture()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(TestVideoTexture, 90701, "", kNoClassCallbacks)

// A camera texture registered under the video base, as the camera module's is.
class TestWebCamTexture : public BaseWebCamTexture
{
    VORLA_DECLARE_OBJECT(TestWebCamTexture, BaseVideoTexture)
public:
    void Update() override {}
    bool IsRunning() override { return IsPlaying(); }
};

// Names BaseWebCamTexture directly, because the macro above was given BaseVideoTexture, which is
// not the direct C++ base of this class.
TestWebCamTexture::TestWebCamTexture(MemLabelId label, ObjectCreationMode mode) : BaseWebCamTexture(label, mode)
{
}

TestWebCamTexture::~TestWebCamTexture()
{
}

VORLA_IMPLEMENT_REGISTER_CLASS(TestWebCamTexture, 90702, "", kNoClassCallbacks)

namespace
{
// The kind of the first captured line holding the text; -1 when none does.
int KindOf(const LogCapture& log, const std::string& text)
{
    for (const LogCapture::Line& line : log.Lines())
        if (line.text.find(text) != std::string::npos)
            return line.channel;
    return -1;
}

void RegisterVideoClasses()
{
    // The base is registered before the two classes that name it as theirs.
    RegisterClass_BaseVideoTexture();
    RegisterClass_TestVideoTexture();
    RegisterClass_TestWebCamTexture();
}

// Adds player settings and a list of textures to the device fixture. Textures made through
// NewVideoTexture belong to the fixture, and a test that wants one gone early must use Destroy.
class VideoTextureTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        EnsureTextureClasses(&RegisterVideoClasses);
        TextureDeviceTest::SetUp();
        m_Settings = NewPlayerTestObject<PlayerSettings>();
        m_Settings->Reset();
        // The colour space tests change m_ActiveColorSpace in this object, and the textures find
        // it through the manager slot, so it has to be in place before a texture sets up its
        // memory.
        SetManagerPtrInContext(kPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        // Textures go first, while the settings and the recording device they may still use exist;
        // the base fixture is torn down last.
        for (Texture* texture : m_Textures)
            DestroySingleObject(texture);
        // Cleared before the object is destroyed, so the slot does not point to freed settings.
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        DestroySingleObject(m_Settings);
        TextureDeviceTest::TearDown();
    }
    template<class T = TestVideoTexture>
    T* NewVideoTexture()
    {
        T* texture = NewPlayerTestObject<T>();
        m_Textures.push_back(texture);
        return texture;
    }
    // The texture must have come from NewVideoTexture: find returns end for a stranger, and erase
    // must not be given that. Taking it off the list keeps TearDown from destroying it a second
    // time.
    void Destroy(Texture* texture)
    {
        m_Textures.erase(std::find(m_Textures.begin(), m_Textures.end(), texture));
        DestroySingleObject(texture);
    }
    // Filters the device's call record by name; 22 is the length of "UploadTextureSubData2D", so
    // the arguments after it do not matter.
    std::vector<std::string> SubUploads()
    {
        std::vector<std::string> lines;
        for (const core::string& line : Device().GetRecord())
            if (std::strncmp(line.c_str(), "UploadTextureSubData2D", 22) == 0)
                lines.push_back(line.c_str());
        return lines;
    }

    PlayerSettings* m_Settings = nullptr;
    std::vector<Texture*> m_Textures;
};

TEST_F(VideoTextureTest, NewTextureIsSixteenSquareAndRegisteredAbstract)
{
    TestVideoTexture* texture = NewVideoTexture();
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 16);
    // One texel of a 16-pixel side is 1 / 16 = 0.0625.
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 0.0625f);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().y, 0.0625f);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    // The size follows from the dimensions at four bytes a pixel, 1024 here, although no frame
    // memory exists yet, as the null buffer below shows.
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 16 * 16 * 4);
    EXPECT_EQ(texture->GetImageBuffer(), nullptr);
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_FALSE(texture->IsFrameUpdated());
    EXPECT_TRUE(texture->UsesCPUBuffer());
    EXPECT_EQ(texture->GetVideoRotationAngle(), 0);
    EXPECT_FALSE(texture->IsVideoVerticallyMirrored());
    // The qualified call goes past the override in TestVideoTexture and checks the base's own
    // default.
    EXPECT_EQ(texture->BaseVideoTexture::GetBufferTextureFormat(), kTexFormatARGB32);
    texture->Play();
    EXPECT_TRUE(texture->IsPlaying());
    texture->Pause();
    EXPECT_FALSE(texture->IsPlaying());

    const Vorla::Type* type = Vorla::Type::FindTypeByPersistentTypeID(237);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), "BaseVideoTexture");
    EXPECT_TRUE(type->IsAbstract());
    EXPECT_EQ(type->GetBaseClass(), TypeOf<Texture>());
    EXPECT_TRUE(type->HasAttribute<HasNoReferencesAttribute>());
}

TEST_F(VideoTextureTest, InitVideoMemoryAllocatesASpareRowFillsOpaqueBlackAndUploads)
{
    TestVideoTexture* texture = NewVideoTexture();
    // Creating the texture may leave device records of its own; the counts below are about
    // InitVideoMemory alone.
    Device().ClearTextureRecords();
    texture->InitVideoMemory(640, 480);

    uint32_t* buffer = texture->GetImageBuffer();
    ASSERT_NE(buffer, nullptr);
    // The visible pixels begin one row into the allocation. The pointer counts 32-bit pixels, so
    // going back 640 is going back one row, to the real start of the block: 481 rows of 640
    // pixels, or 1231360 bytes. The block's start is what is aligned and what the memory manager
    // knows.
    const uint32_t* block = buffer - 640;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
#if !VORLA_SANITIZER_BUILD
    // (Under the sanitizers the system heap serves it and checks its bounds.)
    EXPECT_GE(GetMemoryManager().GetPtrSize(block), size_t(640) * 481 * 4);
#endif
    EXPECT_EQ(texture->GetDataWidth(), 640);
    EXPECT_EQ(texture->GetDataHeight(), 480);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f / 640.0f);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().y, 1.0f / 480.0f);
    EXPECT_TRUE(texture->IsFrameUpdated());

    // Every pixel black with alpha in the first byte, as numpy builds it.
    ASSERT_EQ(Device().uploads.size(), 1u);
    const RecordedUpload& upload = Device().uploads[0];
    EXPECT_EQ(upload.id, texture->GetTextureID().m_ID);
    // 1228800 bytes: the spare row is not part of the upload.
    EXPECT_EQ(upload.dataSize, 640 * 480 * 4);
    EXPECT_EQ(upload.width, 640);
    EXPECT_EQ(upload.height, 480);
    EXPECT_EQ(upload.format, GetGraphicsFormat(kTexFormatARGB32, kTexColorSpaceLinear));
    EXPECT_EQ(upload.mipCount, 1);
    EXPECT_EQ(upload.flags, 0u);
    // ARGB32 stores alpha first, so channel 0 is 255 and the three colours stay 0.
    const std::vector<uint8_t> expected = imagetests::RunPython(
        "import sys, numpy as np\n"
        "a = np.zeros((480, 640, 4), np.uint8); a[:, :, 0] = 255\n"
        "sys.stdout.buffer.write(a.tobytes())\n",
        {});
    EXPECT_TRUE(upload.bytes == expected);
    // The old device texture goes before the new one arrives.
    ASSERT_FALSE(Device().deleted.empty());
    // The texture keeps its ID across the replacement, so the deleted ID is also the one just
    // uploaded, and the lookup by that ID must still find this object.
    EXPECT_EQ(Device().deleted.back(), texture->GetTextureID().m_ID);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);

    ASSERT_EQ(Device().sampling.size(), 1u);
    // Sampling is set up once per initialisation. Video frames have a single mip level, so the
    // parameters must say that there are no mipmaps.
    const GfxTextureSamplingParams& p = Device().sampling[0].params;
    EXPECT_EQ(Device().sampling[0].id, texture->GetTextureID().m_ID);
    EXPECT_EQ(p.dimension, kTexDim2D);
    EXPECT_EQ(p.filter, kTexFilterBilinear);
    EXPECT_EQ(p.wrapU, kTexWrapClamp);
    EXPECT_EQ(p.wrapV, kTexWrapClamp);
    EXPECT_EQ(p.wrapW, kTexWrapClamp);
    EXPECT_EQ(p.anisoLevel, 1);
    EXPECT_EQ(p.mipBias, 0.0f);
    EXPECT_FALSE(p.hasMipMaps);
    EXPECT_EQ(p.colorSpace, 0);
    EXPECT_EQ(p.shadowSamplingMode, kShadowSamplingRawDepth);

    // The same size again keeps the block and blackens it anew.
    buffer[7] = 0x12345678u;
    Device().ClearTextureRecords();
    texture->InitVideoMemory(640, 480);
    EXPECT_EQ(texture->GetImageBuffer(), buffer);
    // Opaque black as a little-endian word: the lowest byte, which comes first in memory, is alpha
    // with 255.
    EXPECT_EQ(buffer[7], 0x000000FFu);
    ASSERT_EQ(Device().uploads.size(), 1u);
    EXPECT_TRUE(Device().uploads[0].bytes == expected);

    // The whole block goes back.
#if !VORLA_SANITIZER_BUILD
    BaseAllocator* allocator = GetMemoryManager().GetAllocatorContainingPtr(block);
    ASSERT_NE(allocator, nullptr);
    // Taken while the block is still live, since the allocator is found through the block's
    // address; the pointer must not be used after the release below.
    const size_t before = allocator->GetAllocatedMemorySize();
#endif
    texture->ReleaseVideoMemory();
    EXPECT_EQ(texture->GetImageBuffer(), nullptr);
#if !VORLA_SANITIZER_BUILD
    // The drop must cover 481 rows, so a release that forgot the spare row would fail here.
    EXPECT_GE(before - allocator->GetAllocatedMemorySize(), size_t(640) * 481 * 4);
#endif
}

TEST_F(VideoTextureTest, OtherBufferFormatsPutAlphaInTheLastByte)
{
    TestVideoTexture* texture = NewVideoTexture();
    texture->bufferFormat = kTexFormatBGRA32;
    Device().ClearTextureRecords();
    // 4 by 2 gives the eight pixels built below, each blue, green, red and then alpha.
    texture->InitVideoMemory(4, 2);
    ASSERT_EQ(Device().uploads.size(), 1u);
    EXPECT_EQ(Device().uploads[0].format, GetGraphicsFormat(kTexFormatBGRA32, kTexColorSpaceLinear));
    std::vector<uint8_t> expected;
    for (int i = 0; i < 8; ++i)
        expected.insert(expected.end(), {0, 0, 0, 255});
    EXPECT_EQ(Device().uploads[0].bytes, expected);
}

TEST_F(VideoTextureTest, SizeOverflowLogsAndLeavesNothingAllocatedOrUploaded)
{
    struct Case
    {
        int width, height;
        const char* message;
    };
    // The byte size is width * (height + 1) * 4. INT_MAX fails when the spare row is added. 30000
    // * 30001 is 900030000 pixels, which fits, but four bytes for each make 3600120000, more than
    // the 2147483647 an int holds.
    const Case cases[] = {
        {16, INT_MAX, "integer overflow in addition"},
        {65536, 65536, "integer overflow in multiplication"},  // pixels past 32 bits
        {30000, 30000, "integer overflow in multiplication"},  // pixels fit, bytes do not
        {-4, 8, "integer overflow in multiplication"},
    };
    for (const Case& c : cases)
    {
        TestVideoTexture* texture = NewVideoTexture();
        // Starts from a working 8 by 8 buffer, so the null checked afterwards shows that a failed
        // size also gives up the old memory.
        texture->InitVideoMemory(8, 8);
        ASSERT_NE(texture->GetImageBuffer(), nullptr);
        Device().ClearTextureRecords();
        // Made after the good initialisation and ended with each pass, so the message found
        // belongs to this case.
        LogCapture log;
        texture->InitVideoMemory(c.width, c.height);
        EXPECT_EQ(KindOf(log, c.message), LogType_Error) << c.width << " x " << c.height << ": " << log.Text();
        EXPECT_EQ(texture->GetImageBuffer(), nullptr);
        EXPECT_TRUE(Device().uploads.empty());
        EXPECT_TRUE(Device().sampling.empty());
        Destroy(texture);
    }
}

TEST_F(VideoTextureTest, ZeroSizeTexelIsOneAndNonPowerOfTwoWarnsWithoutSupport)
{
    TestVideoTexture* texture = NewVideoTexture();
    // Dividing one by a side of zero would give infinity; the texel size falls back to 1.
    texture->InitVideoMemory(0, 0);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f);
    EXPECT_FLOAT_EQ(texture->GetTexelSize().y, 1.0f);

    {
        // Its own scope ends this capture before the second one starts. With support present, the
        // same size must log nothing at all.
        LogCapture log;
        texture->InitVideoMemory(640, 480);
        EXPECT_EQ(log.Text(), "");
    }
    // Neither 640 nor 480 is a power of two. Without support the texture just warns: the buffer is
    // still allocated and the frame still uploaded.
    GetGraphicsCaps().npotTextureSupport = 0;
    Device().ClearTextureRecords();
    LogCapture log;
    texture->InitVideoMemory(640, 480);
    EXPECT_EQ(KindOf(log, "Warning! Video texture requires non-power-of-two-textures support in hardware."), LogType_Warning);
    EXPECT_EQ(Device().uploads.size(), 1u);
    EXPECT_NE(texture->GetImageBuffer(), nullptr);
}

TEST_F(VideoTextureTest, LinearSpaceTakesTheSRGBFormOnlyWhereOneExists)
{
    struct Case
    {
        TextureFormat format;
        int activeColorSpace;
        TextureColorSpace stored;
        GraphicsFormat expected;
        int samplingColorSpace;
    };
    // The sRGB format needs three things: an active colour space of 1, a texture stored as sRGB
    // and a format that has such a form. RFloat has none and keeps its linear format, yet its
    // sampling colour space is still 1. The last two rows each take away one of the other
    // conditions, and both results drop to linear.
    const Case cases[] = {
        {kTexFormatARGB32, 1, kTexColorSpaceSRGB, kFormatARGB8_sRGB, 1},
        {kTexFormatRFloat, 1, kTexColorSpaceSRGB, GetGraphicsFormat(kTexFormatRFloat, kTexColorSpaceLinear), 1},
        {kTexFormatARGB32, 0, kTexColorSpaceSRGB, GetGraphicsFormat(kTexFormatARGB32, kTexColorSpaceLinear), 0},
        {kTexFormatARGB32, 1, kTexColorSpaceLinear, GetGraphicsFormat(kTexFormatARGB32, kTexColorSpaceLinear), 0},
    };
    for (const Case& c : cases)
    {
        m_Settings->m_ActiveColorSpace = c.activeColorSpace;
        TestVideoTexture* texture = NewVideoTexture();
        texture->bufferFormat = c.format;
        // Format and colour space are set before InitVideoMemory, which picks the graphics format
        // from them.
        texture->SetStoredColorSpaceNoDirtyNoApply(c.stored);
        Device().ClearTextureRecords();
        texture->InitVideoMemory(8, 8);
        ASSERT_EQ(Device().uploads.size(), 1u);
        EXPECT_EQ(Device().uploads[0].format, c.expected) << int(c.format) << " " << c.activeColorSpace;
        ASSERT_EQ(Device().sampling.size(), 1u);
        EXPECT_EQ(Device().sampling[0].params.colorSpace, c.samplingColorSpace);
        // Empties the call record that SubUploads reads, so the one line expected below comes from
        // UploadTextureData.
        Device().ClearRecord();
        // A later frame must use the same graphics format as the first upload. The 256 in the
        // record is the frame in bytes, 8 * 8 * 4.
        texture->UploadTextureData();
        EXPECT_EQ(SubUploads(),
                  std::vector<std::string>{"UploadTextureSubData2D(" + std::to_string(texture->GetTextureID().m_ID)
                                           + ",256,0,0,0,8,8," + std::to_string(int(c.expected)) + ")"});
    }
    // Returns to the colour space that the third row uses, so the last case does not leave its own
    // behind in the settings.
    m_Settings->m_ActiveColorSpace = 0;
}

TEST_F(VideoTextureTest, WithoutCPUBufferOnlySamplingIsSetAndUploadsCountAsUpdated)
{
    TestVideoTexture* texture = NewVideoTexture();
    // Has to come before InitVideoMemory, which would otherwise allocate a buffer and upload it.
    texture->SetUseCPUBuffer(false);
    Device().ClearTextureRecords();
    texture->InitVideoMemory(320, 240);
    EXPECT_EQ(texture->GetImageBuffer(), nullptr);
    EXPECT_TRUE(Device().uploads.empty());
    EXPECT_EQ(Device().sampling.size(), 1u);
    EXPECT_EQ(texture->GetDataWidth(), 320);
    EXPECT_FALSE(texture->IsFrameUpdated());
    Device().ClearRecord();
    // With no copy in memory there is nothing to send, so this marks the frame as updated without
    // a device upload.
    texture->UploadTextureData();
    EXPECT_TRUE(texture->IsFrameUpdated());
    EXPECT_TRUE(SubUploads().empty());

    // A texture meant to keep a copy but holding none has nothing new.
    TestVideoTexture* empty = NewVideoTexture();
    // Set by hand first, so the false below shows that UploadTextureData cleared the flag and not
    // that it was never set.
    empty->SetFrameUpdated(true);
    empty->UploadTextureData();
    EXPECT_FALSE(empty->IsFrameUpdated());
}

TEST_F(VideoTextureTest, ExtractImageBlitsTheCopyOrLeavesTheDestination)
{
    TestVideoTexture* texture = NewVideoTexture();
    // 48 bytes with a known pattern, to prove that a failed extraction writes nothing to the
    // destination. Each row is 16 bytes, four pixels of four bytes.
    uint8_t untouched[4 * 3 * 4];
    std::memset(untouched, 0x5A, sizeof(untouched));
    ImageReference destination(4, 3, 16, kTexFormatRGBA32, untouched);
    EXPECT_FALSE(texture->ExtractImageImpl(&destination, ImageReference::BLIT_COPY, false, 0));
    EXPECT_TRUE(std::all_of(untouched, untouched + sizeof(untouched), [](uint8_t b) { return b == 0x5A; }));

    // ARGB32 pixels (x * 10, y * 50, x + y, 200 - x) land as RGBA32.
    texture->InitVideoMemory(4, 3);
    uint8_t* pixels = reinterpret_cast<uint8_t*>(texture->GetImageBuffer());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = pixels + (y * 4 + x) * 4;
            // In memory the pixel is alpha, red, green, blue. The pixel at x = 1, y = 2 is 199,
            // 10, 100, 3 and must come out as 10, 100, 3, 199, so a swapped channel or a wrong row
            // shows up.
            p[0] = uint8_t(200 - x);
            p[1] = uint8_t(x * 10);
            p[2] = uint8_t(y * 50);
            p[3] = uint8_t(x + y);
        }
    std::vector<uint8_t> argb(pixels, pixels + 4 * 3 * 4);
    std::vector<uint8_t> rgba(4 * 3 * 4);
    ImageReference out(4, 3, 16, kTexFormatRGBA32, rgba.data());
    EXPECT_TRUE(texture->ExtractImageImpl(&out, ImageReference::BLIT_COPY, false, 0));
    // The index list [1, 2, 3, 0] moves alpha from the first place to the last.
    const std::vector<uint8_t> expected = imagetests::RunPython(
        "import sys, numpy as np\n"
        "a = np.frombuffer(sys.stdin.buffer.read(), np.uint8).reshape(3, 4, 4)\n"
        "sys.stdout.buffer.write(a[:, :, [1, 2, 3, 0]].tobytes())\n",
        argb);
    EXPECT_EQ(rgba, expected);
}

TEST_F(VideoTextureTest, ListWalksUpdatePlayingTexturesAndPauseOrStopAll)
{
    // Textures from elsewhere may already be listed, so the checks count from this number and not
    // from zero.
    const size_t listed = BaseVideoTexture::GetVideoTextureCount();
    TestVideoTexture* a = NewVideoTexture();
    TestVideoTexture* b = NewVideoTexture();
    TestVideoTexture* c = NewVideoTexture();
    // Textures a and b wake up twice. The count still grows by three, and the order is that of the
    // first awakening.
    for (TestVideoTexture* t : {a, b, a, c, b})
        t->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(BaseVideoTexture::GetVideoTextureCount(), listed + 3);
    EXPECT_EQ(BaseVideoTexture::GetVideoTexture(listed), a);
    EXPECT_EQ(BaseVideoTexture::GetVideoTexture(listed + 1), b);
    EXPECT_EQ(BaseVideoTexture::GetVideoTexture(listed + 2), c);

    b->Play();
    for (TestVideoTexture* t : {a, b, c})
        t->SetFrameUpdated(true);
    // Two walks reach b twice because it is playing. The frame flag is cleared on the idle
    // textures as well.
    BaseVideoTexture::UpdateVideoTextures();
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_EQ(a->updates, 0);
    EXPECT_EQ(b->updates, 2);
    EXPECT_EQ(c->updates, 0);
    for (TestVideoTexture* t : {a, b, c})
        EXPECT_FALSE(t->IsFrameUpdated());

    BaseVideoTexture::PauseVideoTextures();
    EXPECT_FALSE(b->IsPlaying());
    // Started again because the pause has just ended playback, and the stop needs something to
    // end.
    b->Play();
    BaseVideoTexture::StopVideoTextures();
    EXPECT_FALSE(b->IsPlaying());
    // The stop walk also reaches textures that were not playing, then takes each off the device
    // and uploads it again. The pause before it leaves no entry, as this class does not record
    // pausing.
    EXPECT_EQ(a->calls, "stop unload upload ");
    BaseVideoTexture::SuspendVideoTextures();
    BaseVideoTexture::ResumeVideoTextures();
    EXPECT_EQ(c->calls, "stop unload upload suspend resume ");

    // Destroying one removes its entry only; its device texture goes.
    const uint32_t id = b->GetTextureID().m_ID;
    Device().ClearTextureRecords();
    Destroy(b);
    EXPECT_EQ(Device().deleted, std::vector<uint32_t>{id});
    ASSERT_EQ(BaseVideoTexture::GetVideoTextureCount(), listed + 2);
    EXPECT_EQ(BaseVideoTexture::GetVideoTexture(listed), a);
    // The entries behind the removed one move up, so c goes from the third place to the second.
    EXPECT_EQ(BaseVideoTexture::GetVideoTexture(listed + 1), c);
}

TEST_F(VideoTextureTest, CameraTextureNamesItsDeviceAndTheEmptyRegistryFindsNothing)
{
    TestWebCamTexture* camera = NewVideoTexture<TestWebCamTexture>();
    EXPECT_EQ(camera->GetTypeVirtualInternal()->GetBaseClass(), TypeOf<BaseVideoTexture>());
    EXPECT_EQ(camera->GetRequestedWidth(), 0);
    EXPECT_EQ(camera->GetRequestedHeight(), 0);
    EXPECT_EQ(camera->GetRequestedFPS(), 0.0f);
    EXPECT_STREQ(camera->GetDevice().c_str(), "no camera available.");

    // The hooks are global, so they are saved here and put back once the camera's name has been
    // checked.
    const WebCamTextureHooks saved = GetWebCamTextureHooks();
    // The hook supplies a name while the texture has none of its own; a name given through
    // SetDevice then takes precedence over it.
    SetWebCamTextureHooks({[](core::string& name) {
        name = "Back Camera";
        return true;
    }});
    EXPECT_STREQ(camera->GetDevice().c_str(), "Back Camera");
    camera->SetDevice("Front Camera");
    EXPECT_STREQ(camera->GetDevice().c_str(), "Front Camera");
    SetWebCamTextureHooks(saved);

    MonoWebCamDevices list(kMemWebCam);
    GetRegisteredWebCamDevices(list);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(IsWebCamDeviceRegistered(core::string("Front Camera")));
    // With an empty registry the request gives null, not a texture without a device.
    EXPECT_EQ(CreateWebCamTexture(core::string("Front Camera")), nullptr);
}

TEST_F(VideoTextureTest, RegisteredDeviceIsFoundByExactNameAndMakesItsTexture)
{
    // A static needs no capture, and the lambda reads it when it is called. That is why the device
    // can be registered before the texture exists.
    static BaseWebCamTexture* s_Made = nullptr;
    RegisterWebCamDevice({core::string("Dock"), kWebCamFrontFacing, [] { return s_Made; }});
    // A second device under the same name that makes nothing. Getting s_Made below shows that the
    // first registration is the one used.
    RegisterWebCamDevice({core::string("Dock"), 0, [] { return static_cast<BaseWebCamTexture*>(nullptr); }});
    s_Made = NewVideoTexture<TestWebCamTexture>();
    EXPECT_TRUE(IsWebCamDeviceRegistered(core::string("Dock")));
    // Neither another letter case nor a part of the name matches.
    EXPECT_FALSE(IsWebCamDeviceRegistered(core::string("dock")));
    EXPECT_FALSE(IsWebCamDeviceRegistered(core::string("Doc")));
    EXPECT_EQ(CreateWebCamTexture(core::string("Dock")), s_Made);
    EXPECT_EQ(CreateWebCamTexture(core::string("Dock 2")), nullptr);
    // The registry outlives the test, and the camera test above expects it to be empty.
    ClearRegisteredWebCamDevices();
    EXPECT_FALSE(IsWebCamDeviceRegistered(core::string("Dock")));
}
} // namespace
