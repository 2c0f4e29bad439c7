// The reflection probe manager and its probe rendering on a recording
// device: scheduling, the waiting list and the one-step-a-frame queue, the
// renderer pool, the probe camera, the probe table, and the faces, levels
// and sampled levels the cubemap blend and convolution draw.
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Camera/CubemapGPUUtility.h"
#include "Runtime/Camera/GIRuntimeHooks.h"
#include "Runtime/Camera/ProbeRenderer.h"
#include "Runtime/Camera/ReflectionProbeSampling.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RecordingDeviceHooks.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// One face quad: where it went, the level it sampled and from which texture.
struct FaceDraw
{
    uint32_t target;
    int level;
    int face;
    float lod;
    uint32_t mainTex;
};

class ProbeRecordingDevice : public meshtests::DeclaringRecordingDevice
{
public:
    using meshtests::DeclaringRecordingDevice::DeclaringRecordingDevice;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        const int level = sheet.FindFloatOffset(Lumaq::FastPropertyName("_Level"));
        m_Lod = level >= 0 ? *reinterpret_cast<const float*>(sheet.GetValueData(level)) : -1.0f;
        const ShaderPropertySheet::TextureProperty* main = sheet.FindTextureProperty(Lumaq::FastPropertyName("_MainTex"));
        m_MainTex = main != nullptr ? main->texEnv.textureID.m_ID : 0;
        meshtests::DeclaringRecordingDevice::SetShaderPropertiesCopied(sheet);
    }
    void ImmediateEnd() override
    {
        const GfxRenderTargetSetup& targets = GetActiveTargets();
        const RenderSurfaceBase* color = targets.colorCount > 0 ? targets.color[0] : nullptr;
        draws.push_back({color != nullptr ? color->textureID.m_ID : 0, targets.mipLevel, targets.cubemapFace, m_Lod,
                         m_MainTex});
        meshtests::DeclaringRecordingDevice::ImmediateEnd();
    }
    std::vector<FaceDraw> draws;

private:
    float m_Lod = -1.0f;
    uint32_t m_MainTex = 0;
};

bool s_Converged = true;
ReflectionProbe* s_Recursive = nullptr;
bool s_AskedInsideRenderPass = false;

class ReflectionProbesTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        graphicstests::EnsureGraphicsObjectClasses();
        ShaderPassContextInitialize();
        // Programs that draw with positions and one texture coordinate.
        m_Hooks.Install(&NewRecordingDevice<ProbeRecordingDevice>,
                        [](ShaderGpuProgramType, const dynamic_array<uint8_t>&, CreateGpuProgramOutput& output) -> GpuProgram* {
                            output.backendResult = 0x11;
                            return VORLA_NEW(GpuProgram, kMemGfxDevice)();
                        });
        ASSERT_NE(InitializeGfxDevice(), nullptr);
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.maxCubeMapSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (int format = 0; format < kRTFormatCount; ++format)
            caps.supportsRenderTextureFormat[format] = true;
        caps.hasMipMappedRenderTextures = true;
        caps.hasRenderToCubemap = true;
        caps.hasMemorylessRenderTextures = false;
        caps.hasNativeRenderPass = false;
        if (!caps.SupportsGLProgramType(4) && caps.supportedGLProgramTypeCount < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        if (GetRenderBufferManagerPtr() == nullptr)
            RenderBufferManager::InitRenderBufferManager();

        m_Time = NewPlayerTestObject<TimeManager>();
        m_Time->Reset();
        m_Time->frameCount = 10;
        SetManagerPtrInContext(kTimeManager, m_Time);
        m_Quality = NewPlayerTestObject<QualitySettings>();
        m_Quality->Reset();
        m_Quality->GetCurrent().realtimeReflectionProbes = true;
        SetManagerPtrInContext(kQualitySettings, m_Quality);
        m_SavedMapper = GetManagerPtrFromContext(kScriptMapper);
        m_Mapper = NewPlayerTestObject<ScriptMapper>();
        SetManagerPtrInContext(kScriptMapper, m_Mapper);
        CleanupCubemapGPUUtilityMaterials(nullptr);
        m_SavedGI = GetGIRuntimeHooks();
        GIRuntimeHooks gi = m_SavedGI;
        gi.isConverged = [] { return s_Converged; };
        SetGIRuntimeHooks(gi);
        s_Converged = true;
        s_Recursive = nullptr;
        // A fresh manager per test.
        ReflectionProbes::CleanupClass();
        ReflectionProbes::InitializeClass();
    }
    void TearDown() override
    {
        for (ReflectionProbe* probe : m_Probes)
        {
            Manager().ReleaseRenderer(*probe);
            // Its texture goes while the device is there.
            if (RenderTexture* texture = probe->realtimeTexture)
                DestroySingleObject(texture);
            probe->realtimeTexture = PPtr<RenderTexture>();
        }
        Manager().CleanupRendererPool(true);
        DestroyProbeCamera();
        ReflectionProbes::CleanupClass();
        ReflectionProbes::InitializeClass();
        CleanupCubemapGPUUtilityMaterials(nullptr);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        SetGIRuntimeHooks(m_SavedGI);
        SetManagerPtrInContext(kScriptMapper, m_SavedMapper);
        DestroySingleObject(m_Mapper);
        SetManagerPtrInContext(kQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        SetManagerPtrInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
        RenderTexture::SetActive(nullptr);
        GetRenderBufferManager().Cleanup();
        GetGraphicsCaps() = m_SavedCaps;
        m_Hooks.Restore();
        CameraTest::TearDown();
    }

    static ReflectionProbes& Manager() { return *GetReflectionProbesPtr(); }
    ProbeRecordingDevice& Device() { return static_cast<ProbeRecordingDevice&>(GetGfxDevice()); }

    // A realtime cube probe on an active game object, enabled unless asked.
    ReflectionProbe* NewProbe(const char* name, bool enabled = true)
    {
        GameObject* gameObject = NewPlayerTestGameObject(name);
        m_GameObjects.push_back(gameObject);
        ReflectionProbe* probe = NewPlayerTestObject<ReflectionProbe>();
        probe->Reset();
        probe->mode = ReflectionProbe::kModeRealtime;
        probe->resolution = 16;
        probe->hdr = false;
        gameObject->AddComponentInternal(probe);
        if (!enabled)
            probe->SetEnabled(false);
        gameObject->Activate();
        m_Probes.push_back(probe);
        return probe;
    }
    RenderTexture* NewCube(int size, bool mipMaps, bool automaticMips = false)
    {
        RenderTexture* texture = NewPlayerTestObject<RenderTexture>();
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(kTexDimCUBE);
        texture->SetDepthFormat(kDepthFormatNone);
        texture->SetMipMap(mipMaps);
        texture->SetAutoGenerateMips(automaticMips);
        EXPECT_TRUE(texture->Create());
        m_Objects.push_back(texture);
        return texture;
    }
    void AddShaders(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            Shader* shader = graphicstests::NewBuiltShader(name, 1);
            m_Objects.push_back(shader);
            m_Mapper->AddShader(shader, core::string(name));
        }
    }
    void DestroyProbeCamera()
    {
        dynamic_array<Object*> cameras(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Camera>(), cameras);
        for (Object* object : cameras)
        {
            Camera* camera = static_cast<Camera*>(object);
            if (camera->GetCameraType() == 16)
            {
                m_GameObjects.push_back(camera->GetGameObjectPtr());
                return;
            }
        }
    }
    // The queued and waiting steps of the probe, as (type, parameter).
    static std::vector<std::pair<int, uint32_t>> JobsOf(const dynamic_array<ReflectionProbeJob>& jobs)
    {
        std::vector<std::pair<int, uint32_t>> out;
        for (const ReflectionProbeJob& job : jobs)
            out.push_back({int(job.type), job.parameter});
        return out;
    }
    uint32_t IdOf(const RenderTexture* texture) const { return texture->GetTextureID().m_ID; }

    TimeManager* m_Time = nullptr;
    QualitySettings* m_Quality = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    Object* m_SavedMapper = nullptr;
    GIRuntimeHooks m_SavedGI{};
    RecordingDeviceHooks m_Hooks;
    GraphicsCaps m_SavedCaps;
    std::vector<ReflectionProbe*> m_Probes;
    std::vector<Object*> m_Objects;
};

TEST_F(ReflectionProbesTest, StoredFormIsTheFieldTableOfAnIndependentWriterBothWays)
{
    const std::string stored = RunCommand("python3 " VORLA_SOURCE_DIR "/Tests/Runtime/Camera/write_reflection_probe.py");
    const std::vector<uint8_t> bytes(stored.begin(), stored.end());
    ASSERT_EQ(bytes.size(), 136u);
    ReflectionProbe* probe = NewPlayerTestObject<ReflectionProbe>();
    m_Objects.push_back(probe);
    probe->Reset();
    EXPECT_EQ(ReadValue(*probe, bytes), 136u);
    EXPECT_TRUE(probe->GetEnabled());
    EXPECT_EQ(probe->type, 1);
    EXPECT_EQ(probe->mode, 2);
    EXPECT_EQ(probe->refreshMode, 1);
    EXPECT_EQ(probe->timeSlicingMode, ReflectionProbe::kNoTimeSlicing);
    EXPECT_EQ(probe->resolution, 64);
    EXPECT_EQ(probe->importance, -5);
    EXPECT_EQ(probe->boxSize, Vector3f(1.5f, 2.5f, 3.5f));
    EXPECT_EQ(probe->boxOffset, Vector3f(0.25f, -0.5f, 0.75f));
    EXPECT_EQ(probe->farClip, 512.0f);
    EXPECT_EQ(probe->cullingMask, 0x00FF00F0u);
    EXPECT_EQ(probe->clearFlags, 2);
    EXPECT_EQ(probe->backgroundColor.a, 0.5f);
    EXPECT_EQ(probe->bakedTexture.GetInstanceID(), 7001);
    EXPECT_EQ(probe->customTexture.GetInstanceID(), 7002);
    EXPECT_EQ(probe->intensity, 1.75f);
    EXPECT_FALSE(probe->hdr);
    EXPECT_TRUE(probe->boxProjection);
    EXPECT_FALSE(probe->occlusionCulling);
    EXPECT_EQ(WriteValue(*probe), bytes);
}

TEST_F(ReflectionProbesTest, RenderTexturesKeepWithinTheBakedCubemapLimits)
{
    struct Case
    {
        int type;
        int resolution;
        int size;
        const char* warning;
    };
    const Case cases[] = {
        {0, 15, 16,
         "The minimum cubemap resolution is 16. The reflection probe 'limits' will use this resolution instead when "
         "baking the cubemap."},
        {0, 16, 16, nullptr},
        {1, 2048, 2048, nullptr},
        {0, 2049, 2048,
         "The maximum cubemap resolution is 2048. The reflection probe 'limits' will use this resolution instead when "
         "baking the cubemap."},
    };
    ReflectionProbe* probe = NewProbe("limits");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        probe->type = c.type;
        probe->resolution = c.resolution;
        LogCapture log;
        RenderTexture* texture = Manager().AllocateRenderTexture(*probe, true);
        m_Objects.push_back(texture);
        EXPECT_EQ(texture->GetDataWidth(), c.size);
        EXPECT_EQ(texture->GetDataHeight(), c.size);
        EXPECT_EQ(texture->GetDimension(), c.type == 0 ? kTexDimCUBE : kTexDim2D);
        EXPECT_EQ(int(texture->GetHideFlags()), 61);
        EXPECT_STREQ(texture->GetName(), "limits");
        EXPECT_EQ(texture->GetDesc().flags & (RenderTexture::kMipMap | RenderTexture::kAutoGenerateMips),
                  RenderTexture::kMipMap);
        EXPECT_EQ(log.Text().find("cubemap resolution") != std::string::npos, c.warning != nullptr) << log.Text();
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
        }
    }
}

// An unforced request of a pending probe answers the pending render's ID;
// a forced one starts over, giving the abandoned render's renderer back to
// the pool; a presented probe takes requests again.
TEST_F(ReflectionProbesTest, PendingRenderKeepsItsIDUntilPresentedOrForced)
{
    ReflectionProbe* probe = NewProbe("pending");
    probe->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(probe->ScheduleRender(ReflectionProbe::kAllFacesAtOnce, PPtr<RenderTexture>(), false), 10);
    EXPECT_TRUE(probe->renderPending);
    EXPECT_TRUE(probe->rendering);
    const std::vector<std::pair<int, uint32_t>> oneStepEach = {{0, 63}, {1, 63}, {2, 63}};
    EXPECT_EQ(JobsOf(Manager().GetJobQueue()), oneStepEach);
    m_Time->frameCount = 11;
    EXPECT_EQ(probe->ScheduleRender(ReflectionProbe::kIndividualFaces, PPtr<RenderTexture>(), false), 10);
    EXPECT_EQ(JobsOf(Manager().GetJobQueue()), oneStepEach);

    // The first step takes a renderer; the forced request gives it back.
    EXPECT_FALSE(Manager().UpdateRealtimeReflectionProbesTimesliced());
    ASSERT_NE(probe->renderer, nullptr);
    ProbeRenderer* first = probe->renderer;
    EXPECT_FALSE(first->available);
    EXPECT_EQ(probe->ScheduleRender(ReflectionProbe::kIndividualFaces, PPtr<RenderTexture>(), true), 11);
    EXPECT_EQ(probe->renderer, nullptr);
    EXPECT_TRUE(first->available);
    const std::vector<std::pair<int, uint32_t>> queued = {{1, 63}, {2, 63}, {0, 1}, {0, 2}, {0, 4},
                                                          {0, 8}, {0, 16}, {0, 32}, {1, 63}, {2, 63}};
    EXPECT_EQ(JobsOf(Manager().GetJobQueue()), queued);

    // One step a frame; the free renderer of the same key is taken again.
    std::vector<bool> presented;
    for (size_t i = 0; i < queued.size(); ++i)
    {
        m_Time->frameCount = 12 + int(i);
        presented.push_back(Manager().UpdateRealtimeReflectionProbesTimesliced());
        if (i == 0)
        {
            EXPECT_EQ(probe->renderer, first);
        }
    }
    EXPECT_EQ(presented, std::vector<bool>({false, true, false, false, false, false, false, false, false, true}));
    EXPECT_EQ(Manager().GetRendererPool().size(), 1u);
    EXPECT_FALSE(probe->renderPending);
    EXPECT_FALSE(probe->rendering);
    EXPECT_TRUE(probe->realtimeTextureValid);
    EXPECT_EQ(probe->lastPresentedFrame, 21);
    const RenderTexture* result = probe->realtimeTexture;
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(probe->GetTexture(), result->GetInstanceID());
    m_Time->frameCount = 30;
    EXPECT_EQ(probe->ScheduleRender(ReflectionProbe::kAllFacesAtOnce, PPtr<RenderTexture>(), false), 30);

    // The camera the faces rendered through.
    Camera* camera = Manager().GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_STREQ(camera->GetGameObject().GetName(), "Reflection Probes Camera");
    EXPECT_EQ(int(camera->GetGameObject().GetHideFlags()), 61);
    EXPECT_EQ(camera->GetCameraType(), 16);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_EQ(camera->GetGameObject().QueryComponent<Transform>()->GetPosition(), Vector3f(4, 5, 6));
}

TEST_F(ReflectionProbesTest, RealtimeProbesOffInTheQualityLevelKeepTheQueue)
{
    ReflectionProbe* probe = NewProbe("off");
    probe->ScheduleRender(ReflectionProbe::kAllFacesAtOnce, PPtr<RenderTexture>(), false);
    m_Quality->GetCurrent().realtimeReflectionProbes = false;
    EXPECT_FALSE(Manager().UpdateRealtimeReflectionProbesTimesliced());
    EXPECT_EQ(Manager().GetRealtimeProbesSetting(), 0);
    EXPECT_EQ(Manager().GetJobQueue().size(), 3u);
    EXPECT_EQ(probe->renderer, nullptr);
    m_Quality->GetCurrent().realtimeReflectionProbes = true;
    Manager().UpdateRealtimeReflectionProbesTimesliced();
    EXPECT_EQ(Manager().GetRealtimeProbesSetting(), 1);
    EXPECT_EQ(Manager().GetJobQueue().size(), 2u);
}

// A whole render waits for converged realtime GI only when the probe
// refreshes on awake; a second whole render of a waiting probe adds nothing.
TEST_F(ReflectionProbesTest, WholeRenderOnAwakeWaitsForConvergedGI)
{
    ReflectionProbe* onAwake = NewProbe("awake");
    ReflectionProbe* everyFrame = NewProbe("every");
    everyFrame->refreshMode = ReflectionProbe::kRefreshEveryFrame;
    s_Converged = false;
    onAwake->ScheduleRender(ReflectionProbe::kNoTimeSlicing, PPtr<RenderTexture>(), false);
    onAwake->ScheduleRender(ReflectionProbe::kNoTimeSlicing, PPtr<RenderTexture>(), true);
    everyFrame->ScheduleRender(ReflectionProbe::kNoTimeSlicing, PPtr<RenderTexture>(), false);
    EXPECT_EQ(Manager().GetWaitingJobs().size(), 2u);
    EXPECT_TRUE(onAwake->renderPending && everyFrame->renderPending);
    EXPECT_TRUE(Manager().GetJobQueue().empty());

    EXPECT_FALSE(Manager().UpdateRealtimeReflectionProbesTimesliced());
    ASSERT_EQ(Manager().GetWaitingJobs().size(), 1u);
    EXPECT_EQ(Manager().GetWaitingJobs()[0].probe, onAwake);
    EXPECT_EQ(everyFrame->lastPresentedFrame, 10);
    EXPECT_FALSE(everyFrame->renderPending);
    EXPECT_TRUE(onAwake->renderPending);

    m_Time->frameCount = 11;
    s_Converged = true;
    Manager().UpdateRealtimeReflectionProbesTimesliced();
    EXPECT_TRUE(Manager().GetWaitingJobs().empty());
    EXPECT_EQ(onAwake->lastPresentedFrame, 11);
    EXPECT_FALSE(onAwake->renderPending);
    // Both renderers are free again.
    for (ProbeRenderer* renderer : Manager().GetRendererPool())
        EXPECT_TRUE(renderer->available);
}

TEST_F(ReflectionProbesTest, SchedulingWhileStepsRunIsRefused)
{
    ReflectionProbe* probe = NewProbe("recursive");
    probe->ScheduleRender(ReflectionProbe::kAllFacesAtOnce, PPtr<RenderTexture>(), false);
    s_Recursive = probe;
    GIRuntimeHooks gi = GetGIRuntimeHooks();
    // The GI query runs while the queued steps run: a request from there is recursive.
    gi.isConverged = [] {
        s_Recursive->ScheduleRender(ReflectionProbe::kAllFacesAtOnce, PPtr<RenderTexture>(), true);
        return true;
    };
    SetGIRuntimeHooks(gi);
    LogCapture log;
    Manager().UpdateRealtimeReflectionProbesTimesliced();
    EXPECT_EQ(log.Count("Reflection Probe 'recursive' cannot schedule a refresh at this point. Recursive rendering "
                        "has been detected."),
              3u)
        << log.Text();
    EXPECT_EQ(Manager().GetJobQueue().size(), 2u);
}

// The render manager's off-screen pass ends with the three probe calls, in
// order and still inside the pass: an every-frame whole render is scheduled,
// finds its slot in the new table and is presented into it that frame.
TEST_F(ReflectionProbesTest, OffscreenPassEndsWithTheFrameCallsInsideThePass)
{
    ReflectionProbe* probe = NewProbe("frame");
    probe->refreshMode = ReflectionProbe::kRefreshEveryFrame;
    probe->timeSlicingMode = ReflectionProbe::kNoTimeSlicing;
    GIRuntimeHooks gi = GetGIRuntimeHooks();
    gi.isConverged = [] {
        s_AskedInsideRenderPass = GetRenderManager().IsInsideRenderOrCull();
        return true;
    };
    SetGIRuntimeHooks(gi);
    s_AskedInsideRenderPass = false;
    GetRenderManager().RenderOffscreenCameras();
    EXPECT_TRUE(s_AskedInsideRenderPass);
    EXPECT_FALSE(GetRenderManager().IsInsideRenderOrCull());
    EXPECT_EQ(probe->lastPresentedFrame, 10);
    const RenderTexture* result = probe->realtimeTexture;
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(Manager().GetContext().GetSlotCount(), 1u);
    EXPECT_EQ(Manager().GetContext().cubeInfos[0].textureInstanceID, result->GetInstanceID());
    // The probe camera made on the way is disabled: the delayed pass leaves it out.
    for (const PPtr<Camera>& entry : GetRenderManager().GetOnscreenCameras())
        EXPECT_NE(entry.GetInstanceID(), Manager().GetCamera()->GetInstanceID());
}

namespace
{
std::atomic<bool> s_DeleteWorkerReleased{true};
std::atomic<int> s_DeletedOnWorker{0};
void HoldDeleteWorker(Object*)
{
    while (!s_DeleteWorkerReleased.load())
        std::this_thread::yield();
    ++s_DeletedOnWorker;
}
} // namespace

// A scene unload finishes destruction on the batch-delete thread while the
// main thread goes on destroying: the probe's texture must already be gone
// when its batch is committed, or both threads free it.
TEST_F(ReflectionProbesTest, BatchDeletedProbeLetsGoOfItsTextureOnTheMainThread)
{
    ReflectionProbe* probe = NewProbe("unloaded");
    probe->refreshMode = ReflectionProbe::kRefreshEveryFrame;
    probe->timeSlicingMode = ReflectionProbe::kNoTimeSlicing;
    GetRenderManager().RenderOffscreenCameras();
    const RenderTexture* texture = probe->realtimeTexture;
    ASSERT_NE(texture, nullptr);
    const int32_t textureID = texture->GetInstanceID();

    s_DeleteWorkerReleased = false;
    s_DeletedOnWorker = 0;
    // A worker of its own, held; the environment's comes back afterwards.
    const bool hadBatchDelete = IsBatchDeleteInitialized();
    CleanupBatchDelete();
    SetBatchDeleteWorkerObserver(&HoldDeleteWorker);
    InitializeBatchDelete();
    GameObject* gameObject = probe->GetGameObjectPtr();
    m_Probes.erase(std::find(m_Probes.begin(), m_Probes.end(), probe));
    m_GameObjects.erase(std::find(m_GameObjects.begin(), m_GameObjects.end(), gameObject));
    DestroyObjectHighLevel(gameObject);
    // The worker is held: nothing but the main thread has run.
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr);
    EXPECT_TRUE(Manager().GetProbes().empty());
    s_DeleteWorkerReleased = true;
    CleanupBatchDelete();
    SetBatchDeleteWorkerObserver(nullptr);
    if (hadBatchDelete)
        InitializeBatchDelete();
    EXPECT_GT(s_DeletedOnWorker.load(), 0);
}

// An active-scene change frees the renderers no render holds, with their textures.
TEST_F(ReflectionProbesTest, ActiveSceneChangeFreesTheFreeRenderers)
{
    ReflectionProbe* idle = NewProbe("idle");
    ReflectionProbe* busy = NewProbe("busy");
    busy->resolution = 32;
    idle->renderer = Manager().AcquireRenderer(*idle);
    const int32_t freedTexture = idle->renderer->primary->GetInstanceID();
    Manager().ReleaseRenderer(*idle);
    busy->renderer = Manager().AcquireRenderer(*busy);
    ASSERT_EQ(Manager().GetRendererPool().size(), 2u);
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Invoke(nullptr, nullptr);
    ASSERT_EQ(Manager().GetRendererPool().size(), 1u);
    EXPECT_EQ(Manager().GetRendererPool()[0], busy->renderer);
    EXPECT_EQ(Object::IDToPointer(freedTexture), nullptr);
}

// A render into a target texture: the renderer takes the target's size,
// the result is blended into the target, which the table then shows, and
// the probe's own result texture goes.
TEST_F(ReflectionProbesTest, TargetTextureReceivesTheResultInsteadOfTheProbesTexture)
{
    AddShaders({"Hidden/CubeBlend"});
    ReflectionProbe* probe = NewProbe("target");
    probe->refreshMode = ReflectionProbe::kRefreshEveryFrame;
    probe->ScheduleRender(ReflectionProbe::kNoTimeSlicing, PPtr<RenderTexture>(), false);
    Manager().UpdateRealtimeReflectionProbesTimesliced();
    const RenderTexture* own = probe->realtimeTexture;
    ASSERT_NE(own, nullptr);
    const int32_t ownID = own->GetInstanceID();

    RenderTexture* target = NewCube(32, true);
    m_Time->frameCount = 11;
    Device().draws.clear();
    probe->ScheduleRender(ReflectionProbe::kNoTimeSlicing, PPtr<RenderTexture>(target), false);
    Manager().UpdateRealtimeReflectionProbesTimesliced();
    EXPECT_EQ(probe->lastPresentedFrame, 11);
    EXPECT_EQ(Object::IDToPointer(ownID), nullptr);
    EXPECT_EQ(probe->GetTexture(), target->GetInstanceID());
    size_t intoTarget = 0;
    for (const FaceDraw& draw : Device().draws)
        intoTarget += draw.target == IdOf(target) ? 1 : 0;
    EXPECT_EQ(intoTarget, 6u * 6u); // six faces of levels 32 to 1
    ASSERT_EQ(Manager().GetRendererPool().size(), 2u);
    EXPECT_EQ(Manager().GetRendererPool()[1]->primary->GetDataWidth(), 32);
    Manager().UpdateSampleData();
    EXPECT_EQ(Manager().GetContext().cubeInfos[0].textureInstanceID, target->GetInstanceID());
    probe->targetTexture = PPtr<RenderTexture>();
}

// A change of the window size forces a whole render of every enabled
// probe, whatever its mode, also of one whose render is pending.
TEST_F(ReflectionProbesTest, WindowSizeChangeForcesAWholeRenderOfEveryProbe)
{
    ReflectionProbe* baked = NewProbe("baked");
    baked->mode = ReflectionProbe::kModeBaked;
    ReflectionProbe* pending = NewProbe("pending");
    pending->ScheduleRender(ReflectionProbe::kAllFacesAtOnce, PPtr<RenderTexture>(), false);
    NewProbe("disabled", false);
    m_Time->frameCount = 12;
    GetRenderManager().OnWindowSizeHasChanged();
    ASSERT_EQ(Manager().GetWaitingJobs().size(), 2u);
    EXPECT_EQ(Manager().GetWaitingJobs()[0].probe, baked);
    EXPECT_EQ(Manager().GetWaitingJobs()[1].probe, pending);
    EXPECT_EQ(pending->renderID, 12);
    EXPECT_TRUE(baked->renderPending && pending->renderPending);
}

// A request for a probe that is not enabled warns and changes nothing, so
// that once enabled its requests queue work.
TEST_F(ReflectionProbesTest, RequestForADisabledProbeChangesNothing)
{
    ReflectionProbe* probe = NewProbe("disabled", false);
    {
        LogCapture log;
        EXPECT_EQ(probe->ScheduleRender(ReflectionProbe::kAllFacesAtOnce, PPtr<RenderTexture>(), false), -1);
        EXPECT_TRUE(log.Contains("Attempting to update a disabled Reflection Probe. Action will be ignored."));
    }
    EXPECT_FALSE(probe->renderPending);
    EXPECT_FALSE(probe->rendering);
    EXPECT_TRUE(Manager().GetJobQueue().empty());
    probe->SetEnabled(true);
    EXPECT_EQ(probe->ScheduleRender(ReflectionProbe::kAllFacesAtOnce, PPtr<RenderTexture>(), false), 10);
    EXPECT_EQ(Manager().GetJobQueue().size(), 3u);
    // Disabling drops its steps: none may run for a probe that is gone.
    probe->SetEnabled(false);
    EXPECT_TRUE(Manager().GetJobQueue().empty());
    EXPECT_FALSE(Manager().UpdateRealtimeReflectionProbesTimesliced());
}

// The table: a slot per enabled cube probe in list order, its box from the
// transform and the box settings, the black cube for a probe without
// texture, and an error for an unknown mode.
TEST_F(ReflectionProbesTest, TableHasASlotPerCubeProbe)
{
    ReflectionProbe* cube = NewProbe("cube");
    cube->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    cube->boxOffset = Vector3f(0.5f, 0, 0);
    cube->boxSize = Vector3f(-4, 2, 6);
    cube->importance = 3;
    ReflectionProbe* card = NewProbe("card");
    card->type = ReflectionProbe::kTypeCard;
    ReflectionProbe* unknown = NewProbe("unknown");
    unknown->mode = 7;
    LogCapture log;
    Manager().UpdateSampleData();
    EXPECT_TRUE(log.Contains("Unknown probe mode: 7")) << log.Text();
    const ReflectionProbesContext& table = Manager().GetContext();
    ASSERT_EQ(table.GetSlotCount(), 2u);
    EXPECT_EQ(cube->slot, 0);
    EXPECT_EQ(unknown->slot, 1);
    EXPECT_EQ(card->slot, -1);
    EXPECT_EQ(table.probeBounds[0].m_Center, Vector3f(1.5f, 2, 3));
    EXPECT_EQ(table.probeBounds[0].m_Extent, Vector3f(2, 1, 3));
    EXPECT_EQ(table.cubeInfos[0].importance, 3);
    EXPECT_EQ(table.cubeInfos[0].localToWorld.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(table.cubeInfos[0].probeInstanceID, cube->GetInstanceID());
    EXPECT_TRUE(table.cubeInfos[0].visible);
    for (const ReflectionProbesContext::ReflectionProbeCubeInfo& info : table.cubeInfos)
    {
        EXPECT_EQ(info.texture, builtintex::GetBlackCubeTextureID());
        EXPECT_EQ(info.textureInstanceID, 0);
    }

    // A renderer anchored at the cube probe samples that slot with its own
    // box; one anchored at the card gets its box around the card.
    const AABB rendererBox(Vector3f(9, 9, 9), Vector3f(1, 2, 3));
    AABB probeBox;
    int16_t slot = 0, importance = 0;
    EXPECT_EQ(FindReflectionProbeFromAnchor(cube->GetGameObject().QueryComponent<Transform>(), rendererBox, probeBox,
                                            slot, importance),
              cube);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(importance, 3);
    EXPECT_EQ(probeBox.m_Center, rendererBox.m_Center);
    card->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(-1, 0, 0));
    EXPECT_EQ(FindReflectionProbeFromAnchor(card->GetGameObject().QueryComponent<Transform>(), rendererBox, probeBox,
                                            slot, importance),
              nullptr);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(probeBox.m_Center, Vector3f(-1, 0, 0));
    EXPECT_EQ(probeBox.m_Extent, rendererBox.m_Extent);
}

// Convolution steps: the faces and levels drawn, the level each samples
// and from which texture, and the result.
TEST_F(ReflectionProbesTest, ConvolutionDrawsTheAskedLevelsAndFaces)
{
    RenderTexture* source16 = NewCube(16, true);
    RenderTexture* scratch16 = NewCube(16, true);
    // Without a texture or a shader nothing is drawn.
    Device().draws.clear();
    EXPECT_EQ(CubemapGPUConvolution(source16, scratch16, true, 63, 1, 1, false), kCubemapConvolutionFailed);
    AddShaders({"Hidden/CubeCopy", "Hidden/CubeBlur"});
    EXPECT_EQ(CubemapGPUConvolution(nullptr, scratch16, true, 63, 1, 1, false), kCubemapConvolutionFailed);
    EXPECT_TRUE(Device().draws.empty());

    const uint32_t s = IdOf(source16), t = IdOf(scratch16);
    // First level blurred into the scratch from the source, then copied back.
    EXPECT_EQ(CubemapGPUConvolution(source16, scratch16, true, 5, 1, 1, false), 0u);
    const std::vector<FaceDraw>& draws = Device().draws;
    ASSERT_EQ(draws.size(), 4u);
    const FaceDraw expected[] = {{t, 1, 0, 0, s}, {t, 1, 2, 0, s}, {s, 1, 0, 1, t}, {s, 1, 2, 1, t}};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].target, expected[i].target);
        EXPECT_EQ(draws[i].level, expected[i].level);
        EXPECT_EQ(draws[i].face, expected[i].face);
        EXPECT_EQ(draws[i].lod, expected[i].lod);
        EXPECT_EQ(draws[i].mainTex, expected[i].mainTex);
    }

    // On two texels the copied level is the last one: 1 with face 5 in the mask.
    RenderTexture* source2 = NewCube(2, true);
    RenderTexture* scratch2 = NewCube(2, true);
    Device().draws.clear();
    EXPECT_EQ(CubemapGPUConvolution(source2, scratch2, true, 63, 1, 1, false), 1u);
    EXPECT_EQ(Device().draws.size(), 12u);
    EXPECT_EQ(CubemapGPUConvolution(source2, scratch2, true, 31, 1, 1, false), 0u);

    // The final pass on 128 texels: levels 2 to 7 built, the chain gathered,
    // then every level resampled; the last two from level 7.
    RenderTexture* source128 = NewCube(128, true);
    RenderTexture* scratch128 = NewCube(128, true);
    Device().draws.clear();
    EXPECT_EQ(CubemapGPUConvolution(source128, scratch128, true, 63, 2, std::numeric_limits<uint32_t>::max(), true), 1u);
    std::vector<float> resampled(8, -1.0f);
    std::vector<int> builtFaces(8, 0);
    for (const FaceDraw& draw : Device().draws)
    {
        if (draw.target == IdOf(source128) && draw.mainTex == IdOf(scratch128) && draw.level % 2 == 1 &&
            draw.lod == float(draw.level - 1))
            ++builtFaces[draw.level];
        if (draw.target == IdOf(source128) && draw.mainTex == IdOf(scratch128) && draw.face == 5)
            resampled[draw.level] = draw.lod;
    }
    EXPECT_FLOAT_EQ(resampled[6], 7.0f);
    EXPECT_FLOAT_EQ(resampled[7], 7.0f);
    // K = (3/6)^1.9 * 256 = 68.94: between 2^6 and 2^7, so level 5 and a fraction.
    EXPECT_NEAR(resampled[3], 5.0f + (std::pow(0.5f, 1.9f) * 256.0f - 64.0f) / 64.0f, 1e-4);
    // Blur chain 2..7 (levels 2, 4, 6 into the source), gather 0, 1, 2, 4, 6 (levels 3, 5, 7 stay), resample 1..7.
    EXPECT_EQ(Device().draws.size(), size_t(6 * (6 + 5 + 7)));
    EXPECT_EQ(source128->GetSettings().m_FilterMode, 2);
}

TEST_F(ReflectionProbesTest, BlendDrawsEveryLevelUnlessMipsAreAutomatic)
{
    RenderTexture* source = NewCube(16, true);
    RenderTexture* automatic = NewCube(16, true, true);
    RenderTexture* explicitMips = NewCube(16, true);
    RenderTexture* single = NewCube(16, false);
    EXPECT_FALSE(CubemapGPUBlend(source, source, 1.0f, explicitMips));
    AddShaders({"Hidden/CubeBlend"});
    struct Case
    {
        RenderTexture* destination;
        int levels;
    };
    for (const Case& c : {Case{automatic, 1}, Case{explicitMips, 5}, Case{single, 1}})
    {
        Device().draws.clear();
        EXPECT_TRUE(CubemapGPUBlend(source, source, 2.0f, c.destination));
        ASSERT_EQ(Device().draws.size(), size_t(6 * c.levels));
        for (size_t i = 0; i < Device().draws.size(); ++i)
        {
            EXPECT_EQ(Device().draws[i].target, IdOf(c.destination));
            EXPECT_EQ(Device().draws[i].level, int(i / 6));
            EXPECT_EQ(Device().draws[i].face, int(i % 6));
            EXPECT_EQ(Device().draws[i].lod, float(i / 6));
        }
    }
}

// A probe of type 2 draws nothing; a card renders one orthographic view of
// its scale into the primary texture, a near clip in front of the probe,
// with the probe's colour at 8 bits a channel and opaque.
TEST_F(ReflectionProbesTest, ProbeTypesPickTheirRender)
{
    ReflectionProbe* probe = NewProbe("other");
    probe->type = 2;
    ProbeRenderer renderer;
    renderer.primary = NewCube(16, true);
    Device().ClearRecord();
    renderer.Render(probe, 63, true);
    EXPECT_TRUE(Device().GetRecord().empty());
    dynamic_array<Object*> cameras(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Camera>(), cameras);
    for (Object* camera : cameras)
        EXPECT_NE(static_cast<Camera*>(camera)->GetCameraType(), 16);

    probe->type = ReflectionProbe::kTypeCard;
    probe->nearClip = 0.5f;
    probe->backgroundColor = ColorRGBAf(0.3f, 0.5f, 0.7f, 0.2f);
    Transform* transform = probe->GetGameObject().QueryComponent<Transform>();
    transform->SetPosition(Vector3f(1, 2, 3));
    transform->SetLocalScale(Vector3f(4, 2, 1));
    RenderTexture* card = NewPlayerTestObject<RenderTexture>();
    m_Objects.push_back(card);
    card->SetWidth(16);
    card->SetHeight(16);
    renderer.primary = card;
    renderer.Render(probe, 63, false);
    Camera* camera = Manager().GetCamera();
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetOrthographicSize(), 2.0f);
    EXPECT_EQ(camera->GetAspect(), 2.0f);
    EXPECT_EQ(camera->GetTargetTexture(), card);
    EXPECT_EQ(camera->GetGameObject().QueryComponent<Transform>()->GetPosition(), Vector3f(1, 2, 3.5f));
    const ColorRGBAf background = camera->GetBackgroundColor();
    EXPECT_EQ(background.r, 77.0f / 255.0f);
    EXPECT_EQ(background.g, 128.0f / 255.0f);
    EXPECT_EQ(background.b, 179.0f / 255.0f);
    EXPECT_EQ(background.a, 1.0f);
    camera->SetTargetTexture(nullptr);
}
} // namespace
