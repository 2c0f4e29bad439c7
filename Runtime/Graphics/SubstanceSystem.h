#pragma once
// The procedural texture system: the main thread queues copies of material
// records, one worker thread links and computes them with the kit, and the
// main thread applies the results once a frame (material updates, texture
// uploads, time animation). A double-buffered queue goes to the worker, a
// locked queue back. Created only when "boot.config" asks for procedural
// textures; everything outside reaches it through GetSubstanceSystemPtr.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Graphics/ProceduralTexture.h"
#include "Runtime/Graphics/SubstanceInput.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <map>
#include <set>
#include <vector>

class ImageReference;
class ProceduralMaterial;
class ProceduralMaterialData;
class Texture2D;
struct LoadProgress;
struct SubstanceData;
struct SubstanceEngine_;
struct SubstanceHandle_;

class SubstanceSystem
{
public:
    struct SubstanceMessage
    {
        enum Type : int32_t
        {
            kRegisterImageInputs = 0,
            kClearCache = 1,
            kError = 2,
            kIntegrate = 3,
            kEnableProcessing = 5,
            kProcessTextures = 6,
            kQueueRelease = 7,
            kPack = 8,
            kSyncAndQueue = 9,
            kReleaseHandle = 10,
            kSync = 11,
            kOutput = 12,
            kWaitFence = 13,
            kDropped = 14,
        };
        int32_t type = 0;
        union
        {
            void* pointer;
            struct
            {
                int32_t instanceID;
                uint32_t value;
            } ids;
            uint64_t fence;
        } first{};
        union Second
        {
            const char* text;
            int32_t instanceID;
            SubstanceTexture_ output;
            Second() : output() {}
        } second;
    };
    typedef dynamic_array<SubstanceMessage> MessageQueue;
    typedef SubstanceOutputs CurrentOutputs;

    // Creates the kit's context and the worker thread; processing starts with message 5.
    SubstanceSystem();
    ~SubstanceSystem();

    // Main thread, once a frame; the flag skips animation.
    void Update(bool skipAnimation);
    void QueueSubstance(ProceduralMaterial* material, bool release);
    bool IsAlreadyLoadingOrQueueIfNot(ProceduralMaterial* material);
    void NotifySubstanceCreation(ProceduralMaterial* material);
    void RemoveFromAnimatedSubstanceList(int instanceID);
    // Blocks until nothing is in flight, waits for upload or a fence.
    void WaitFinished(LoadProgress* progress);
    // Any thread.
    bool IsProcessing() const;

    // Worker: appends to the main-thread queue, taking its lock when asked.
    void SubmitMainThreadMessage(const SubstanceMessage& message, bool lock);
    void LockMainThreadMessages();
    void UnlockMainThreadMessages() { m_MainQueueLock.store(0); }
    // Either thread, each on its own queue.
    void ProcessMessages(MessageQueue& queue);
    // Main thread: appends to the worker queue's front buffer.
    void PushWorkerMessage(const SubstanceMessage& message);

    void Integrate();
    void ProcessTextures(ProceduralMaterialData* record);
    void ClearCache(ProceduralMaterialData* record);
    ProceduralMaterial* SyncMaterial(ProceduralMaterialData* record);
    void ProcessExtractTextures();

    void UpdateMemoryBudget(SubstanceData* data);
    void ApplyMemoryBudget(SubstanceData* data, bool active, bool raise);
    // Fills the kit's 112-byte hardware record for the processor use mode and budget.
    static void FillHardwareResources(uint8_t* record, int processorUseMode, int processorCount, uint64_t budget);

    // The kit's allocation callback; null (with an error) when it fails.
    static void* OnMalloc(size_t size, size_t alignment);
    static void OnFree(void* buffer);

    void ReleaseSubstanceHandle(SubstanceHandle_* handle);
    void ReleaseImageInputs(SubstanceHandle_* handle);
    // SubstanceData's last release: its handle leaves the map and the budget.
    void ForgetSubstanceData(SubstanceData& data);
    void RemoveImageInputMaterial(SubstanceHandle_* handle, int32_t materialInstanceID);

    uint32_t GetLoadGeneration() const { return m_LoadGeneration.load(); }
    void IncrementLoadGeneration() { m_LoadGeneration.fetch_add(1); }
    SubstanceEngine_* GetKitContext() const { return m_KitContext; }
    std::map<uint32_t, ProceduralTextureData>& GetOutputRecords() { return m_OutputRecords; }
    CurrentOutputs& GetCurrentOutputs() { return m_CurrentOutputs; }
    ProceduralMaterialData* GetCurrentRecord() const { return m_CurrentRecord; }
    int GetProcessorUseMode() const { return m_ProcessorUseMode; }
    void SetProcessorUseMode(int mode) { m_ProcessorUseMode = mode; }

    // Worker: the image-input request served by ProcessExtractTextures on the main thread.
    bool RequestImageExtraction(ProceduralMaterialData& record, int textureInputIndex);

    // Counters, for the loading integration and tests.
    int32_t GetMessagesInFlight() const { return m_MessagesInFlight.load(); }
    int32_t GetOutputsPending() const { return m_OutputsPending.load(); }
    int32_t GetFencesPending() const { return m_FencesPending.load(); }
    const MessageQueue& GetFrontBuffer() const { return m_FrontBuffer; }
    size_t GetFinishedMaterialCount() const { return m_FinishedOutputs.size(); }
    const std::vector<PPtr<ProceduralMaterial>>& GetAnimatedMaterials() const { return m_AnimatedMaterials; }
    bool IsImageExtractionRequested() const { return m_ExtractRequest.load() != 0; }
    size_t CountImageInputMaterials(SubstanceHandle_* handle) const
    {
        auto entry = m_ImageInputs.find(handle);
        return entry != m_ImageInputs.end() ? entry->second.size() : 0;
    }

    static int s_maximumSubstancePerFrame;
    static SubstanceSystem* g_SubstanceSystem;

private:
    static void* WorkerThread(void* self);
    void WorkerLoop();
    ProceduralMaterialData* NewRecord(ProceduralMaterial* material);
    // The front buffer's message of this type whose record belongs to the material, or null.
    SubstanceMessage* FindFrontMessage(int type, int32_t materialInstanceID);

    SubstanceEngine_* m_KitContext;
    std::atomic<uint32_t> m_LoadGeneration{0};
    std::map<uint32_t, ProceduralTextureData> m_OutputRecords;
    Semaphore m_WorkerWake;
    Semaphore m_WorkerWait;
    std::atomic<int32_t> m_MessagesInFlight{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    MessageQueue m_FrontBuffer{kMemSubstance};
    MessageQueue m_BackBuffer{kMemSubstance};
    MessageQueue m_MainQueue{kMemSubstance};
    std::atomic<int32_t> m_MainQueueLock{0};
    std::atomic<int32_t> m_WorkerWaiting{0};
    std::atomic<int32_t> m_PackRequests{0};
    std::vector<ProceduralMaterialData*> m_PackList;
    ProceduralMaterialData* m_CurrentRecord = nullptr;
    CurrentOutputs m_CurrentOutputs;
    std::map<int32_t, std::vector<std::pair<int32_t, SubstanceTexture_>>> m_FinishedOutputs;
    std::atomic<int32_t> m_OutputsPending{0};
    std::atomic<int32_t> m_FencesPending{0};
    std::atomic<int32_t> m_ProcessingEnabled{0};
    PPtr<ProceduralMaterial> m_ExtractMaterial;
    PPtr<Texture2D> m_ExtractTexture;
    ImageReference* m_ExtractDestination = nullptr;
    std::atomic<int32_t> m_ExtractRequest{0};
    std::vector<PPtr<ProceduralMaterial>> m_AnimatedMaterials;
    std::atomic<SubstanceData*> m_BudgetOwner{nullptr};
    int m_ProcessorUseMode = 0;
    bool m_Waiting = false;
    std::map<SubstanceHandle_*, std::set<int32_t>> m_ImageInputs;
    Thread m_Worker;
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_WorkerDone{false};
};

inline SubstanceSystem& GetSubstanceSystem()
{
    return *SubstanceSystem::g_SubstanceSystem;
}
inline SubstanceSystem* GetSubstanceSystemPtr()
{
    return SubstanceSystem::g_SubstanceSystem;
}
