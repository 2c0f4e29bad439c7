/*
 * Drives the asynchronous texture upload manager by hand, with real temporary files and a
 * recording device that keeps what reaches it. An instruction describes a file region and its
 * target texture. Queuing it gives a fence, and repeated steps schedule the read into a ring
 * buffer, hand over the finished read, run a decrunch or scaling job where needed, upload, and
 * complete the fence. A time slice of 0 does all but the upload, which lets tests stop between the
 * stages. A finished read is noticed by a later step, so the tests alternate waiting and stepping.
 */
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/AsyncUploadRingBuffer.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/CrnWriter/CrnWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Keeps the bytes of every 2D upload per texture, and the ring's capacity at
// the time of the upload.
class CapturingDevice : public GfxDeviceRecording
{
public:
    CapturingDevice() : GfxDeviceRecording(kGfxRendererNull) {}

    void UploadTexture2D(TextureID id, TextureDimension dim, const uint8_t* data, int dataSize, int width, int height,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override
    {
        // The base class still records the call. The bytes are copied because data may point into
        // the ring, whose memory is reused or released after the upload.
        GfxDeviceRecording::UploadTexture2D(id, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
        uploads[id.m_ID].assign(data, data + dataSize);
        formats[id.m_ID] = format;
        // The ring is freed once the manager is idle, so its capacity has to be noted while an
        // upload is running.
        if (manager != nullptr && manager->GetRing() != nullptr)
            ringCapacityAtUpload = manager->GetRing()->GetCapacity();
    }
    void UploadTextureCube(TextureID id, const uint8_t* data, int dataSize, int faceDataSize, int size, GraphicsFormat format,
                           int mipCount, uint32_t uploadFlags) override
    {
        GfxDeviceRecording::UploadTextureCube(id, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags);
        uploads[id.m_ID].assign(data, data + dataSize);
        formats[id.m_ID] = format;
        faceSizes[id.m_ID] = faceDataSize;
    }
    void UploadTexture3D(TextureID id, const uint8_t* data, int dataSize, int width, int height, int depth,
                         GraphicsFormat format, int mipCount, uint32_t uploadFlags) override
    {
        GfxDeviceRecording::UploadTexture3D(id, data, dataSize, width, height, depth, format, mipCount, uploadFlags);
        uploads[id.m_ID].assign(data, data + dataSize);
        formats[id.m_ID] = format;
    }
    void UploadTexture2DArray(TextureID id, const uint8_t* data, size_t sliceSize, int width, int height, int depth,
                              GraphicsFormat format, int mipCount, uint32_t uploadFlags) override
    {
        GfxDeviceRecording::UploadTexture2DArray(id, data, sliceSize, width, height, depth, format, mipCount,
                                                 uploadFlags);
        // This call passes the size of one slice, so the full copy is that size times the depth.
        uploads[id.m_ID].assign(data, data + sliceSize * size_t(depth));
        formats[id.m_ID] = format;
    }
    void SetTextureName(TextureID id, const char* name) override { names[id.m_ID] = name; }

    std::map<uint32_t, std::vector<uint8_t>> uploads;
    std::map<uint32_t, std::string> names;
    std::map<uint32_t, GraphicsFormat> formats;
    std::map<uint32_t, int> faceSizes;
    // Not owned. The fixture declares its manager before the device, so the manager outlives this
    // pointer.
    const AsyncUploadManager* manager = nullptr;
    uint32_t ringCapacityAtUpload = 0;
};

std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // i * 7 alone would repeat every 256 bytes, since 7 * 256 is a multiple of 256. Adding i >> 8
    // shifts each later block by one: with seed 1, byte 0 is 1 and byte 256 is 2. Data taken from
    // an offset wrong by 256 is therefore noticed too.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
    return bytes;
}

// Gives each test its own manager, device and folder. The job queue is not created here: a test
// that wants workers creates it itself, and in the others jobs run on the calling thread.
class AsyncUploadManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAsyncReadManager();
        m_Folder = MakeTestFolder("asyncupload");
        // Room for the large texture of the growth test.
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
        m_Device.manager = &m_Manager;
    }
    void TearDown() override
    {
        // The capability is process-wide and has to be put back for other tests. A job queue
        // exists only if the test created one, and it is destroyed before the read manager goes.
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
        if (JobQueueCreated())
            DestroyJobQueue();
        CleanupAsyncReadManager();
    }

    // Writes the parts back to back into one file; their offsets follow.
    std::string WriteFile(const std::vector<std::vector<uint8_t>>& parts)
    {
        const std::string path = m_Folder + "/stream" + std::to_string(m_Files++) + ".resS";
        FILE* file = std::fopen(path.c_str(), "wb");
        for (const std::vector<uint8_t>& part : parts)
            std::fwrite(part.data(), 1, part.size(), file);
        std::fclose(file);
        return path;
    }

    // An RGBA32 2D texture of one level read from `path` at `offset`.
    FileAssetUploadInstruction* Make(uint32_t id, int width, int height, const std::string& path, uint64_t offset,
                                     const char* name = "")
    {
        FileAssetUploadInstruction* instruction = m_Manager.CreateInstruction();
        instruction->textureID = TextureID(id);
        instruction->width = instruction->dataWidth = width;
        instruction->height = instruction->dataHeight = height;
        instruction->format = kTexFormatRGBA32;
        // Widened before multiplying so that the product is computed in 64 bits. Callers with more
        // slices or a crunched file overwrite the size afterwards.
        instruction->dataSize = uint64_t(width) * height * 4;
        instruction->imageCount = 1;
        instruction->SetMipCount(1);
        instruction->SetDimension(kTexDim2D);
        instruction->path = path.c_str();
        instruction->fileOffset = offset;
        instruction->name = name;
        return instruction;
    }

    // Steps until the fence completes; false when it does not within the steps.
    // The bound is generous: on a loaded machine a worker's decrunch job can
    // take far longer than the few hundred steps an idle one needs.
    bool Pump(const AsyncFence& fence, int timeSliceMs = 1000, int bufferSizeMB = 4, int steps = 30000)
    {
        // The fence is tested before each step, so a complete fence costs no step. The wait covers
        // one read at a time, which is why several queued textures need several rounds. With 30000
        // steps of at least 1 ms each, a fence that does not complete fails the test after half a
        // minute or more.
        for (int i = 0; i < steps && !AsyncUploadManager::HasCompleted(fence); ++i)
        {
            m_Manager.AsyncResourceUpload(m_Device, timeSliceMs, bufferSizeMB, TextureID());
            m_Manager.WaitForActiveAsyncRead();
            // Jobs run on workers meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return AsyncUploadManager::HasCompleted(fence);
    }

    std::string m_Folder;
    int m_Files = 0;
    int m_SavedMaxTextureSize = 0;
    AsyncUploadManager m_Manager;
    CapturingDevice m_Device;
};

TEST_F(AsyncUploadManagerTest, UploadsTheFileRegionsNamesThemAndFreesTheRingWhenIdle)
{
    // 100 bytes of filler come first so that neither texture sits at offset 0: the first is at
    // 100, the second at 100 + 128 = 228.
    const std::vector<uint8_t> first = Pattern(8 * 4 * 4, 1), second = Pattern(16 * 2 * 4, 9);
    const std::string path = WriteFile({Pattern(100, 50), first, second});
    const AsyncFence a = m_Manager.UploadStreamingTexture(Make(11, 8, 4, path, 100, "first"));
    const AsyncFence b = m_Manager.UploadStreamingTexture(Make(12, 16, 2, path, 100 + first.size(), "second"));
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(a));
    EXPECT_EQ(2u, m_Manager.GetQueuedInstructions());

    // Waiting for the later fence is enough, because uploads follow the order of queuing; the next
    // line checks that.
    ASSERT_TRUE(Pump(b));
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(a));
    EXPECT_EQ(first, m_Device.uploads[11]);
    EXPECT_EQ(second, m_Device.uploads[12]);
    EXPECT_EQ("first", m_Device.names[11]);
    EXPECT_EQ("second", m_Device.names[12]);

    // The next step finds every read uploaded: counters and ring go.
    m_Manager.AsyncResourceUpload(m_Device, 1000, 4, TextureID());
    EXPECT_EQ(nullptr, m_Manager.GetRing());
    EXPECT_EQ(0u, m_Manager.GetRingSize());
    EXPECT_EQ(0u, m_Manager.GetQueuedInstructions());
    EXPECT_EQ(0u, m_Manager.GetScheduledReads());
    EXPECT_EQ(0u, m_Manager.GetCompletedUploads());
}

// Idle steps do not read the clock; the steps after them still hand over a
// finished read and upload it at once, whether it was queued from another
// thread, finished before the step, or was handed over by an earlier step
// whose slice was spent.
TEST_F(AsyncUploadManagerTest, AfterIdleStepsAFinishedReadIsUploadedInTheNextStep)
{
    const std::vector<uint8_t> first = Pattern(64, 3), second = Pattern(64, 4);
    const std::string path = WriteFile({first, second});
    for (int i = 0; i < 3; ++i)
        m_Manager.AsyncResourceUpload(m_Device, 1000, 4, TextureID());
    EXPECT_EQ(nullptr, m_Manager.GetRing());

    AsyncFence a;
    std::thread([&] { a = m_Manager.UploadStreamingTexture(Make(21, 4, 4, path, 0)); }).join();
    // This step schedules the read. The wait then lets it finish, and a single further step has to
    // both notice the finished read and upload it.
    m_Manager.AsyncResourceUpload(m_Device, 1000, 4, TextureID());
    EXPECT_EQ(1u, m_Manager.GetScheduledReads());
    m_Manager.WaitForActiveAsyncRead();
    m_Manager.AsyncResourceUpload(m_Device, 1000, 4, TextureID());
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(a));
    EXPECT_EQ(first, m_Device.uploads[21]);

    const AsyncFence b = m_Manager.UploadStreamingTexture(Make(22, 4, 4, path, 64));
    m_Manager.AsyncResourceUpload(m_Device, 1000, 4, TextureID());
    m_Manager.WaitForActiveAsyncRead();
    // No slice: the read is handed over and waits in the ready queue.
    m_Manager.AsyncResourceUpload(m_Device, 0, 4, TextureID());
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(b));
    m_Manager.AsyncResourceUpload(m_Device, 1000, 4, TextureID());
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(b));
    EXPECT_EQ(second, m_Device.uploads[22]);
}

// An sRGB volume streamed through the ring goes up in the linear format, as
// one uploaded from memory does; an sRGB array keeps its sRGB format.
TEST_F(AsyncUploadManagerTest, StreamedVolumesUploadLinearAndArraysInTheirColourSpace)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved3D = caps.has3DTextures;
    const uint32_t savedShaderCaps = caps.shaderCaps;
    caps.has3DTextures = true;
    caps.shaderCaps |= kShaderRequire2DArray;
    struct Case
    {
        uint32_t id;
        TextureDimension dimension;
        TextureColorSpace expected;
    };
    const std::vector<uint8_t> bytes = Pattern(4 * 4 * 2 * 4, 3);
    const std::string path = WriteFile({bytes});
    for (const Case& c : {Case{21, kTexDim3D, kTexColorSpaceLinear}, Case{22, kTexDim2DArray, kTexColorSpaceSRGB}})
    {
        FileAssetUploadInstruction* instruction = Make(c.id, 4, 4, path, 0);
        instruction->SetDimension(c.dimension);
        instruction->depth = 2;
        // Make sized the data for a single 4 x 4 image of 64 bytes; both slices together are 128,
        // and each slice is half of that.
        instruction->dataSize = bytes.size();
        instruction->sliceDataSize = bytes.size() / 2;
        instruction->SetColorSpace(kTexColorSpaceSRGB);
        ASSERT_TRUE(Pump(m_Manager.UploadStreamingTexture(instruction))) << c.id;
        EXPECT_EQ(bytes, m_Device.uploads[c.id]) << c.id;
        EXPECT_EQ(GetGraphicsFormat(kTexFormatRGBA32, c.expected), m_Device.formats[c.id]) << c.id;
    }
    // If the two formats were equal, the checks above could not tell linear from sRGB.
    EXPECT_NE(GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceLinear),
              GetGraphicsFormat(kTexFormatRGBA32, kTexColorSpaceSRGB));
    caps.has3DTextures = saved3D;
    caps.shaderCaps = savedShaderCaps;
}

TEST_F(AsyncUploadManagerTest, EmptyFencesAreCompleteAndAStepForATextureStopsAfterIt)
{
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(AsyncFence()));
    const std::string path = WriteFile({Pattern(64, 3), Pattern(64, 4)});
    FileAssetUploadInstruction* first = Make(11, 4, 4, path, 0);
    // A fresh instruction's counter is 1, so a fence holding 0 belongs to an earlier use and
    // counts as complete.
    EXPECT_EQ(1u, first->fenceCounter.load());
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(AsyncFence{first, 0}));
    const AsyncFence a = m_Manager.UploadStreamingTexture(first);
    const AsyncFence b = m_Manager.UploadStreamingTexture(Make(12, 4, 4, path, 64));

    // Both reads done and ready, then one step that asks for texture 11.
    m_Manager.AsyncResourceUpload(m_Device, 0, 4, TextureID());
    // Each round waits for one read and hands it over, so two rounds leave both textures ready and
    // neither uploaded.
    for (int i = 0; i < 2; ++i)
    {
        m_Manager.WaitForActiveAsyncRead();
        m_Manager.AsyncResourceUpload(m_Device, 0, 4, TextureID());
    }
    // The slice would allow both uploads, and texture 12 is ready too; it stays back because the
    // step ends with the texture asked for.
    m_Manager.AsyncResourceUpload(m_Device, 1000, 4, TextureID(11));
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(a));
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(b));
    EXPECT_EQ(1u, m_Device.uploads.count(11));
    EXPECT_EQ(0u, m_Device.uploads.count(12));
    ASSERT_TRUE(Pump(b));
}

TEST_F(AsyncUploadManagerTest, TimeSliceZeroUploadsNothingYetHandlesSlotsAndSchedulesReads)
{
    // One more than the slots, so that the last instruction can be scheduled only after a slot has
    // been freed.
    const int count = AsyncUploadManager::kReadSlotCount + 1;
    std::vector<std::vector<uint8_t>> parts;
    for (int i = 0; i < count; ++i)
        parts.push_back(Pattern(64, uint8_t(i)));
    const std::string path = WriteFile(parts);
    std::vector<AsyncFence> fences;
    for (int i = 0; i < count; ++i)
        fences.push_back(m_Manager.UploadStreamingTexture(Make(100 + i, 4, 4, path, 64 * i)));

    // Every slot gets a read; the last instruction waits for a free slot.
    m_Manager.AsyncResourceUpload(m_Device, 0, 4, TextureID());
    EXPECT_EQ(uint32_t(AsyncUploadManager::kReadSlotCount), m_Manager.GetScheduledReads());
    for (int i = 0; i < AsyncUploadManager::kReadSlotCount; ++i)
    {
        m_Manager.WaitForActiveAsyncRead();
        // Waiting on the slot at the read index only: let the others finish too.
        m_Manager.AsyncResourceUpload(m_Device, 0, 4, TextureID());
    }
    // Slots were handled (and freed) with no upload; the held-back read took one.
    EXPECT_EQ(uint32_t(count), m_Manager.GetScheduledReads());
    EXPECT_EQ(0u, m_Manager.GetCompletedUploads());
    EXPECT_TRUE(m_Device.uploads.empty());
    for (const AsyncFence& fence : fences)
        EXPECT_FALSE(AsyncUploadManager::HasCompleted(fence));

    ASSERT_TRUE(Pump(fences.back()));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(parts[i], m_Device.uploads[100 + i]) << i;
}

TEST_F(AsyncUploadManagerTest, DataAboveTheBufferSizeGoesThroughOnceTheRingGrowsToTheNextPowerOfTwo)
{
    // 1.5 MiB and its one-pixel tail with a configured buffer of 1 MiB.
    const std::vector<uint8_t> bytes = Pattern(768 * 512 * 4, 5);
    const AsyncFence fence = m_Manager.UploadStreamingTexture(Make(11, 768, 512, WriteFile({bytes}), 0));
    // The 1 MiB ring is created but cannot take 1.5 MiB, so nothing is scheduled in this step.
    // Later steps ask for 1 MiB again and the ring still has to grow: 2 MiB is the next power of
    // two that holds the 1572864 bytes of pixels and the tail.
    m_Manager.AsyncResourceUpload(m_Device, 1000, 1, TextureID());
    ASSERT_NE(nullptr, m_Manager.GetRing());
    EXPECT_EQ(1u << 20, m_Manager.GetRing()->GetCapacity());
    EXPECT_EQ(0u, m_Manager.GetScheduledReads());

    ASSERT_TRUE(Pump(fence, 1000, 1));
    EXPECT_EQ(2u << 20, m_Device.ringCapacityAtUpload);
    EXPECT_EQ(bytes, m_Device.uploads[11]);
}

TEST_F(AsyncUploadManagerTest, FenceTakenBeforeItsInstructionWasRecycledStaysComplete)
{
    const std::string path = WriteFile({Pattern(64, 1), Pattern(64, 2)});
    FileAssetUploadInstruction* first = Make(11, 4, 4, path, 0);
    const AsyncFence old = m_Manager.UploadStreamingTexture(first);
    ASSERT_TRUE(Pump(old));

    FileAssetUploadInstruction* again = Make(12, 4, 4, path, 64);
    // The test depends on getting the same object back: only then do the old and the new fence
    // point at one instruction and differ in their counter value alone.
    ASSERT_EQ(first, again);
    const AsyncFence current = m_Manager.UploadStreamingTexture(again);
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(old));
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(current));
    ASSERT_TRUE(Pump(current));
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(old));
}

TEST_F(AsyncUploadManagerTest, FailuresAreReportedAndStillCompleteTheFence)
{
    const std::string path = WriteFile({Pattern(64, 1)});
    LogCapture log;
    const AsyncFence missing = m_Manager.UploadStreamingTexture(Make(11, 4, 4, m_Folder + "/absent.resS", 0, "lost"));
    FileAssetUploadInstruction* odd = Make(12, 4, 4, path, 0);
    // The read of this instruction succeeds and the failure comes from the upload step, which does
    // not know the dimension; the instruction before it fails earlier, in its read. Both fences
    // must still complete, or a caller waiting on one would never go on.
    odd->SetDimension(TextureDimension(7));
    const AsyncFence unknown = m_Manager.UploadStreamingTexture(odd);
    ASSERT_TRUE(Pump(unknown));
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(missing));
    EXPECT_TRUE(log.Contains("async texture load: failed to load lost from " + m_Folder + "/absent.resS\n"));
    EXPECT_EQ(1u, log.Count("AsyncResourceUpload failed."));
    EXPECT_TRUE(m_Device.uploads.empty());
}

// Crunched data the decoder refuses: the job reports it and the upload goes on
// with the data as read.
FileAssetUploadInstruction* MakeBrokenCrunched(AsyncUploadManager& manager, const std::string& path)
{
    // dataSize is the size of the pattern file, so the read itself succeeds and the decoder is the
    // one to refuse the bytes.
    FileAssetUploadInstruction* crunched = manager.CreateInstruction();
    crunched->textureID = TextureID(11);
    crunched->width = crunched->dataWidth = 4;
    crunched->height = crunched->dataHeight = 4;
    crunched->format = kTexFormatDXT1Crunched;
    crunched->dataSize = 64;
    crunched->imageCount = 1;
    crunched->SetMipCount(1);
    crunched->SetDimension(kTexDim2D);
    crunched->path = path.c_str();
    return crunched;
}

TEST_F(AsyncUploadManagerTest, WithoutWorkerThreadsTheDecrunchJobRunsOnTheCallingThread)
{
    ASSERT_FALSE(JobQueueCreated());
    FileAssetUploadInstruction* crunched = MakeBrokenCrunched(m_Manager, WriteFile({Pattern(64, 1)}));
    LogCapture log;
    const AsyncFence fence = m_Manager.UploadStreamingTexture(crunched);
    m_Manager.AsyncResourceUpload(m_Device, 0, 4, TextureID());
    m_Manager.WaitForActiveAsyncRead();
    EXPECT_FALSE(log.Contains("DoDeCruncherJob failed."));
    // The read is done: handling it runs the job before the step returns.
    m_Manager.AsyncResourceUpload(m_Device, 0, 4, TextureID());
    EXPECT_EQ(1u, log.Count("DoDeCruncherJob failed."));
    EXPECT_EQ(FileAssetUploadInstruction::kDecrunchJob, crunched->jobKind);
    // The job is over but the texture has not been uploaded, so the fence must stay open.
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(fence));
    ASSERT_TRUE(Pump(fence));
}

TEST_F(AsyncUploadManagerTest, WithWorkersTheDecrunchJobCompletesBeforeTheUpload)
{
    CreateJobQueue("Upload Test Jobs", "Upload Worker", 2);
    LogCapture log;
    const AsyncFence fence = m_Manager.UploadStreamingTexture(MakeBrokenCrunched(m_Manager, WriteFile({Pattern(64, 1)})));
    ASSERT_TRUE(Pump(fence));
    EXPECT_EQ(1u, log.Count("DoDeCruncherJob failed."));
}

// An 8 x 8 DXT1 texture with its four levels per face in CRN form, and the
// plain blocks a decoder must give for it (the writer's own reference), faces
// back to back, each with its chain.
std::vector<uint8_t> CrunchedDxt1(int faces, std::vector<uint8_t>& plain)
{
    // 8 x 8 pixels are 2 x 2 blocks; 4 x 4, 2 x 2 and 1 x 1 still take one whole block each. That
    // is 7 blocks or 56 bytes per face.
    const int blocksPerLevel[4] = {4, 1, 1, 1};
    crnwriter::CrnTexture texture;
    texture.format = 0;
    texture.width = texture.height = 8;
    texture.levels = 4;
    texture.faces = faces;
    texture.blocks.resize(size_t(4 * faces));
    for (int face = 0; face < faces; ++face)
    {
        for (int level = 0; level < 4; ++level)
        {
            // The writer wants the faces of one level side by side, while plain is filled face by
            // face, each with its whole chain. A cube therefore also checks that decoding regroups
            // the levels.
            std::vector<crnwriter::CrnBlock>& blocks = texture.blocks[size_t(level * faces + face)];
            blocks.resize(size_t(blocksPerLevel[level]));
            for (int i = 0; i < blocksPerLevel[level]; ++i)
            {
                // n is 0 to 3 on the first level, then 4, 8 and 12, so no two blocks of a face
                // share it. A face adds 64 to the first colour and n adds at most 24, so blocks
                // differ between faces too. Face 1, level 1 gives 0xF848 and 0x009F. The first
                // colour stays the larger one, which in DXT1 selects the four-colour mode.
                const int n = level * 4 + i;
                blocks[i].colorEndpoint = uint32_t(0xF800 + face * 64 + n * 2) | (uint32_t(0x001F + n * 32) << 16);
                blocks[i].colorSelector = 0x1B1B1B1Bu * uint32_t(n + 1);
                uint8_t bytes[8];
                crnwriter::CrnBlockToBytes(0, blocks[i], bytes);
                plain.insert(plain.end(), bytes, bytes + 8);
            }
        }
    }
    return crnwriter::WriteCrn(texture);
}

TEST_F(AsyncUploadManagerTest, CrunchedTexturesAreDecrunchedOnAWorkerAndUploadedInTheirBlockFormat)
{
    CreateJobQueue("Upload Test Jobs", "Upload Worker", 2);
    struct Case
    {
        TextureDimension dimension;
        int faces;
    };
    const Case cases[] = {{kTexDim2D, 1}, {kTexDimCUBE, 6}};
    uint32_t id = 11;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.faces);
        std::vector<uint8_t> plain;
        const std::vector<uint8_t> crn = CrunchedDxt1(c.faces, plain);
        ASSERT_FALSE(crn.empty());
        FileAssetUploadInstruction* instruction = Make(id, 8, 8, WriteFile({crn}), 0);
        instruction->format = kTexFormatDXT1Crunched;
        // The size of the CRN file, not that of the blocks it unpacks to.
        instruction->dataSize = crn.size();
        instruction->SetMipCount(4);
        instruction->SetHasMipMaps(true);
        instruction->SetDimension(c.dimension);
        ASSERT_TRUE(Pump(m_Manager.UploadStreamingTexture(instruction)));
        EXPECT_EQ(plain, m_Device.uploads[id]);
        EXPECT_EQ(GetGraphicsFormat(kTexFormatDXT1, kTexColorSpaceLinear), m_Device.formats[id]);
        if (c.dimension == kTexDimCUBE)
        {
            // Each face carries its full chain, so a sixth of the 336 bytes is 56.
            EXPECT_EQ(int(plain.size() / 6), m_Device.faceSizes[id]);
        }
        ++id;
    }
}

// A 6 x 6 texture on a device that needs 8 x 8: the job builds the scaled
// copy for the texture and the padded one (edges repeated) for its unscaled twin.
TEST_F(AsyncUploadManagerTest, ScaledAndPaddedCopiesGoToTheTextureAndItsUnscaledTwin)
{
    const std::vector<uint8_t> bytes = Pattern(6 * 6 * 4, 3);
    FileAssetUploadInstruction* instruction = Make(11, 6, 6, WriteFile({bytes}), 0);
    instruction->unscaledTextureID = TextureID(12);
    instruction->SetNeedsScaledPadded(true);
    instruction->SetUploadsUnscaled(true);
    for (TextureData* image : {&instruction->paddedImage, &instruction->scaledImage})
    {
        image->width = image->height = 8;
        image->format = kTexFormatRGBA32;
        image->imageSize = 8 * 8 * 4;
        image->imageCount = 1;
        image->mipCount = 1;
    }
    ASSERT_TRUE(Pump(m_Manager.UploadStreamingTexture(instruction)));

    ASSERT_EQ(8u * 8 * 4, m_Device.uploads[11].size());
    const std::vector<uint8_t>& padded = m_Device.uploads[12];
    ASSERT_EQ(8u * 8 * 4, padded.size());
    // Clamping to 5 repeats the last source column and row: pixel (7, 6) of the padded copy must
    // equal source pixel (5, 5).
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(bytes[(std::min(y, 5) * 6 + std::min(x, 5)) * 4 + c], padded[(y * 8 + x) * 4 + c])
                    << x << "," << y;
}

// A failed read behind a completed one keeps its ring bytes until the upload
// step reaches it in turn: a read queued meanwhile must not land on the data
// of the first, which still waits on the ready queue.
TEST_F(AsyncUploadManagerTest, FailedReadReleasesItsBytesInTurnSoLaterReadsDoNotOverlapEarlierOnes)
{
    const std::vector<uint8_t> first = Pattern(256 * 512 * 4, 1), later = Pattern(64 * 64 * 4, 77);
    const std::string path = WriteFile({first, later});
    const AsyncFence a = m_Manager.UploadStreamingTexture(Make(11, 256, 512, path, 0));
    // Together with the first, exactly fills a ring of 1 MiB.
    FileAssetUploadInstruction* failing = Make(12, 4, 4, m_Folder + "/absent.resS", 0, "failing");
    // The first read takes 524288 bytes plus a 4-byte tail. 1048576 - 524292 - 4 = 524280 bytes
    // and a tail of their own then fill the ring to the last byte, so the third texture cannot fit
    // until something is released.
    failing->dataSize = (1u << 20) - (first.size() + 4) - 4;
    const AsyncFence b = m_Manager.UploadStreamingTexture(failing);

    m_Manager.AsyncResourceUpload(m_Device, 0, 1, TextureID());
    ASSERT_EQ(2u, m_Manager.GetScheduledReads());
    ASSERT_EQ(1u << 20, m_Manager.GetRing()->GetCapacity());
    m_Manager.WaitForActiveAsyncRead();
    m_Manager.AsyncResourceUpload(m_Device, 0, 1, TextureID());
    m_Manager.WaitForActiveAsyncRead();
    LogCapture log;
    // Both reads have finished, yet the failure is not reported here and its fence stays open:
    // with no slice the first texture has not been uploaded, and the failed one has to wait behind
    // it.
    m_Manager.AsyncResourceUpload(m_Device, 0, 1, TextureID());
    EXPECT_FALSE(AsyncUploadManager::HasCompleted(b));
    EXPECT_FALSE(log.Contains("async texture load"));

    const AsyncFence c = m_Manager.UploadStreamingTexture(Make(13, 64, 64, path, first.size()));
    // Four rounds give the third read every chance to start too early. The first texture is
    // compared at the end, so bytes written over its waiting data would show.
    for (int i = 0; i < 4; ++i)
    {
        m_Manager.AsyncResourceUpload(m_Device, 0, 1, TextureID());
        m_Manager.WaitForActiveAsyncRead();
    }
    ASSERT_TRUE(Pump(c, 1000, 1));
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(a));
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(b));
    EXPECT_EQ(first, m_Device.uploads[11]);
    EXPECT_EQ(later, m_Device.uploads[13]);
    EXPECT_EQ(0u, m_Device.uploads.count(12));
    EXPECT_TRUE(log.Contains("async texture load: failed to load failing from "));
}

// Carries the test's objects through the callback's void pointer and brings the fence back. It
// lives on the test's stack, so the callback must be removed before it goes out of scope.
struct LateEnqueue
{
    AsyncUploadManager* manager;
    FileAssetUploadInstruction* instruction;
    AsyncFence fence;
    int calls;
};

// There is one instruction to queue, while the callback may run at more than one idle reset, so
// later calls are counted and do nothing more.
void EnqueueOnce(void* userData)
{
    LateEnqueue& late = *static_cast<LateEnqueue*>(userData);
    if (late.calls++ == 0)
        late.fence = late.manager->UploadStreamingTexture(late.instruction);
}

// The loading thread queues an instruction just as the device thread finds
// every read uploaded: the reset of the queued counter must not swallow it.
TEST_F(AsyncUploadManagerTest, InstructionQueuedDuringTheIdleResetIsNotLost)
{
    const std::vector<uint8_t> first = Pattern(64, 1), second = Pattern(64, 2);
    const std::string path = WriteFile({first, second});
    const AsyncFence a = m_Manager.UploadStreamingTexture(Make(11, 4, 4, path, 0));
    ASSERT_TRUE(Pump(a));

    LateEnqueue late{&m_Manager, Make(12, 4, 4, path, 64), AsyncFence(), 0};
    // Set after the first upload is complete, so the next step is the one that finds no work left
    // and makes the call just before its reset.
    m_Manager.SetBeforeIdleResetCallback(&EnqueueOnce, &late);
    m_Manager.AsyncResourceUpload(m_Device, 1000, 4, TextureID());
    m_Manager.SetBeforeIdleResetCallback(nullptr, nullptr);
    ASSERT_EQ(1, late.calls);
    // The step that ran the callback also scheduled the late read, so the instruction survived the
    // reset.
    EXPECT_EQ(1u, m_Manager.GetScheduledReads());
    ASSERT_TRUE(Pump(late.fence, 1000, 4, 50));
    EXPECT_EQ(second, m_Device.uploads[12]);
}

// The device's synchronous step reaches the process's manager.
TEST_F(AsyncUploadManagerTest, DeviceSyncUploadWaitsForTheTexture)
{
    // Creates the process-wide manager, which is separate from the fixture's. Make would take its
    // instruction from m_Manager, so the fields are set by hand here.
    AsyncUploadManager::StaticInitialize(nullptr);
    ASSERT_NE(nullptr, GetAsyncUploadManagerPtr());
    const std::vector<uint8_t> bytes = Pattern(32 * 32 * 4, 8);
    const std::string path = WriteFile({bytes});
    FileAssetUploadInstruction* instruction = GetAsyncUploadManager().CreateInstruction();
    instruction->textureID = TextureID(21);
    instruction->width = instruction->dataWidth = 32;
    instruction->height = instruction->dataHeight = 32;
    instruction->format = kTexFormatRGBA32;
    instruction->dataSize = bytes.size();
    instruction->imageCount = 1;
    instruction->SetMipCount(1);
    instruction->SetDimension(kTexDim2D);
    instruction->path = path.c_str();
    const AsyncFence fence = GetAsyncUploadManager().UploadStreamingTexture(instruction);
    // The test does no stepping of its own: the call has to schedule, wait and upload, and return
    // with the fence complete.
    m_Device.SyncAsyncResourceUpload(TextureID(21), fence, 4);
    EXPECT_TRUE(AsyncUploadManager::HasCompleted(fence));
    EXPECT_EQ(bytes, m_Device.uploads[21]);
    // Destroyed only after the last use of the fence, which refers to an instruction of this
    // manager.
    AsyncUploadManager::StaticDestroy(nullptr);
    EXPECT_EQ(nullptr, GetAsyncUploadManagerPtr());
}
} // namespace
