/*
 * Streams texture data from files to the graphics device in small time-bounded steps. A queued
 * instruction waits in the pending queue, gets a region of the ring and a read slot, may have a
 * job decrunch or rescale its data, and then passes through the ready queue to the upload. Slots
 * are filled and emptied in the same circular order, so ring regions are released in the order
 * they were taken. Fences watch a counter in the instruction that moves on when it is finished,
 * and finished instructions return to a pool for reuse. Each step hands over finished reads first,
 * then uploads, then resizes or frees the ring, and schedules new reads last.
 */
#include "Runtime/Graphics/AsyncUploadManager.h"

#include "Platform/UIKit/ColorGamut.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncUploadRingBuffer.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CrunchDecompression.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/TimeConversion.h"

#include <algorithm>
#include <chrono>

namespace
{
// Starting size of both node pools and of the instruction pool. It is not a limit: an empty pool
// makes its taker allocate one more.
constexpr int kPreallocatedRecords = 32;
constexpr int kSyncTimeSliceMs = 2;
// This and the buffer size below apply only while no quality settings exist.
constexpr int kDefaultTimeSliceMs = 2;
constexpr int kDefaultBufferSizeMB = 4;
// Regions above this can never be taken from a ring (its capacity is a
// 32-bit power of two); such reads fail instead of blocking every later one.
constexpr uint64_t kMaxRingRegion = 0x80000000ull;

// Null before StaticInitialize, so the hook functions test it through GetAsyncUploadManagerPtr on
// each call.
AsyncUploadManager* s_Manager = nullptr;

// The steady clock does not follow changes to the system time, so setting the wall clock during a
// step cannot stretch or cut the slice.
uint64_t MonotonicNanoseconds()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
    return TimeToNanoseconds(uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(ticks).count()));
}

// For nodes of the instruction pool only, where the node is the instruction's own link. The cast
// needs link to sit at the very start of FileAssetUploadInstruction; a member placed before it
// would shift the pointer.
FileAssetUploadInstruction* InstructionOf(AtomicNode* node)
{
    return reinterpret_cast<FileAssetUploadInstruction*>(node);
}

// For nodes of the pending and ready queues, which are separate allocations that carry the
// instruction in data[0]. Mixing this up with InstructionOf yields a wrong pointer.
FileAssetUploadInstruction* PayloadOf(AtomicNode* node)
{
    return static_cast<FileAssetUploadInstruction*>(node->data[0]);
}

// Nodes come from the same allocator and with the same alignment as in TakeNode, so FreeNodePool
// can free both kinds alike.
AtomicStack* MakeNodePool()
{
    AtomicStack* pool = CreateAtomicStack();
    for (int i = 0; i < kPreallocatedRecords; ++i)
    {
        AtomicNode* node = static_cast<AtomicNode*>(VORLA_MALLOC_ALIGNED(kMemManager, sizeof(AtomicNode), 16));
        *node = AtomicNode{};
        pool->Push(node);
    }
    return pool;
}

// Frees only the nodes lying in the pool. Nodes still in a queue or held back must be freed by
// their holder, as the destructor does.
void FreeNodePool(AtomicStack* pool)
{
    while (AtomicNode* node = pool->Pop())
        VORLA_FREE(kMemManager, node);
    DestroyAtomicStack(pool);
}

// The job is waited for before anything is freed, because it reads and writes the instruction.
// Ring bytes are not given back here, so this suits teardown only; FinishInstruction is the way
// out for a live one.
void DestroyInstruction(FileAssetUploadInstruction* instruction)
{
    // Without a job queue its jobs are over.
    if (!instruction->jobFence.IsEmpty() && JobQueueCreated())
        CompleteFenceInternal(instruction->jobFence);
    if (instruction->decrunchedData != nullptr)
        VORLA_FREE(kMemTempJobAlloc, instruction->decrunchedData);
    VORLA_DELETE(instruction, kMemManager);
}

// The job runs at once on the calling thread when there are no workers.
void ScheduleJobPrivate(JobFence& fence, JobFunc function, FileAssetUploadInstruction* instruction)
{
    // On this path the fence is left untouched and stays the default one from Reset, so the later
    // IsEmpty tests find nothing to wait for. The work is finished when the call returns.
    if (JobSystem::GetJobQueueThreadCount() == 0)
        function(instruction);
    else
        ScheduleJobInternal(fence, function, instruction);
}

// Usage mode 6: the texture is always sampled through its padded copy.
constexpr int kUsageModeAlwaysPadded = 6;

// Sampler settings from the instruction, cleared of what the format does not
// support, applied after every upload.
void ApplySettings(GfxDevice& device, const FileAssetUploadInstruction& instruction, TextureID textureID, bool npot)
{
    TextureSettings settings;
    settings.Reset();
    settings.m_FilterMode = instruction.GetFilterMode();
    settings.m_Aniso = instruction.GetAnisoLevel();
    settings.m_MipBias = instruction.mipBias;
    settings.m_WrapU = instruction.GetWrapU();
    settings.m_WrapV = instruction.GetWrapV();
    settings.m_WrapW = instruction.GetWrapW();
    settings.ClearUnsupportedSettingsForColorFormat(instruction.format);
    settings.Apply(device, textureID, instruction.GetDimension(), instruction.HasMipMaps(), instruction.GetColorSpace(),
                   kShadowSamplingRawDepth, npot);
}

// One 2D image through the shared upload step, the device texture deleted first.
bool UploadImage2D(GfxDevice& device, const FileAssetUploadInstruction& instruction, TextureID textureID,
                   const void* data, uint64_t dataSize, int width, int height, TextureFormat format, bool padded)
{
    device.DeleteTexture(textureID);
    UploadTextureDataParams params;
    params.textureID = textureID;
    params.data = static_cast<const uint8_t*>(data);
    params.dataSize = dataSize;
    params.width = width;
    params.height = height;
    params.mipCount = instruction.GetMipCount();
    params.format = format;
    params.fallbackFormat = instruction.fallbackFormat;
    params.uploadFlags = instruction.uploadFlags;
    params.usageMode = instruction.GetUsageMode();
    params.colorSpace = instruction.GetColorSpace();
    // The limit is read at upload time, so a change made while the file was still loading already
    // applies to this texture.
    params.mipLevelsToSkip = Texture::GetMasterTextureLimit();
    params.device = &device;
    // Set by UploadInstruction only for a padded copy that is larger than the image it holds.
    params.keepOneMoreLevel = padded;
    params.downscaleFallback = instruction.DownscaleFallback();
    return UploadTexture2DData(params);
}

void TimeSlicedUpdateStep()
{
    if (AsyncUploadManager* manager = GetAsyncUploadManagerPtr())
        manager->TimeSlicedUpdate();
}

void AsyncResourceUploadHook(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID textureID)
{
    if (AsyncUploadManager* manager = GetAsyncUploadManagerPtr())
        manager->AsyncResourceUpload(device, timeSliceMs, bufferSizeMB, textureID);
}

void SyncAsyncResourceUploadHook(GfxDevice& device, TextureID textureID, const AsyncFence& fence, int bufferSizeMB)
{
    if (AsyncUploadManager* manager = GetAsyncUploadManagerPtr())
        manager->SyncAsyncResourceUpload(device, textureID, fence, bufferSizeMB);
}

bool HasCompletedHook(const AsyncFence& fence)
{
    return AsyncUploadManager::HasCompleted(fence);
}

// Each hook table is read, changed in this manager's entries only and written back, so entries set
// by others survive. With false the same entries become null.
void InstallHooks(bool install)
{
    AsyncUploadHooks hooks = GetAsyncUploadHooks();
    hooks.getAsyncFence = install ? &AsyncUploadManager::GetAsyncFence : nullptr;
    hooks.hasCompleted = install ? &HasCompletedHook : nullptr;
    hooks.timeSlicedUpdate = install ? &TimeSlicedUpdateStep : nullptr;
    SetAsyncUploadHooks(hooks);

    GfxDeviceAsyncUploadHooks device = GetGfxDeviceAsyncUploadHooks();
    device.asyncResourceUpload = install ? &AsyncResourceUploadHook : nullptr;
    device.syncAsyncResourceUpload = install ? &SyncAsyncResourceUploadHook : nullptr;
    SetGfxDeviceAsyncUploadHooks(device);

    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.asyncUploadTimeSlicedUpdate = install ? &TimeSlicedUpdateStep : nullptr;
    SetPlayerEngineHooks(engine);
}

// Built during static initialisation, which is how the runtime learns of the two functions without
// any call from here.
RegisterRuntimeInitializeAndCleanup s_Registration(&AsyncUploadManager::StaticInitialize, &AsyncUploadManager::StaticDestroy, 0);

// The decrunch job: on failure the data stays as read and the 2D upload
// decrunches again (reporting its own failure).
void DoDeCruncherJob(void* userData)
{
    FileAssetUploadInstruction& instruction = *static_cast<FileAssetUploadInstruction*>(userData);
    const int faces = instruction.GetDimension() == kTexDim2D ? 1 : 6;
    // The compressed size fits 32 bits: it came through the ring.
    uint32_t size = uint32_t(instruction.dataSize);
    // Size and format go in as local copies and are stored back only on success. After a failure
    // the instruction still describes the compressed bytes that data points to.
    TextureFormat format = instruction.format;
    uint8_t* decrunched = DecompressCrunch(instruction.data, size, format, instruction.GetMipCount(), instruction.width,
                                           instruction.height, faces, kMemTempJobAlloc);
    if (decrunched == nullptr)
    {
        ErrorString("DoDeCruncherJob failed.");
        return;
    }
    // From here UploadInstruction prefers this buffer to the ring data. It is owned by the
    // instruction and freed right after the upload, or by DestroyInstruction at teardown.
    instruction.decrunchedData = decrunched;
    instruction.dataSize = size;
    instruction.format = format;
    if (instruction.GetDimension() == kTexDimCUBE)
        instruction.faceDataSize = size / 6;
}

// Builds the scaled and padded copies from the file data. It allocates nothing for them:
// ScheduleAsyncRead has already pointed both images into the same ring region, behind the bytes
// that were read.
void DoScaledPaddedJob(void* userData)
{
    FileAssetUploadInstruction& instruction = *static_cast<FileAssetUploadInstruction*>(userData);
    TextureData source;
    source.Reset();
    source.data = instruction.data;
    source.imageSize = instruction.dataSize;
    // The source has the size stored in the file, which is kept apart from width and height of the
    // texture.
    source.width = instruction.dataWidth;
    source.height = instruction.dataHeight;
    source.imageCount = instruction.imageCount;
    source.format = instruction.format;
    source.mipCount = instruction.GetMipCount();
    for (int image = 0; image < source.imageCount; ++image)
    {
        for (int mip = 0; mip < source.mipCount; ++mip)
        {
            // In this mode UploadInstruction never touches the scaled copy, so making it would be
            // wasted work. The two conditions must stay in step.
            if (instruction.GetUsageMode() != kUsageModeAlwaysPadded)
                TextureOp<TextureData>::ExtractMipLevel(source, instruction.scaledImage, image, mip, false, true);
            TextureOp<TextureData>::ExtractMipLevel(source, instruction.paddedImage, image, mip, true, false);
        }
    }
}
} // namespace

// The counter starts at 1 because HasCompleted takes a fence of 0 as already complete.
FileAssetUploadInstruction::FileAssetUploadInstruction()
    : fenceCounter(1)
{
    Reset();
}

// Leaves fenceCounter alone on purpose: fences from an earlier use must go on reading as complete.
// Pointers and the job fence are overwritten, not released, so the decrunched buffer must be freed
// and the job finished before this runs, and the instruction must not be in a pool.
void FileAssetUploadInstruction::Reset()
{
    link = AtomicNode{};
    textureID = TextureID();
    unscaledTextureID = TextureID();
    dataSize = 0;
    faceDataSize = 0;
    sliceDataSize = 0;
    imageCount = 0;
    cubeCount = 0;
    width = 0;
    height = 0;
    depth = 0;
    dataWidth = 0;
    dataHeight = 0;
    uploadFlags = 0;
    mipBias = 0.0f;
    format = kTexFormatNone;
    fallbackFormat = 0;
    settings = 0;
    flags = 0;
    data = nullptr;
    decrunchedData = nullptr;
    paddedImage.Reset();
    scaledImage.Reset();
    texture = nullptr;
    fileOffset = 0;
    reservedRingBytes = 0;
    mipLevelsToSkip = 0;
    jobFence = JobFence();
    path.clear();
    name.clear();
    jobKind = kNoJob;
    readFailed = false;
}

// Starts without a ring; ManageTextureUploadRingBufferMemory makes one when the first instruction
// is queued and deletes it again when all work is done.
AsyncUploadManager::AsyncUploadManager()
    : m_ScheduledReads(0)
    , m_CompletedUploads(0)
    , m_QueuedInstructions(0)
    , m_RingSize(0)
    , m_RequestedRingSize(0)
    , m_ReadSlotIndex(0)
    , m_WriteSlotIndex(0)
    , m_PendingQueue(CreateAtomicQueue(kMemManager))
    , m_ReadyQueue(CreateAtomicQueue(kMemManager))
    , m_HeldBackNode(nullptr)
    , m_ReadSlots(nullptr)
    , m_Ring(nullptr)
    , m_PendingNodePool(MakeNodePool())
    , m_ReadyNodePool(MakeNodePool())
    , m_InstructionPool(CreateAtomicStack())
    , m_UpdateCount(0)
    , m_BeforeIdleReset(nullptr)
    , m_BeforeIdleResetUserData(nullptr)
{
    void* slots = VORLA_MALLOC_ALIGNED(kMemManager, sizeof(AsyncReadCommand) * kReadSlotCount, alignof(AsyncReadCommand));
    m_ReadSlots = static_cast<AsyncReadCommand*>(slots);
    for (int i = 0; i < kReadSlotCount; ++i)
    {
        // The slots live in raw aligned memory, so they are constructed in place here and the
        // destructor calls ~AsyncReadCommand by hand before freeing the block.
        new (&m_ReadSlots[i]) AsyncReadCommand();
        m_ReadSlots[i].path.set_memory_label(kMemManager);
    }
    for (int i = 0; i < kPreallocatedRecords; ++i)
    {
        FileAssetUploadInstruction* instruction = VORLA_NEW(FileAssetUploadInstruction, kMemManager)();
        m_InstructionPool->Push(&instruction->link);
    }
}

// An instruction has one holder at a time: a slot, the held-back node, one of the queues or the
// pool. Each holder is emptied once below, so nothing is deleted twice. The ring goes last because
// a job still running may be writing its scaled and padded copies into it until DestroyInstruction
// has waited for it.
AsyncUploadManager::~AsyncUploadManager()
{
    // Reads in flight write into the ring: let them finish first.
    for (int i = 0; i < kReadSlotCount; ++i)
    {
        AsyncReadCommand& slot = m_ReadSlots[i];
        if (slot.status == AsyncReadCommand::kReadQueued)
            AsyncReadWaitDone(slot);
        // A finished read whose hand-over has not happened yet, or whose job is still running,
        // still belongs to its slot.
        if (slot.status != AsyncReadCommand::kReadNotRequested && slot.userData != nullptr)
            DestroyInstruction(static_cast<FileAssetUploadInstruction*>(slot.userData));
        slot.~AsyncReadCommand();
    }
    VORLA_FREE(kMemManager, m_ReadSlots);

    if (m_HeldBackNode != nullptr)
    {
        DestroyInstruction(PayloadOf(m_HeldBackNode));
        VORLA_FREE(kMemManager, m_HeldBackNode);
    }
    for (AtomicQueue* queue : {m_PendingQueue, m_ReadyQueue})
    {
        while (AtomicNode* node = queue->Dequeue())
        {
            DestroyInstruction(PayloadOf(node));
            VORLA_FREE(kMemManager, node);
        }
        DestroyAtomicQueue(queue, kMemManager);
    }
    FreeNodePool(m_PendingNodePool);
    FreeNodePool(m_ReadyNodePool);
    while (AtomicNode* node = m_InstructionPool->Pop())
        DestroyInstruction(InstructionOf(node));
    DestroyAtomicStack(m_InstructionPool);
    VORLA_DELETE(m_Ring, kMemGfxDevice);
}

// A second call does nothing. The hooks go in only once the manager exists.
void AsyncUploadManager::StaticInitialize(void*)
{
    if (s_Manager != nullptr)
        return;
    s_Manager = VORLA_NEW(AsyncUploadManager, kMemManager)();
    InstallHooks(true);
}

void AsyncUploadManager::StaticDestroy(void*)
{
    if (s_Manager == nullptr)
        return;
    // The hooks come out first, so the device and the player loop no longer call in while the
    // manager is being torn down.
    InstallHooks(false);
    VORLA_DELETE(s_Manager, kMemManager);
}

AsyncUploadManager* GetAsyncUploadManagerPtr()
{
    return s_Manager;
}

// Dereferences without a test: call it only between StaticInitialize and StaticDestroy, and use
// GetAsyncUploadManagerPtr elsewhere.
AsyncUploadManager& GetAsyncUploadManager()
{
    return *s_Manager;
}

// Nodes allocated here join the pool once they are used, so each pool grows to the largest number
// needed at one time and stays there until the manager is destroyed.
AtomicNode* AsyncUploadManager::TakeNode(AtomicStack* pool)
{
    if (AtomicNode* node = pool->Pop())
        return node;
    AtomicNode* node = static_cast<AtomicNode*>(VORLA_MALLOC_ALIGNED(kMemManager, sizeof(AtomicNode), 16));
    *node = AtomicNode{};
    return node;
}

// Hands out a cleared instruction that belongs to the caller until it is passed to
// UploadStreamingTexture.
FileAssetUploadInstruction* AsyncUploadManager::CreateInstruction()
{
    FileAssetUploadInstruction* instruction = nullptr;
    if (AtomicNode* node = m_InstructionPool->Pop())
        instruction = InstructionOf(node);
    else
        instruction = VORLA_NEW(FileAssetUploadInstruction, kMemManager)();
    instruction->Reset();
    // A counter that has wrapped round to 0 would produce a fence that counts as complete before
    // the upload, so it skips to 1.
    if (instruction->fenceCounter.load() == 0)
        instruction->fenceCounter.store(1);
    return instruction;
}

// Gives the instruction to the manager. The caller must have filled it in completely, since from
// the Enqueue on another thread may read, finish and recycle it.
AsyncFence AsyncUploadManager::UploadStreamingTexture(FileAssetUploadInstruction* instruction)
{
    AtomicNode* node = TakeNode(m_PendingNodePool);
    node->data[0] = instruction;
    // Taken before the Enqueue. If the counter stood at 5 and the upload finished first, a later
    // read would return 6, and the fence would seem pending until the instruction had been used
    // again.
    const uint32_t counter = instruction->fenceCounter.load();
    m_PendingQueue->Enqueue(node);
    // The count rises only after the node is in the queue, so a count seen by the idle check
    // stands for work that can really be dequeued.
    m_QueuedInstructions.fetch_add(1);
    AsyncFence fence;
    fence.instruction = instruction;
    fence.fence = counter;
    return fence;
}

// A fence holding 5 is pending while the counter is 5 and complete from 6 on, even if the
// instruction already serves another texture. It reads the instruction itself, which works because
// instructions are pooled and not freed while the manager lives.
bool AsyncUploadManager::HasCompleted(const AsyncFence& fence)
{
    if (fence.instruction == nullptr || fence.fence == 0)
        return true;
    return static_cast<const FileAssetUploadInstruction*>(fence.instruction)->fenceCounter.load() != fence.fence;
}

AsyncFence AsyncUploadManager::GetAsyncFence(Object* object)
{
    if (object == nullptr || !object->Is(Texture::GetTypeStatic()))
        return AsyncFence();
    return static_cast<Texture*>(object)->GetAsyncFence();
}

// Asks the device to run the step instead of calling this class's AsyncResourceUpload, which the
// device can reach through the hook set in InstallHooks. The texture id passed is a default one,
// as there is no particular texture to stop at.
void AsyncUploadManager::TimeSlicedUpdate()
{
    // Player harnesses may stand in a player device without a graphics device.
    GfxDevice* device = IsGfxDevice() ? GetUncheckedGfxDevice() : nullptr;
    if (device == nullptr)
        return;
    QualitySettings* quality = GetQualitySettingsPtr();
    const int timeSliceMs = quality != nullptr ? quality->GetCurrent().asyncUploadTimeSlice : kDefaultTimeSliceMs;
    device->AsyncResourceUpload(timeSliceMs, GetCurrentBufferSizeMB(), TextureID());
}

int AsyncUploadManager::GetCurrentBufferSizeMB()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().asyncUploadBufferSize : kDefaultBufferSizeMB;
}

// Picks the first gamut in the player settings that the platform supports, or 0 if there is none,
// and keeps the answer for the rest of the frame.
int GetActiveColorGamut()
{
    static int s_Gamut = 0;
    // Starts at -2 because -1 stands for a missing time manager, so the first call always works
    // the value out. Without a time manager the frame stays -1 and that first answer is reused.
    static int s_Frame = -2;
    const TimeManager* time = GetTimeManagerPtr();
    const int frame = time != nullptr ? time->GetFrameCount() : -1;
    if (frame == s_Frame)
        return s_Gamut;
    s_Frame = frame;
    s_Gamut = 0;
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        for (int32_t gamut : settings->m_ColorGamuts)
        {
            if (PlatformIsColorGamutSupported(gamut))
            {
                s_Gamut = gamut;
                break;
            }
        }
    }
    return s_Gamut;
}

// One step of the whole pipeline, run with the device at hand. The slice is tested between
// uploads, so a single large one can overrun it.
void AsyncUploadManager::AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID textureID)
{
    ++m_UpdateCount;
    // The slice bounds the hand-over of finished reads and the uploads; in a
    // step with neither the clock is not read. A read that finishes just
    // after this check starts the slice at the first upload.
    const bool busy = !m_ReadyQueue->IsEmpty() || HasFinishedRead();
    uint64_t start = busy ? MonotonicNanoseconds() : 0;
    // A slice of 2 ms gives 2000000 ns. Zero or less gives a budget of 0, which uploads nothing,
    // while finished reads are still handed over and new ones scheduled.
    const uint64_t budget = timeSliceMs > 0 ? uint64_t(timeSliceMs) * 1000000ull : 0;

    HandleAsyncReadCommands();
    if (!busy && !m_ReadyQueue->IsEmpty())
        start = MonotonicNanoseconds();

    // An empty queue ends the step before the clock is read again.
    while (!m_ReadyQueue->IsEmpty() && MonotonicNanoseconds() - start < budget)
    {
        AtomicNode* node = m_ReadyQueue->Dequeue();
        if (node == nullptr)
            break;
        FileAssetUploadInstruction& instruction = *PayloadOf(node);
        // The node can go back at once because the instruction has been taken out of it; the node
        // and the instruction are recycled separately.
        m_ReadyNodePool->Push(node);
        // Copied now because FinishInstruction puts the instruction in the pool, where the loading
        // thread may take and reset it before the comparison below.
        const TextureID uploaded = instruction.textureID;

        // A failed read uploads nothing but still goes through FinishInstruction. Otherwise its
        // fence would never complete, and a caller in SyncAsyncResourceUpload would loop for ever.
        if (instruction.readFailed)
        {
            printf_console("async texture load: failed to load %s from %s\n", instruction.name.c_str(),
                           instruction.path.c_str());
        }
        else
        {
            if (!instruction.jobFence.IsEmpty())
                CompleteFenceInternal(instruction.jobFence);
            const bool success = UploadInstruction(device, instruction);
            if (instruction.decrunchedData != nullptr)
            {
                // Must happen before the instruction reaches the pool, as Reset clears the pointer
                // without freeing it.
                VORLA_FREE(kMemTempJobAlloc, instruction.decrunchedData);
                instruction.decrunchedData = nullptr;
            }
            if (!success)
                ErrorString("AsyncResourceUpload failed.");
            if (!instruction.name.empty())
                device.SetTextureName(instruction.textureID, instruction.name.c_str());
        }
        FinishInstruction(instruction);
        // A caller waiting for this texture gets control back without paying for the rest of the
        // queue.
        if (textureID.m_ID != 0 && uploaded == textureID)
            break;
    }

    // Sits between uploads and scheduling: the uploads above may have just emptied the ring, which
    // allows it to be replaced, and the reads below need it to exist. The first instruction
    // therefore gets its ring and its read in the same step.
    ManageTextureUploadRingBufferMemory(bufferSizeMB);
    ScheduleAsyncReads();
}

// Every instruction ends here, whether uploaded or failed, so that completed uploads can catch up
// with scheduled reads. The push into the pool comes last because another thread may take the
// instruction straight away.
void AsyncUploadManager::FinishInstruction(FileAssetUploadInstruction& instruction)
{
    ++m_CompletedUploads;
    instruction.fenceCounter.fetch_add(1);
    if (m_Ring != nullptr)
        m_Ring->ReleaseReadPtr(instruction.reservedRingBytes);
    instruction.reservedRingBytes = 0;
    instruction.data = nullptr;
    m_InstructionPool->Push(&instruction.link);
}

// Blocks until the fence completes. Each pass uploads for at most about one slice and schedules
// reads, then waits for the oldest read so the next pass has something to hand over.
void AsyncUploadManager::SyncAsyncResourceUpload(GfxDevice& device, TextureID textureID, const AsyncFence& fence,
                                                 int bufferSizeMB)
{
    while (!HasCompleted(fence))
    {
        AsyncResourceUpload(device, kSyncTimeSliceMs, bufferSizeMB, textureID);
        WaitForActiveAsyncRead();
    }
}

void AsyncUploadManager::WaitForActiveAsyncRead()
{
    // With nothing queued the slot holds no read. Otherwise this slot is the one to wait for,
    // since no later slot can be handed over before it.
    if (m_QueuedInstructions.load() != 0)
        AsyncReadWaitDone(m_ReadSlots[m_ReadSlotIndex]);
}

void AsyncUploadManager::EnqueueReady(FileAssetUploadInstruction& instruction)
{
    AtomicNode* node = TakeNode(m_ReadyNodePool);
    node->data[0] = &instruction;
    m_ReadyQueue->Enqueue(node);
}

// Frees a slot for ScheduleAsyncReads. Clearing userData matters as well: the instruction has
// moved to the ready queue, and the destructor must not find it here too.
void AsyncUploadManager::ResetSlot(AsyncReadCommand& slot)
{
    Mutex::AutoLock lock(m_SlotMutex);
    slot.status = AsyncReadCommand::kReadNotRequested;
    slot.cancel = 0;
    slot.path.clear();
    slot.waiting = false;
    slot.buffer = nullptr;
    slot.size = 0;
    slot.userData = nullptr;
}

// Looks only at the next slot in order. A later read that finished early does not count, since it
// cannot be handed over yet. A failed read counts as finished.
bool AsyncUploadManager::HasFinishedRead() const
{
    const AsyncReadCommand::Status status = m_ReadSlots[m_ReadSlotIndex].status.load();
    return status != AsyncReadCommand::kReadQueued && status != AsyncReadCommand::kReadNotRequested;
}

// Moves finished reads to the ready queue strictly in slot order and stops at the first that is
// still being read or still has a job running. If slot 3 is done but slot 2 is not, both wait;
// this order is what lets the ring be released from its oldest end.
void AsyncUploadManager::HandleAsyncReadCommands()
{
    for (int i = 0; i < kReadSlotCount; ++i)
    {
        AsyncReadCommand& slot = m_ReadSlots[m_ReadSlotIndex];
        const AsyncReadCommand::Status status = slot.status.load();
        if (status == AsyncReadCommand::kReadQueued || status == AsyncReadCommand::kReadNotRequested)
            return;
        FileAssetUploadInstruction& instruction = *static_cast<FileAssetUploadInstruction*>(slot.userData);
        if (status == AsyncReadCommand::kReadDone)
        {
            if (IsCompressedCrunchTextureFormat(instruction.format) || instruction.NeedsScaledPadded())
            {
                // A slot whose job is still running is visited again in later steps; jobKind keeps
                // the job from being scheduled a second time.
                if (instruction.jobKind == FileAssetUploadInstruction::kNoJob)
                {
                    // When both cases apply, the scaled and padded job is the one that runs and no
                    // decrunch job is started.
                    const bool scaledPadded = instruction.NeedsScaledPadded();
                    instruction.jobKind = scaledPadded ? FileAssetUploadInstruction::kScaledPaddedJob
                                                       : FileAssetUploadInstruction::kDecrunchJob;
                    ScheduleJobPrivate(instruction.jobFence, scaledPadded ? &DoScaledPaddedJob : &DoDeCruncherJob,
                                       &instruction);
                }
                if (!IsFenceDone(instruction.jobFence))
                    return;
            }
        }
        else
        {
            // Its ring bytes go back when the upload step reaches it, so the
            // regions taken before it stay untouched until they are uploaded.
            instruction.readFailed = true;
            if (!instruction.jobFence.IsEmpty())
                CompleteFenceInternal(instruction.jobFence);
        }
        EnqueueReady(instruction);
        // Only after EnqueueReady, so the instruction always has a holder.
        ResetSlot(slot);
        m_ReadSlotIndex = (m_ReadSlotIndex + 1) % kReadSlotCount;
    }
}

// Starts as many reads as slots and ring space allow, oldest instruction first. Without a ring
// nothing is dequeued and the instructions simply wait.
void AsyncUploadManager::ScheduleAsyncReads()
{
    if (m_Ring == nullptr)
        return;
    // The held-back node was dequeued earlier and could not be placed. It goes before the queue,
    // or later textures would overtake it.
    AtomicNode* node = m_HeldBackNode != nullptr ? m_HeldBackNode : m_PendingQueue->Dequeue();
    while (node != nullptr)
    {
        AsyncReadCommand& candidate = m_ReadSlots[m_WriteSlotIndex];
        // If the next slot to fill is still occupied, all slots are in use, because they are
        // filled and emptied in the same circular order.
        AsyncReadCommand* slot = candidate.status == AsyncReadCommand::kReadNotRequested ? &candidate : nullptr;
        if (!ScheduleAsyncRead(node, slot))
            return;
        m_WriteSlotIndex = (m_WriteSlotIndex + 1) % kReadSlotCount;
        m_HeldBackNode = nullptr;
        node = m_PendingQueue->Dequeue();
    }
}

// Takes one ring region for everything the instruction needs and starts its read. Returns false
// with the node held back when there is no slot or no space. Returns true once the slot owns the
// instruction, which includes the case that is marked as failed at once.
bool AsyncUploadManager::ScheduleAsyncRead(AtomicNode* node, AsyncReadCommand* slot)
{
    if (slot == nullptr)
    {
        m_HeldBackNode = node;
        return false;
    }
    FileAssetUploadInstruction& instruction = *PayloadOf(node);
    // A negative image count is taken as 0; converted to unsigned it would become a huge size.
    const uint64_t readSize = instruction.dataSize * uint64_t(std::max(instruction.imageCount, 0));
    // The region holds the file bytes, then the scaled copy, then the padded copy, each followed
    // by the size of one pixel. With 24000 bytes read, 4-byte pixels and two copies of 32768
    // bytes, the scaled copy starts at 24004, the padded one at 56776, and 89548 bytes are needed.
    uint64_t scaledOffset = readSize + uint64_t(GetBytesForOnePixel(instruction.format));
    uint64_t paddedOffset = scaledOffset;
    uint64_t need = scaledOffset;
    if (instruction.NeedsScaledPadded())
    {
        const TextureData& scaled = instruction.scaledImage;
        const TextureData& padded = instruction.paddedImage;
        paddedOffset = scaledOffset + scaled.imageSize * uint64_t(std::max(scaled.imageCount, 0)) +
                       uint64_t(GetBytesForOnePixel(scaled.format));
        need = paddedOffset + padded.imageSize * uint64_t(std::max(padded.imageCount, 0)) +
               uint64_t(GetBytesForOnePixel(padded.format));
    }
    // Rounds up to a multiple of 4, so 18003 becomes 18004 and 18004 stays as it is.
    need = (need + 3) & ~uint64_t(3);

    if (need > kMaxRingRegion)
    {
        // Fails like a read would, in its turn.
        {
            Mutex::AutoLock lock(m_SlotMutex);
            // Stored before the status, because HandleAsyncReadCommands uses userData as soon as
            // the status says the read is over.
            slot->userData = &instruction;
            slot->status = AsyncReadCommand::kReadFailed;
        }
        // Counted like a real read, since FinishInstruction will count its completion and the two
        // totals must meet again.
        ++m_ScheduledReads;
        m_PendingNodePool->Push(node);
        return true;
    }

    const uint32_t need32 = uint32_t(need);
    // The wish for a larger ring is only noted here, since regions in the present one may be in
    // use. With a 4 MB ring and a need of 10 MB, the ring is replaced once all scheduled reads are
    // uploaded.
    if (need32 >= m_RingSize)
        m_RequestedRingSize = std::max(m_RequestedRingSize, need32);
    uint8_t* destination = m_Ring->AcquireWritePtr(need32);
    // Nothing in the instruction or slot has changed yet, so the whole attempt can be repeated in
    // a later step.
    if (destination == nullptr)
    {
        m_HeldBackNode = node;
        return false;
    }

    {
        Mutex::AutoLock lock(m_SlotMutex);
        instruction.reservedRingBytes = need32;
        instruction.data = destination;
        if (instruction.NeedsScaledPadded())
        {
            // Both copies lie inside the region just taken, so the single release in
            // FinishInstruction covers them too.
            instruction.scaledImage.data = destination + scaledOffset;
            instruction.paddedImage.data = destination + paddedOffset;
        }
        slot->buffer = destination;
        // Only the file bytes are read; the space for the copies behind them is filled by the job.
        slot->size = readSize;
        slot->offset = instruction.fileOffset;
        slot->path = instruction.path;
        slot->userData = &instruction;
        // Comes after all other fields are set, as the read may start and even finish straight
        // away.
        AsyncReadRequest(*slot);
    }
    ++m_ScheduledReads;
    // The slot now holds the instruction, so the node is free for the next caller.
    m_PendingNodePool->Push(node);
    return true;
}

void AsyncUploadManager::ManageTextureUploadRingBufferMemory(int bufferSizeMB)
{
    // Unequal totals mean that some region is still being read, processed or uploaded, and the
    // ring must not be deleted or replaced.
    if (m_ScheduledReads != m_CompletedUploads)
        return;
    // Runs each time the counts match, also when the ring is then kept or when there was none, so
    // the callback must cope with repeated calls.
    if (m_BeforeIdleReset != nullptr)
        m_BeforeIdleReset(m_BeforeIdleResetUserData);

    // One compare-and-swap: an instruction queued by the loading thread after
    // the reads were counted keeps its count and gets a ring next time.
    uint32_t expected = m_ScheduledReads;
    // Idle with no ring: the swap would only store the zero it found, so a
    // load tells it apart from an instruction queued since.
    if (expected == 0 && m_Ring == nullptr && m_QueuedInstructions.load(std::memory_order_acquire) == 0)
        return;
    // Succeeds when everything queued was also scheduled and uploaded. With 3 scheduled and 3
    // queued the count drops to 0 and the ring is freed; if a fourth has been queued meanwhile,
    // the count is 4, the swap fails and the ring stays for it.
    if (m_QueuedInstructions.compare_exchange_strong(expected, 0))
    {
        VORLA_DELETE(m_Ring, kMemGfxDevice);
        m_RingSize = 0;
        m_RequestedRingSize = 0;
        m_ScheduledReads = 0;
        m_CompletedUploads = 0;
        return;
    }

    // Megabytes to bytes: 4 becomes 4194304. A negative setting counts as 0, and 64-bit arithmetic
    // keeps large settings from overflowing before the cap is applied.
    const uint64_t configured = uint64_t(std::max(bufferSizeMB, 0)) << 20;
    m_RequestedRingSize = uint32_t(std::min<uint64_t>(std::max<uint64_t>(m_RequestedRingSize, configured), kMaxRingRegion));
    // The ring only grows here. It becomes smaller by being deleted when idle and made anew from
    // the current setting.
    if (m_RequestedRingSize > m_RingSize)
    {
        VORLA_DELETE(m_Ring, kMemGfxDevice);
        m_RingSize = m_RequestedRingSize;
        m_Ring = VORLA_NEW(AsyncUploadRingBuffer, kMemGfxDevice)(m_RingSize, kMemGfxDevice);
    }
}

// Holds one callback at a time; a new one replaces the old, and null removes it. It runs inside
// the upload step, on whichever thread runs that.
void AsyncUploadManager::SetBeforeIdleResetCallback(void (*callback)(void*), void* userData)
{
    m_BeforeIdleReset = callback;
    m_BeforeIdleResetUserData = userData;
}

// Picks the device call by texture dimension. A dimension the device lacks is skipped and still
// returns true, so no error is logged for it; false means a failed upload or an unknown dimension.
bool AsyncUploadManager::UploadInstruction(GfxDevice& device, FileAssetUploadInstruction& instruction)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const TextureColorSpace colorSpace = instruction.GetColorSpace();
    switch (instruction.GetDimension())
    {
        case kTexDim2D:
        {
            const uint8_t* data = instruction.decrunchedData != nullptr ? instruction.decrunchedData : instruction.data;
            if (!instruction.NeedsScaledPadded())
            {
                const bool npot = !IsPowerOfTwo(instruction.width) || !IsPowerOfTwo(instruction.height);
                bool success = UploadImage2D(device, instruction, instruction.textureID, data, instruction.dataSize,
                                             instruction.width, instruction.height, instruction.format, false);
                ApplySettings(device, instruction, instruction.textureID, npot);
                if (instruction.UploadsUnscaled())
                {
                    // The call stands to the left of the && so that the second texture is uploaded
                    // even if the first one failed, while the result still reports either failure.
                    success = UploadImage2D(device, instruction, instruction.unscaledTextureID, data, instruction.dataSize,
                                            instruction.width, instruction.height, instruction.format, false) && success;
                    ApplySettings(device, instruction, instruction.unscaledTextureID, npot);
                }
                return success;
            }
            // Each copy goes up in its own format: the scaled one is plain
            // pixels when the data is compressed.
            const TextureData& padded = instruction.paddedImage;
            const TextureData& scaled = instruction.scaledImage;
            // True for a 100 by 60 image inside a padded copy of 128 by 64, false when the copy
            // has exactly the image's size.
            const bool paddedBeyondSize = instruction.width < padded.width || instruction.height < padded.height;
            // Here the main texture gets the padded copy and the unscaled id is not used.
            if (instruction.GetUsageMode() == kUsageModeAlwaysPadded)
            {
                const bool success = UploadImage2D(device, instruction, instruction.textureID, padded.data, padded.imageSize,
                                                   padded.width, padded.height, padded.format, paddedBeyondSize);
                ApplySettings(device, instruction, instruction.textureID, false);
                return success;
            }
            // In the other modes the main texture gets the scaled copy, and the padded copy goes
            // to the unscaled id if one is wanted.
            bool success = UploadImage2D(device, instruction, instruction.textureID, scaled.data, scaled.imageSize,
                                         scaled.width, scaled.height, scaled.format, false);
            ApplySettings(device, instruction, instruction.textureID, false);
            if (instruction.UploadsUnscaled())
            {
                success = UploadImage2D(device, instruction, instruction.unscaledTextureID, padded.data, padded.imageSize,
                                        padded.width, padded.height, padded.format, paddedBeyondSize) && success;
                ApplySettings(device, instruction, instruction.unscaledTextureID, false);
            }
            return success;
        }
        case kTexDim3D:
            if (caps.has3DTextures)
            {
                // Volumes are always sampled linear, as from memory.
                device.UploadTexture3D(instruction.textureID, instruction.data, int(instruction.dataSize), instruction.width,
                                       instruction.height, instruction.depth,
                                       GetGraphicsFormat(instruction.format, kTexColorSpaceLinear),
                                       instruction.GetMipCount(), instruction.uploadFlags);
                ApplySettings(device, instruction, instruction.textureID, false);
            }
            return true;
        case kTexDimCUBE:
        {
            // Deleted first, as UploadImage2D does for 2D textures.
            device.DeleteTexture(instruction.textureID);
            const uint8_t* data = instruction.decrunchedData != nullptr ? instruction.decrunchedData : instruction.data;
            // After a successful decrunch job, the face size and format passed here are the ones
            // the job stored, matching the decrunched buffer.
            const bool success = UploadCubemapData(instruction.textureID, data, instruction.dataSize,
                                                   instruction.faceDataSize, instruction.width, instruction.height,
                                                   instruction.GetMipCount(), instruction.format,
                                                   instruction.uploadFlags, colorSpace, device);
            ApplySettings(device, instruction, instruction.textureID, false);
            return success;
        }
        case kTexDim2DArray:
            if ((caps.shaderCaps & kShaderRequire2DArray) != 0)
            {
                device.UploadTexture2DArray(instruction.textureID, instruction.data, size_t(instruction.sliceDataSize),
                                            instruction.width, instruction.height, instruction.depth,
                                            GetCubeOrArrayGraphicsFormat(instruction.format, colorSpace), instruction.GetMipCount(),
                                            instruction.uploadFlags);
                ApplySettings(device, instruction, instruction.textureID, false);
            }
            return true;
        case kTexDimCubeArray:
            if ((caps.shaderCaps & kShaderRequireCubeArray) != 0)
            {
                // Takes a single edge length, as cube faces are square, and the number of cubes in
                // place of a depth.
                device.UploadTextureCubeArray(instruction.textureID, instruction.data, size_t(instruction.sliceDataSize),
                                              instruction.width, instruction.cubeCount,
                                              GetCubeOrArrayGraphicsFormat(instruction.format, colorSpace), instruction.GetMipCount(),
                                              instruction.uploadFlags);
                ApplySettings(device, instruction, instruction.textureID, false);
            }
            return true;
        default:
            return false;
    }
}
