#pragma once
// Textures whose pixels live in a streamed file region are not read on the
// loading thread: the texture fills an upload instruction and queues it here.
// The file is read into one shared ring by the asynchronous reader, crunched
// or size-adapted data is converted on job workers, and the device texture is
// created a few per frame within the quality level's time slice on the thread
// that owns the graphics device. Waiters poll the fence they got on queueing.

#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureData.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/PreloadManager/AsyncUploadHooks.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

class AsyncUploadRingBuffer;
class AtomicQueue;
class AtomicStack;
class GfxDevice;
class Object;
class Texture;
struct AsyncReadCommand;

// One texture's upload request. The texture fills it between CreateInstruction
// and UploadStreamingTexture (any thread); from then on it belongs to the
// manager, which recycles it and never frees it while it lives.
struct FileAssetUploadInstruction
{
    enum JobKind : uint8_t
    {
        kNoJob = 0,
        kScaledPaddedJob = 1,
        kDecrunchJob = 2,
    };

    AtomicNode link;
    TextureID textureID;
    // Receives the unscaled (padded) image; 0 when none.
    TextureID unscaledTextureID;
    // One image as stored (the read covers dataSize x imageCount; crunched:
    // the compressed size); after decrunching, the decompressed total.
    uint64_t dataSize;
    uint64_t faceDataSize;
    // One slice (2D arrays) or cube face (cube arrays), each with its mips.
    uint64_t sliceDataSize;
    // 2D textures: their image count; cube maps: 1 (dataSize holds all faces).
    int32_t imageCount;
    int32_t cubeCount;
    // The uploaded top level; depth is the 3D depth or the slice count.
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t dataWidth;
    int32_t dataHeight;
    uint32_t uploadFlags;
    float mipBias;
    TextureFormat format;
    // Copied into the upload parameters as their fallback format.
    int32_t fallbackFormat;
    uint32_t settings;
    uint8_t flags;
    uint8_t* data;
    uint8_t* decrunchedData;
    // The image padded to the allowed size (the data's format) and scaled to it.
    TextureData paddedImage;
    TextureData scaledImage;
    Texture* texture;
    uint64_t fileOffset;
    // Only grows; a new record starts at 1.
    std::atomic<uint32_t> fenceCounter;
    uint32_t reservedRingBytes;
    uint32_t mipLevelsToSkip;
    JobFence jobFence;
    // Absolute path of the file that holds the data.
    core::string path;
    // Given to the device for debugging; empty: none.
    core::string name;
    uint8_t jobKind;
    // Set by the manager when the read failed; its bytes go back in turn.
    bool readFailed;

    FileAssetUploadInstruction();
    // Every field but the fence counter back to its empty value.
    void Reset();

    // The settings word: bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension,
    // 18-21 usage mode, 22-24 filter mode, 25-26 wrap U, 27-28 wrap V, 29-30 wrap W.
    int GetMipCount() const { return int(GetBits(0, 8)); }
    void SetMipCount(int value) { SetBits(0, 8, uint32_t(value)); }
    int GetAnisoLevel() const { return int(GetBits(8, 6)); }
    void SetAnisoLevel(int value) { SetBits(8, 6, uint32_t(value)); }
    TextureDimension GetDimension() const { return TextureDimension(GetBits(14, 4)); }
    void SetDimension(TextureDimension value) { SetBits(14, 4, uint32_t(value)); }
    int GetUsageMode() const { return int(GetBits(18, 4)); }
    void SetUsageMode(int value) { SetBits(18, 4, uint32_t(value)); }
    int GetFilterMode() const { return int(GetBits(22, 3)); }
    void SetFilterMode(int value) { SetBits(22, 3, uint32_t(value)); }
    int GetWrapU() const { return int(GetBits(25, 2)); }
    void SetWrapU(int value) { SetBits(25, 2, uint32_t(value)); }
    int GetWrapV() const { return int(GetBits(27, 2)); }
    void SetWrapV(int value) { SetBits(27, 2, uint32_t(value)); }
    int GetWrapW() const { return int(GetBits(29, 2)); }
    void SetWrapW(int value) { SetBits(29, 2, uint32_t(value)); }

    // The flags byte: bits 0-1 colour space (0 unless the active colour space
    // is linear), 2 a scaled and padded copy must be built, 3 the unscaled
    // texture is uploaded too, 4 has mip maps, 5 the downscale fallback.
    TextureColorSpace GetColorSpace() const { return TextureColorSpace(flags & 3); }
    void SetColorSpace(TextureColorSpace value) { flags = uint8_t((flags & ~3) | (uint32_t(value) & 3)); }
    bool NeedsScaledPadded() const { return (flags & 4) != 0; }
    void SetNeedsScaledPadded(bool value) { SetFlag(4, value); }
    bool UploadsUnscaled() const { return (flags & 8) != 0; }
    void SetUploadsUnscaled(bool value) { SetFlag(8, value); }
    bool HasMipMaps() const { return (flags & 16) != 0; }
    void SetHasMipMaps(bool value) { SetFlag(16, value); }
    bool DownscaleFallback() const { return (flags & 32) != 0; }
    void SetDownscaleFallback(bool value) { SetFlag(32, value); }

private:
    uint32_t GetBits(int shift, int count) const { return (settings >> shift) & ((1u << count) - 1); }
    void SetBits(int shift, int count, uint32_t value)
    {
        const uint32_t mask = ((1u << count) - 1) << shift;
        settings = (settings & ~mask) | ((value << shift) & mask);
    }
    void SetFlag(uint8_t bit, bool value) { flags = uint8_t(value ? (flags | bit) : (flags & ~bit)); }
};

class AsyncUploadManager
{
public:
    enum { kReadSlotCount = 32 };

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Ordered start-up and clean-up: create and destroy the process's manager.
    static void StaticInitialize(void*);
    static void StaticDestroy(void*);

    // Any thread: a recycled or new instruction, reset, its counter at least 1.
    FileAssetUploadInstruction* CreateInstruction();
    // Any thread (the loading thread): queues the filled instruction and
    // returns the fence to keep in the texture.
    AsyncFence UploadStreamingTexture(FileAssetUploadInstruction* instruction);

    // Main thread, once per frame and between loading steps: the device runs
    // AsyncResourceUpload with the quality level's time slice and buffer size.
    void TimeSlicedUpdate();
    // The thread that owns the device: handles finished reads, uploads ready
    // textures within the slice (0 uploads nothing), manages the ring and
    // schedules reads. Returns after the upload of `textureID` (0: none).
    void AsyncResourceUpload(GfxDevice& device, int timeSliceMs, int bufferSizeMB, TextureID textureID);
    // Until the fence completes: a 2 ms step, then a wait for the active read.
    void SyncAsyncResourceUpload(GfxDevice& device, TextureID textureID, const AsyncFence& fence, int bufferSizeMB);
    // When anything is queued, blocks until the read at the read slot is done.
    void WaitForActiveAsyncRead();

    // Any thread: the counter moved past the fence's value; an empty fence is complete.
    static bool HasCompleted(const AsyncFence& fence);
    // The fence a texture stored when it queued its upload; empty for anything else.
    static AsyncFence GetAsyncFence(Object* object);
    // Main thread: the current quality level's "asyncUploadBufferSize" (MiB).
    static int GetCurrentBufferSizeMB();

    // Introspection for the player and tests.
    uint32_t GetScheduledReads() const { return m_ScheduledReads; }
    uint32_t GetCompletedUploads() const { return m_CompletedUploads; }
    uint32_t GetQueuedInstructions() const { return m_QueuedInstructions.load(); }
    uint32_t GetRingSize() const { return m_RingSize; }
    const AsyncUploadRingBuffer* GetRing() const { return m_Ring; }
    // AsyncResourceUpload calls since the manager was made.
    uint64_t GetUpdateCount() const { return m_UpdateCount; }
    // Tests: called once per idle check, after the reads were found all
    // uploaded and before the queued counter is reset; null: nothing.
    void SetBeforeIdleResetCallback(void (*callback)(void* userData), void* userData);

private:
    // Whether the slot at the read index holds a read for HandleAsyncReadCommands.
    bool HasFinishedRead() const;
    void HandleAsyncReadCommands();
    void ScheduleAsyncReads();
    bool ScheduleAsyncRead(AtomicNode* node, AsyncReadCommand* slot);
    void ManageTextureUploadRingBufferMemory(int bufferSizeMB);
    bool UploadInstruction(GfxDevice& device, FileAssetUploadInstruction& instruction);
    void FinishInstruction(FileAssetUploadInstruction& instruction);
    void ResetSlot(AsyncReadCommand& slot);
    void EnqueueReady(FileAssetUploadInstruction& instruction);
    AtomicNode* TakeNode(AtomicStack* pool);

    uint32_t m_ScheduledReads;
    uint32_t m_CompletedUploads;
    std::atomic<uint32_t> m_QueuedInstructions;
    uint32_t m_RingSize;
    uint32_t m_RequestedRingSize;
    int32_t m_ReadSlotIndex;
    int32_t m_WriteSlotIndex;
    AtomicQueue* m_PendingQueue;
    AtomicQueue* m_ReadyQueue;
    AtomicNode* m_HeldBackNode;
    Mutex m_SlotMutex;
    AsyncReadCommand* m_ReadSlots;
    AsyncUploadRingBuffer* m_Ring;
    AtomicStack* m_PendingNodePool;
    AtomicStack* m_ReadyNodePool;
    AtomicStack* m_InstructionPool;
    uint64_t m_UpdateCount;
    void (*m_BeforeIdleReset)(void*);
    void* m_BeforeIdleResetUserData;
};

// Null before StaticInitialize and after StaticDestroy.
AsyncUploadManager* GetAsyncUploadManagerPtr();
AsyncUploadManager& GetAsyncUploadManager();

// The first gamut of the player settings' "m_ColorGamuts" that the display
// supports, 0 (sRGB) when none or without player settings; computed again
// only when the time manager's frame count changes. Main thread.
int GetActiveColorGamut();
