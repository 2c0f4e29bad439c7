#include "Runtime/Graphics/SubstanceSystem.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ETC2Decompression.h"
#include "Runtime/Graphics/ProceduralMaterial.h"
#include "Runtime/Graphics/SubstanceData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/LoadProgress.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <unistd.h>

SubstanceSystem* SubstanceSystem::g_SubstanceSystem = nullptr;
int SubstanceSystem::s_maximumSubstancePerFrame = 40;

namespace
{
constexpr size_t kKeptQueueCapacity = 32;
constexpr uint64_t kBudgetTable[4] = {64ull << 20, 128ull << 20, 256ull << 20, 0};

template<class T>
T* FindLoaded(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

void OnOutputCompleted(SubstanceHandle_*, uint32_t outputUID, const SubstanceTexture_& output)
{
    SubstanceSystem& system = GetSubstanceSystem();
    auto record = system.GetOutputRecords().find(outputUID);
    if (record == system.GetOutputRecords().end())
    {
        SubstanceSystem::OnFree(output.buffer);
        return;
    }
    SubstanceTexture_& slot = system.GetCurrentOutputs()[record->second.textureInstanceID];
    if (slot.buffer != nullptr)
        SubstanceSystem::OnFree(slot.buffer);
    slot = output;
}

// Runs on the worker during a computation: the material is registered for the handle, so that
// a release of the handle's working memory frees its images, and the pixels come from the main thread.
void OnInputImage(SubstanceHandle_* handle, unsigned, const void* descriptor)
{
    SubstanceSystem& system = GetSubstanceSystem();
    ProceduralMaterialData* record = system.GetCurrentRecord();
    if (record == nullptr)
        return;
    for (size_t i = 0; i < record->textureInputs.size(); ++i)
        if (&record->textureInputs[i].desc == descriptor)
        {
            SubstanceSystem::SubstanceMessage registered;
            registered.type = SubstanceSystem::SubstanceMessage::kRegisterImageInputs;
            registered.first.pointer = handle;
            registered.second.instanceID = record->materialInstanceID;
            system.SubmitMainThreadMessage(registered, true);
            system.RequestImageExtraction(*record, int(i));
            return;
        }
}

int ProcessorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? int(count) : 1;
}
} // namespace

SubstanceSystem::SubstanceSystem() : m_KitContext(nullptr)
{
    SubstanceCallbacks callbacks{&SubstanceSystem::OnMalloc, &SubstanceSystem::OnFree, &OnOutputCompleted, &OnInputImage};
    if (substanceContextInit(&m_KitContext, callbacks) != 0)
        ErrorString("Failed to initialize substance context");
    m_Worker.SetName("SubstanceWorker");
    m_Worker.Run(&SubstanceSystem::WorkerThread, this);
}

SubstanceSystem::~SubstanceSystem()
{
    m_Quit.store(true);
    m_WorkerWake.Signal();
    // A worker inside a computation may be waiting for an image only this thread extracts,
    // or for the main-thread queue's lock the last frame released.
    while (!m_WorkerDone.load())
    {
        ProcessExtractTextures();
        int32_t waiting = 1;
        if (m_WorkerWaiting.compare_exchange_strong(waiting, 0))
            m_WorkerWait.Signal();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_Worker.WaitForExit(false);
    for (MessageQueue* queue : {&m_FrontBuffer, &m_BackBuffer, &m_MainQueue})
        for (SubstanceMessage& message : *queue)
            if (message.type == SubstanceMessage::kOutput)
                OnFree(message.second.output.buffer);
    for (auto& entry : m_FinishedOutputs)
        for (auto& pair : entry.second)
            OnFree(pair.second.buffer);
    for (auto& entry : m_CurrentOutputs)
        OnFree(entry.second.buffer);
    if (m_KitContext != nullptr)
        substanceContextRelease(m_KitContext);
}

void* SubstanceSystem::WorkerThread(void* self)
{
    static_cast<SubstanceSystem*>(self)->WorkerLoop();
    return nullptr;
}

void SubstanceSystem::WorkerLoop()
{
    for (;;)
    {
        m_WorkerWake.WaitForSignal();
        if (m_Quit.load())
            break;
        ProcessMessages(m_BackBuffer);
        m_WorkerBusy.store(0);
    }
    m_WorkerDone.store(true);
}

void SubstanceSystem::PushWorkerMessage(const SubstanceMessage& message)
{
    m_MessagesInFlight.fetch_add(1);
    m_FrontBuffer.push_back(message);
}

void SubstanceSystem::Update(bool skipAnimation)
{
    if (m_PackRequests.exchange(0) > 0)
    {
        SubstanceMessage integrate;
        integrate.type = SubstanceMessage::kIntegrate;
        PushWorkerMessage(integrate);
    }

    int32_t free = 0;
    if (m_MainQueueLock.compare_exchange_strong(free, 1))
    {
        ProcessMessages(m_MainQueue);
        m_MainQueueLock.store(0);
        int32_t waiting = 1;
        if (m_WorkerWaiting.compare_exchange_strong(waiting, 0))
            m_WorkerWait.Signal();
    }

    int32_t idle = 0;
    if (!m_FrontBuffer.empty() && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        m_FrontBuffer.swap(m_BackBuffer);
        m_WorkerWake.Signal();
    }

    ProcessExtractTextures();

    if (!skipAnimation && !m_Waiting && IsWorldPlaying())
    {
        for (size_t i = 0; i < m_AnimatedMaterials.size();)
        {
            ProceduralMaterial* material = FindLoaded<ProceduralMaterial>(m_AnimatedMaterials[i].GetInstanceID());
            if (material == nullptr)
            {
                m_AnimatedMaterials.erase(m_AnimatedMaterials.begin() + std::ptrdiff_t(i));
                continue;
            }
            material->UpdateAnimation(float(GetTimeManager().GetCurTime()));
            ++i;
        }
    }

    const size_t n = std::min(m_FinishedOutputs.size(), size_t(s_maximumSubstancePerFrame));
    for (size_t handled = 0; handled < n; ++handled)
    {
        auto entry = m_FinishedOutputs.begin();
        ProceduralMaterial* material = FindLoaded<ProceduralMaterial>(entry->first);
        if (material == nullptr)
        {
            m_OutputsPending.fetch_sub(int32_t(entry->second.size()));
            for (auto& pair : entry->second)
                OnFree(pair.second.buffer);
        }
        else
        {
            std::vector<void*> uploaded;
            for (auto& pair : entry->second)
            {
                ProceduralTexture* texture = FindLoaded<ProceduralTexture>(pair.first);
                if (texture != nullptr)
                {
                    texture->UploadSubstanceTexture(pair.second);
                    uploaded.push_back(pair.second.buffer);
                }
                else
                    OnFree(pair.second.buffer);
                m_OutputsPending.fetch_sub(1);
            }
            ProceduralMaterialData& data = material->GetProceduralData();
            if ((data.flags & ProceduralMaterialData::kFirstGenerationPending) != 0)
            {
                data.flags &= ~uint32_t(ProceduralMaterialData::kFirstGenerationPending);
                if (data.substanceData != nullptr)
                    data.substanceData->firstGenerationsPending.fetch_sub(1);
            }
            material->AddPendingGenerations(-1);
            for (void* buffer : uploaded)
                OnFree(buffer);
        }
        m_FinishedOutputs.erase(entry);
    }
    if (n > 0 && m_OutputsPending.load() == 0)
    {
        m_FencesPending.fetch_add(1);
        SubstanceMessage fence;
        fence.type = SubstanceMessage::kWaitFence;
        GfxDevice* device = GetUncheckedGfxDevice();
        fence.first.fence = device != nullptr ? device->InsertCPUFence() : 0;
        PushWorkerMessage(fence);
    }
}

SubstanceSystem::SubstanceMessage* SubstanceSystem::FindFrontMessage(int type, int32_t materialInstanceID)
{
    for (SubstanceMessage& message : m_FrontBuffer)
        if (message.type == type
            && static_cast<ProceduralMaterialData*>(message.first.pointer)->materialInstanceID == materialInstanceID)
            return &message;
    return nullptr;
}

ProceduralMaterialData* SubstanceSystem::NewRecord(ProceduralMaterial* material)
{
    ProceduralMaterialData* record = VORLA_NEW(ProceduralMaterialData, kMemSubstance)();
    record->CopyFromMaterial(material);
    return record;
}

void SubstanceSystem::QueueSubstance(ProceduralMaterial* material, bool release)
{
    if (material->IsBroken())
        return;
    if (material->ThrowOrWarnIfMaterialIsFrozen("QueueSubstance"))
        return;
    ProceduralMaterialData& data = material->GetProceduralData();
    const int32_t behavior = data.loadingBehavior;
    const bool playing = IsWorldPlaying();
    if (data.substanceData == nullptr || data.substanceData->handle == nullptr)
    {
        if (playing && (behavior == ProceduralMaterialData::kDoNothing
                        || behavior == ProceduralMaterialData::kDoNothingAndCache))
            data.flags |= ProceduralMaterialData::kGenerateWhileIdle;
        if (IsAlreadyLoadingOrQueueIfNot(material)
            && !(playing && behavior == ProceduralMaterialData::kBakeAndDiscard))
            material->AddPendingGenerations(-1);
        return;
    }
    if (!release)
    {
        if (SubstanceMessage* queued = FindFrontMessage(SubstanceMessage::kProcessTextures, material->GetInstanceID()))
        {
            static_cast<ProceduralMaterialData*>(queued->first.pointer)->CopyFromMaterial(material);
            material->AddPendingGenerations(-1);
            return;
        }
        SubstanceMessage message;
        message.type = SubstanceMessage::kProcessTextures;
        message.first.pointer = NewRecord(material);
        PushWorkerMessage(message);
        return;
    }
    ReleaseImageInputs(data.substanceData->handle);
    for (const SubstanceMessage& message : m_FrontBuffer)
        if (message.type == SubstanceMessage::kClearCache
            && static_cast<ProceduralMaterialData*>(message.first.pointer)->substanceData == data.substanceData)
            return;
    SubstanceMessage message;
    message.type = SubstanceMessage::kClearCache;
    message.first.pointer = NewRecord(material);
    PushWorkerMessage(message);
}

bool SubstanceSystem::IsAlreadyLoadingOrQueueIfNot(ProceduralMaterial* material)
{
    const ProceduralMaterialData& data = material->GetProceduralData();
    if (material->IsBroken() || (data.substanceData != nullptr && data.substanceData->handle != nullptr))
        return false;
    if (FindFrontMessage(SubstanceMessage::kPack, material->GetInstanceID()) != nullptr)
        return true;
    SubstanceMessage message;
    message.type = SubstanceMessage::kPack;
    message.first.pointer = NewRecord(material);
    PushWorkerMessage(message);
    m_PackRequests.fetch_add(1);
    return false;
}

void SubstanceSystem::NotifySubstanceCreation(ProceduralMaterial* material)
{
    if (!material->IsAnimated())
        return;
    for (const PPtr<ProceduralMaterial>& entry : m_AnimatedMaterials)
        if (entry.GetInstanceID() == material->GetInstanceID())
            return;
    m_AnimatedMaterials.push_back(material);
}

void SubstanceSystem::RemoveFromAnimatedSubstanceList(int instanceID)
{
    for (auto it = m_AnimatedMaterials.begin(); it != m_AnimatedMaterials.end(); ++it)
        if (it->GetInstanceID() == instanceID)
        {
            m_AnimatedMaterials.erase(it);
            return;
        }
}

bool SubstanceSystem::IsProcessing() const
{
    return m_MessagesInFlight.load() > 0 || m_OutputsPending.load() > 0 || m_FencesPending.load() > 0;
}

void SubstanceSystem::WaitFinished(LoadProgress* progress)
{
    m_Waiting = true;
    size_t m = m_PackList.size();
    if (progress != nullptr)
        progress->totalItems += float(m);
    while (IsProcessing())
    {
        if (Thread::CurrentThreadIsMainThread())
        {
            Update(false);
            if (progress != nullptr)
            {
                const size_t now = m_PackList.size();
                progress->processedItems =
                    std::min(progress->processedItems + float(m > now ? m - now : 0), progress->totalItems);
                m = now;
                if (progress->progress != nullptr)
                    progress->progress->store(progress->totalItems > 0
                                                  ? progress->processedItems * progress->weight / progress->totalItems
                                                  : 1.0f);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m_Waiting = false;
}

void SubstanceSystem::LockMainThreadMessages()
{
    int32_t free = 0;
    while (!m_MainQueueLock.compare_exchange_strong(free, 1))
    {
        m_WorkerWaiting.store(1);
        m_WorkerWait.WaitForSignal();
        free = 0;
    }
}

void SubstanceSystem::SubmitMainThreadMessage(const SubstanceMessage& message, bool lock)
{
    if (lock)
        LockMainThreadMessages();
    m_MessagesInFlight.fetch_add(1);
    if (m_MainQueue.size() == m_MainQueue.capacity())
        m_MainQueue.reserve(m_MainQueue.capacity() == 0 ? 1 : m_MainQueue.capacity() * 2);
    m_MainQueue.push_back(message);
    if (lock)
        UnlockMainThreadMessages();
}

void SubstanceSystem::ProcessMessages(MessageQueue& queue)
{
    for (size_t i = 0; i < queue.size(); ++i)
    {
        SubstanceMessage& message = queue[i];
        ProceduralMaterialData* record = static_cast<ProceduralMaterialData*>(message.first.pointer);
        switch (message.type)
        {
        case SubstanceMessage::kRegisterImageInputs:
            m_ImageInputs[static_cast<SubstanceHandle_*>(message.first.pointer)].insert(message.second.instanceID);
            break;
        case SubstanceMessage::kClearCache:
            ClearCache(record);
            break;
        case SubstanceMessage::kError:
        {
            Object* material = FindLoaded<ProceduralMaterial>(message.first.ids.instanceID);
            ErrorStringObject(Format("%s Material(%s) Error Code (%u)", message.second.text,
                                     material != nullptr ? material->GetName() : "INVALID", message.first.ids.value)
                                  .c_str(),
                              material != nullptr ? material->GetInstanceID() : 0);
            break;
        }
        case SubstanceMessage::kIntegrate:
            Integrate();
            break;
        case SubstanceMessage::kEnableProcessing:
            m_ProcessingEnabled.store(1);
            break;
        case SubstanceMessage::kProcessTextures:
            ProcessTextures(record);
            break;
        case SubstanceMessage::kQueueRelease:
            if (ProceduralMaterial* material = FindLoaded<ProceduralMaterial>(message.first.ids.instanceID))
                QueueSubstance(material, true);
            break;
        case SubstanceMessage::kPack:
            m_PackList.push_back(record);
            break;
        case SubstanceMessage::kSyncAndQueue:
            if (ProceduralMaterial* material = SyncMaterial(record))
                QueueSubstance(material, false);
            break;
        case SubstanceMessage::kReleaseHandle:
            substanceHandleRelease(static_cast<SubstanceHandle_*>(message.first.pointer));
            break;
        case SubstanceMessage::kSync:
            SyncMaterial(record);
            break;
        case SubstanceMessage::kOutput:
            m_FinishedOutputs[message.first.ids.instanceID].emplace_back(int32_t(message.first.ids.value),
                                                                        message.second.output);
            m_OutputsPending.fetch_add(1);
            break;
        case SubstanceMessage::kWaitFence:
            if (GfxDevice* device = GetUncheckedGfxDevice())
                device->WaitOnCPUFence(message.first.fence);
            m_FencesPending.fetch_sub(1);
            break;
        case SubstanceMessage::kDropped:
            if (ProceduralMaterial* material = FindLoaded<ProceduralMaterial>(message.first.ids.instanceID))
                material->AddPendingGenerations(-1);
            break;
        default:
            break;
        }
        m_MessagesInFlight.fetch_sub(1);
    }
    if (queue.capacity() <= kKeptQueueCapacity)
        queue.clear_dealloc_none();
    else
        queue.clear();
}

void SubstanceSystem::Integrate()
{
    if (m_PackList.empty())
        return;
    ProceduralMaterial::PackSubstances(m_PackList);
    const bool playing = IsWorldPlaying();
    bool release = false;
    LockMainThreadMessages();
    for (ProceduralMaterialData* record : m_PackList)
    {
        const int32_t behavior = record->loadingBehavior;
        const bool idle = behavior == ProceduralMaterialData::kDoNothing
                          || behavior == ProceduralMaterialData::kDoNothingAndCache;
        SubstanceMessage message;
        message.first.pointer = record;
        if (!record->IsBroken() && ((record->flags & ProceduralMaterialData::kGenerateWhileIdle) != 0 || !(playing && idle)))
        {
            message.type = SubstanceMessage::kSyncAndQueue;
            release = release || !idle;
        }
        else
            message.type = SubstanceMessage::kSync;
        SubmitMainThreadMessage(message, false);
    }
    if (release)
    {
        SubstanceMessage message;
        message.type = SubstanceMessage::kQueueRelease;
        message.first.ids.instanceID = m_PackList.back()->materialInstanceID;
        SubmitMainThreadMessage(message, false);
    }
    UnlockMainThreadMessages();
    m_PackList.clear();
}

void SubstanceSystem::ProcessTextures(ProceduralMaterialData* record)
{
    if (m_ProcessingEnabled.load() <= 0)
    {
        SubstanceMessage dropped;
        dropped.type = SubstanceMessage::kDropped;
        dropped.first.ids.instanceID = record->materialInstanceID;
        SubmitMainThreadMessage(dropped, true);
        VORLA_DELETE(record, kMemSubstance);
        return;
    }
    m_CurrentRecord = record;
    m_CurrentOutputs.clear();
    ProceduralMaterialData::Outputs outputs;
    const bool computed = record->ProcessTextures(outputs);
    LockMainThreadMessages();
    SubstanceMessage sync;
    sync.type = SubstanceMessage::kSync;
    sync.first.pointer = record;
    SubmitMainThreadMessage(sync, false);
    const int32_t materialID = record->materialInstanceID;
    if (!computed)
    {
        SubstanceMessage dropped;
        dropped.type = SubstanceMessage::kDropped;
        dropped.first.ids.instanceID = materialID;
        SubmitMainThreadMessage(dropped, false);
    }
    else
        for (auto& entry : m_CurrentOutputs)
        {
            SubstanceMessage output;
            output.type = SubstanceMessage::kOutput;
            output.first.ids.instanceID = materialID;
            output.first.ids.value = uint32_t(entry.first);
            output.second.output = entry.second;
            SubmitMainThreadMessage(output, false);
        }
    m_CurrentOutputs.clear();
    UnlockMainThreadMessages();
    m_CurrentRecord = nullptr;
}

void SubstanceSystem::ClearCache(ProceduralMaterialData* record)
{
    if (record->substanceData != nullptr)
        ApplyMemoryBudget(record->substanceData, false, false);
    VORLA_DELETE(record, kMemSubstance);
}

ProceduralMaterial* SubstanceSystem::SyncMaterial(ProceduralMaterialData* record)
{
    ProceduralMaterial* material = FindLoaded<ProceduralMaterial>(record->materialInstanceID);
    if (material != nullptr)
        material->SetData(*record);
    VORLA_DELETE(record, kMemSubstance);
    return material;
}

void SubstanceSystem::ProcessExtractTextures()
{
    int32_t request = 1;
    if (!m_ExtractRequest.compare_exchange_strong(request, 0))
        return;
    Texture2D* texture = FindLoaded<Texture2D>(m_ExtractTexture.GetInstanceID());
    bool extracted = false;
    if (texture != nullptr)
    {
        extracted = texture->ExtractImageImpl(m_ExtractDestination, ImageReference::BLIT_BILINEAR_SCALE, true, 0);
        if (extracted)
        {
            if (texture->GetUsageMode() == 3)
                ConvertDXT5nmNormalMapToPlain(*m_ExtractDestination);
            m_ExtractDestination->FlipImageY();
        }
        else
        {
            ProceduralMaterial* material = FindLoaded<ProceduralMaterial>(m_ExtractMaterial.GetInstanceID());
            const char* name = material != nullptr ? material->GetName() : "";
            ErrorStringObject(
                texture->HasStorage()
                    ? Format("ProceduralMaterial(%s): Texture input is compressed in undecompressable format, you "
                             "should switch it to RAW, then reimport the material", name).c_str()
                    : Format("ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport",
                             name).c_str(),
                texture->GetInstanceID());
        }
    }
    if (!extracted)
        m_ExtractDestination->ClearImage(ColorRGBA32(255, 0, 0, 255), ImageReference::CLEAR_COLOR_ALPHA);
    m_WorkerWait.Signal();
}

bool SubstanceSystem::RequestImageExtraction(ProceduralMaterialData& record, int textureInputIndex)
{
    if (textureInputIndex < 0 || size_t(textureInputIndex) >= record.textureInputs.size())
        return false;
    TextureInput& input = record.textureInputs[size_t(textureInputIndex)];
    if (input.image == nullptr)
        input.image = VORLA_NEW(Image, kMemSubstance)(256, 256, kTexFormatRGBA32);
    m_ExtractMaterial.SetInstanceID(record.materialInstanceID);
    m_ExtractTexture.SetInstanceID(input.textureInstanceID);
    m_ExtractDestination = input.image;
    m_ExtractRequest.store(1);
    m_WorkerWait.WaitForSignal();
    input.desc.buffer = input.image->GetImageData();
    input.desc.level0Width = uint16_t(input.image->GetWidth());
    input.desc.level0Height = uint16_t(input.image->GetHeight());
    input.desc.pixelFormat = kSubstancePixelFormatRGBA8;
    input.desc.channelsOrder = 0;
    input.desc.mipmapCount = 1;
    return true;
}

void SubstanceSystem::FillHardwareResources(uint8_t* record, int processorUseMode, int processorCount, uint64_t budget)
{
    std::memset(record, 0, 112);
    int used = 32;
    if (processorUseMode == 1)
        used = 1;
    else if (processorUseMode == 2)
        used = std::max(std::max(processorCount, 1) / 2, 1);
    for (int slot = 0; slot < 32; ++slot)
        record[4 + slot] = slot < used ? 9 : 1;
    std::memcpy(record + 72, &budget, sizeof(budget));
}

void SubstanceSystem::UpdateMemoryBudget(SubstanceData* data)
{
    SubstanceData* previous = m_BudgetOwner.exchange(nullptr);
    if (previous != nullptr && previous->handle != data->handle)
        ApplyMemoryBudget(previous, false, false);
    ApplyMemoryBudget(data, true, false);
    m_BudgetOwner.store(data);
}

void SubstanceSystem::ApplyMemoryBudget(SubstanceData* data, bool active, bool raise)
{
    if (data == nullptr || data->handle == nullptr)
        return;
    if (raise)
        ++data->activeBudgetLevel;
    const int level = active ? data->activeBudgetLevel : data->idleBudgetLevel;
    const uint64_t budget = level >= 0 && level <= 3 ? kBudgetTable[level] : active ? (64ull << 20) : 1;
    uint8_t record[112];
    FillHardwareResources(record, m_ProcessorUseMode, ProcessorCount(), budget);
    if (substanceHandleSwitchHard(data->handle, 0, record, nullptr, nullptr) != 0)
        ErrorString("Failed to set substance memory budget");
    if (!raise && substanceHandleStart(data->handle, 0) != 0)
        ErrorString("Failed to update substance memory budget");
}

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    void* buffer = VORLA_MALLOC_ALIGNED(kMemSubstance, size, alignment < 16 ? 16 : alignment);
    if (buffer == nullptr)
        ErrorString(Format("Could not allocate %d bytes in OnMalloc (SubstanceSystem)", int(size)).c_str());
    return buffer;
}

void SubstanceSystem::OnFree(void* buffer)
{
    if (buffer != nullptr)
        VORLA_FREE(kMemSubstance, buffer);
}

void SubstanceSystem::ReleaseSubstanceHandle(SubstanceHandle_* handle)
{
    if (handle == nullptr)
        return;
    if (Thread::CurrentThreadIsMainThread() && m_WorkerBusy.load() != 0)
    {
        SubstanceMessage message;
        message.type = SubstanceMessage::kReleaseHandle;
        message.first.pointer = handle;
        PushWorkerMessage(message);
        return;
    }
    substanceHandleRelease(handle);
}

void SubstanceSystem::ReleaseImageInputs(SubstanceHandle_* handle)
{
    auto entry = m_ImageInputs.find(handle);
    if (entry == m_ImageInputs.end())
        return;
    for (int32_t id : entry->second)
        if (ProceduralMaterial* material = FindLoaded<ProceduralMaterial>(id))
            for (TextureInput& input : material->GetProceduralData().textureInputs)
                input.ClearImage();
}

void SubstanceSystem::RemoveImageInputMaterial(SubstanceHandle_* handle, int32_t materialInstanceID)
{
    auto entry = m_ImageInputs.find(handle);
    if (entry != m_ImageInputs.end())
        entry->second.erase(materialInstanceID);
}

void SubstanceSystem::ForgetSubstanceData(SubstanceData& data)
{
    m_ImageInputs.erase(data.handle);
    SubstanceData* owner = &data;
    m_BudgetOwner.compare_exchange_strong(owner, nullptr);
    ReleaseSubstanceHandle(data.handle);
    data.handle = nullptr;
}
