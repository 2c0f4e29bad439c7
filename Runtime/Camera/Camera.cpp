/*
 * Holds a camera's settings, loads and saves them, and keeps whatever depends on them in step when
 * they change. Setters write into m_State and mark the projections dirty instead of rebuilding
 * matrices, and the aspect ratio follows the camera rect until a caller sets one explicitly. Each
 * camera sits in a global list from construction until MainThreadCleanup, and separately in the
 * render manager's sorted list between AddToManager and RemoveFromManager. A change of depth or
 * render target can therefore mean leaving that second list and joining it again. Static callbacks
 * walk the global list to detach render textures and surfaces that are going away.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/BitField.h"
#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cstring>

namespace
{
// The stored reference names its class; the texture class lives in the texture layer.
struct RenderTextureTypeName
{
    static const char* GetClassNameStatic() { return "RenderTexture"; }
};

// Stays null until the first GetAllCameras call creates the list.
dynamic_array<Camera*>* s_AllCameras = nullptr;
} // namespace

// Includes cameras that are not registered with the render manager. The order carries no meaning,
// because MainThreadCleanup fills a removed camera's slot with the last entry.
dynamic_array<Camera*>& Camera::GetAllCameras()
{
    if (s_AllCameras == nullptr)
        s_AllCameras = VORLA_NEW(dynamic_array<Camera*>, kMemCamera)(kMemCamera);
    return *s_AllCameras;
}

// The viewport rect starts out empty here; the full 0 to 1 rect comes from Reset, and a loaded
// camera gets its stored one. All matrices start as identity with their implicit and dirty flags
// set, so they count as not yet computed.
Camera::CopiableState::CopiableState()
    : worldToCameraMatrix(Matrix4x4f::identity), projectionMatrix(Matrix4x4f::identity),
      worldToClipMatrix(Matrix4x4f::identity), skyboxProjectionMatrix(Matrix4x4f::identity), fieldOfView(60.0f),
      fieldOfViewBeforeVROverride(0.0f), cullingMatrix(Matrix4x4f::identity), targetTextureID(0), targetColorBufferCount(1),
      targetDisplay(0), targetEye(3), replacementShaderID(0), clearFlags(kCameraClearSkybox),
      backGroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f), normalizedViewPortRect(0, 0, 0, 0),
      cullingMask(0xFFFFFFFFu), eventMask(0xFFFFFFFFu), depth(0.0f), velocity(0, 0, 0), lastPosition(0, 0, 0),
      orthographicSize(5.0f), nearClip(0.3f), farClip(1000.0f), renderingPath(kRenderPathUseGraphicsSettings), aspect(1.0f),
      opaqueSortMode(0), transparencySortMode(0), transparencySortAxis(0, 0, 1), useProjectTransparencySorting(true),
      depthTextureMode(0), dirtyProjectionMatrix(true), dirtySkyboxProjectionMatrix(true), implicitWorldToCameraMatrix(true),
      implicitProjectionMatrix(true), implicitSkyboxProjectionMatrix(true), stereoViewMatrixMode(0),
      stereoProjectionFromDevice(true), implicitCullingMatrix(true), implicitAspect(true), orthographic(false),
      occlusionCulling(true), layerCullSpherical(false), hdr(true), usingHDR(false), allowMSAA(true),
      allowDynamicResolution(false), forceIntoRT(false), clearStencilAfterLightingPass(false), stereoSeparation(0.022f),
      stereoConvergence(10.0f), cameraType(1), scene(nullptr)
{
    for (int eye = 0; eye < 2; ++eye)
    {
        stereoViewMatrices[eye] = Matrix4x4f::identity;
        stereoProjectionMatrices[eye] = Matrix4x4f::identity;
        stereoWorldToClipMatrices[eye] = Matrix4x4f::identity;
    }
    for (int i = 0; i < kMaxCameraColorSurfaces; ++i)
        targetColorRenderTextures[i] = nullptr;
    std::fill(layerCullDistances, layerCullDistances + kNumLayers, 0.0f);
    // With no graphics settings object, the sort mode stays 0 and the axis stays (0, 0, 1) from
    // the initialiser list.
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        transparencySortMode = settings->GetTransparencySortMode();
        transparencySortAxis = settings->GetTransparencySortAxis();
    }
}

// Restores only part of the state. The culling and event masks, render target, layer cull
// distances, matrices and implicit flags keep their values, so this is not the same as
// constructing a new state.
void Camera::CopiableState::Reset()
{
    fieldOfView = 60.0f;
    fieldOfViewBeforeVROverride = 0.0f;
    targetDisplay = 0;
    targetEye = 3;
    clearFlags = kCameraClearSkybox;
    backGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    normalizedViewPortRect = Rectf(0, 0, 1, 1);
    depth = 0.0f;
    orthographicSize = 5.0f;
    nearClip = 0.3f;
    farClip = 1000.0f;
    renderingPath = kRenderPathUseGraphicsSettings;
    aspect = 1.0f;
    opaqueSortMode = 0;
    if (GraphicsSettings* settings = GetGraphicsSettingsPtr())
    {
        transparencySortMode = settings->GetTransparencySortMode();
        transparencySortAxis = settings->GetTransparencySortAxis();
    }
    useProjectTransparencySorting = true;
    // Field of view, clip planes and aspect were overwritten above without going through the
    // setters, so the projections have to be flagged as stale here.
    dirtyProjectionMatrix = true;
    dirtySkyboxProjectionMatrix = true;
    orthographic = false;
    hdr = true;
    allowMSAA = true;
    forceIntoRT = false;
    scene = nullptr;
}

// The camera owns the render loop and shadow map cache made here, and the destructor frees both.
// The entry in the global list is not removed by the destructor but by MainThreadCleanup, which
// has to run first or the list would keep a dangling pointer.
Camera::Camera(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
    m_RenderLoop = CreateRenderLoop(*this);
    m_ShadowMapCache = CreateShadowMapCache();
    GetAllCameras().push_back(this);
}

Camera::~Camera()
{
    DeleteRenderLoop(m_RenderLoop);
    DestroyShadowMapCache(m_ShadowMapCache);
}

void Camera::InitializeClass()
{
    // Lets data saved under the older field name "is ortho graphic" load into the field that
    // Transfer now calls "orthographic".
    SafeBinaryRead::RegisterAllowNameConversion(Camera::GetClassNameStatic(), "is ortho graphic", "orthographic");
}

// The same code serves loading and saving, so fields that need another type are copied into a
// local, transferred, and copied back. The sequence of calls defines the stored layout; reordering
// or retyping a field changes the format.
template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_State.clearFlags, "m_ClearFlags");
    transfer.Transfer(m_State.backGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_State.normalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_State.nearClip, "near clip plane");
    transfer.Transfer(m_State.farClip, "far clip plane");
    transfer.Transfer(m_State.fieldOfView, "field of view");
    transfer.Transfer(m_State.orthographic, "orthographic");
    // Pads after the single bool so that the float that follows starts on an aligned offset. The
    // Align further down does the same after a run of five bools.
    transfer.Align();
    transfer.Transfer(m_State.orthographicSize, "orthographic size");
    transfer.Transfer(m_State.depth, "m_Depth");
    BitField cullingMask;
    // Going through BitField gives the mask its own version and upgrade step. A version-1 mask of
    // 0x00000021 has bit 5 set and loads as 0xFFFF0021. When saving, the value comes back
    // unchanged.
    cullingMask.m_Bits = m_State.cullingMask;
    transfer.Transfer(cullingMask, "m_CullingMask");
    m_State.cullingMask = cullingMask.m_Bits;
    transfer.Transfer(m_State.renderingPath, "m_RenderingPath", 0x800000);
    // The state keeps only the texture's instance ID. Wrapping it in a PPtr stores it as an object
    // reference, and GetTargetTexture turns the ID into a texture when one is asked for.
    PPtr<RenderTextureTypeName> target(m_State.targetTextureID);
    transfer.Transfer(target, "m_TargetTexture");
    m_State.targetTextureID = target.GetInstanceID();
    transfer.Transfer(m_State.targetDisplay, "m_TargetDisplay", 0x800000);
    int32_t targetEye = m_State.targetEye;
    transfer.Transfer(targetEye, "m_TargetEye");
    m_State.targetEye = targetEye;
    transfer.Transfer(m_State.hdr, "m_HDR");
    transfer.Transfer(m_State.allowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_State.allowDynamicResolution, "m_AllowDynamicResolution", 0x800000);
    transfer.Transfer(m_State.forceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_State.occlusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_State.stereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_State.stereoSeparation, "m_StereoSeparation");
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Camera)
VORLA_IMPLEMENT_REGISTER_CLASS(Camera, 20, "", kHasInitializeAndCleanupClass)

Transform* Camera::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// A camera without a game object or transform counts as being at the origin, so callers need no
// null check.
Vector3f Camera::GetPosition() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

void Camera::Reset()
{
    Super::Reset();
    m_State.Reset();
}

// The near plane is corrected first because the far limit is derived from it. A perspective camera
// with near 0 and far 0 ends up with 0.01 and 0.02. An orthographic camera may keep a near plane
// of zero or below; only its far plane is pushed out.
void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // A stored path outside the known range becomes the nearest valid one instead of being
    // rejected.
    m_State.renderingPath = std::clamp(m_State.renderingPath, int32_t(kRenderPathUseGraphicsSettings), int32_t(kRenderPathDeferred));
    if (!m_State.orthographic && m_State.nearClip < 0.01f)
        m_State.nearClip = 0.01f;
    if (m_State.farClip < m_State.nearClip + 0.01f)
        m_State.farClip = m_State.nearClip + 0.01f;
}

void Camera::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Its depth may have changed: registering again re-sorts it.
    if ((mode & 1) == 0 && IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
    // Made from code: the scripts already on the game object add their filters now.
    if ((mode & 4) != 0)
        AddImageEffectCallbacksOfGameObject();
    // Loading writes the fields directly, bypassing the setters that would have marked the
    // projections dirty. The viewport rect or target may have changed too, hence the new aspect
    // below.
    MarkProjectionsDirty();
    if (m_State.implicitAspect)
        ResetAspect();
}

// Asks each script on the camera's game object to register its image effects. Components that are
// not scripts, and scripts that are disabled or not yet added to their manager, are skipped.
void Camera::AddImageEffectCallbacksOfGameObject()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour != nullptr && behaviour->GetEnabled() && behaviour->IsAddedToManager())
            behaviour->AddImageEffectCallbacksToManagers();
    }
}

// Filters live in the render loop rather than in the camera state, so they are neither serialised
// by Transfer nor touched by Reset.
void Camera::AddImageFilter(const ImageFilter& filter)
{
    GetRenderLoopImageFilters(*m_RenderLoop).AddImageFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    GetRenderLoopImageFilters(*m_RenderLoop).RemoveImageFilter(filter);
}

bool Camera::CalculateCanDoShadows() const
{
    return ShouldUseShadows(true);
}

bool Camera::HasImageFilters() const
{
    const ImageFilters& filters = GetRenderLoopImageFilters(*m_RenderLoop);
    return !filters.GetAfterOpaqueFilters().empty() || !filters.GetAfterTransparentFilters().empty();
}

// Taking the current position as the last one makes the first UpdateVelocity measure from here.
// Otherwise a camera moved while unregistered would report that whole move as one frame's
// velocity. The aspect is refreshed because the camera rect may have changed in the meantime.
void Camera::AddToManager()
{
    GetRenderManager().AddCamera(this);
    if (m_State.implicitAspect)
        ResetAspect();
    m_State.lastPosition = GetPosition();
    m_State.velocity = Vector3f(0, 0, 0);
    InitializePreviousViewProjectionMatrix();
}

void Camera::RemoveFromManager()
{
    GetIntermediateRendererManager().ClearIntermediateRenderers(GetInstanceID(), 0);
    // The pointer getter is used because the render manager may not exist at this point; there is
    // then no list to leave.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

// Detaches the camera from everything that refers to it by pointer or instance ID. It has to run
// while the render loop and shadow map cache still exist, since CleanupAfterRendering uses both
// and the destructor frees them. The base class cleanup comes last, after the steps that need the
// instance ID and the target texture.
void Camera::MainThreadCleanup()
{
    // A flare layer may outlive its camera's removal from the flare manager.
    if (FlareManager* flares = GetFlareManagerPtr())
        flares->RemoveCamera(*this);
    m_RenderEvents.RemoveAllCommandBuffers();
    // The target's GPU surfaces go with the camera; the texture recreates them when used again.
    if (RenderTexture* target = GetTargetTexture())
        target->Release();
    CleanupAfterRendering(nullptr);
    // LOD group managers keep data per camera instance ID, so the managers collected for this
    // camera are told to drop its entry.
    CoreCameraValues values;
    GetCoreCameraValues(*this, values);
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    LODGroupManager::CollectAllLODGroupManagers(values, managers, false);
    for (LODGroupManager* manager : managers)
    {
        if (manager != nullptr)
            manager->DestroyCameraLODData(GetInstanceID());
    }
    dynamic_array<Camera*>& cameras = GetAllCameras();
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        if (cameras[i] == this)
        {
            // Moves the last entry into the freed slot, which avoids shifting the rest. If this
            // camera is itself the last entry, it is copied onto itself and then popped.
            cameras[i] = cameras.back();
            cameras.pop_back();
            break;
        }
    }
    if (GetInstanceID() != 0)
        GetIntermediateRendererManager().RemoveIntermediateRenderers(GetInstanceID());
    Super::MainThreadCleanup();
}

void Camera::SetNear(float nearClip)
{
    m_State.nearClip = nearClip;
    MarkProjectionsDirty();
}

void Camera::SetFar(float farClip)
{
    m_State.farClip = farClip;
    MarkProjectionsDirty();
}

void Camera::SetFieldOfView(float fov)
{
    m_State.fieldOfView = fov;
    MarkProjectionsDirty();
}

void Camera::SetOrthographicSize(float size)
{
    m_State.orthographicSize = size;
    MarkProjectionsDirty();
}

void Camera::SetOrthographic(bool orthographic)
{
    m_State.orthographic = orthographic;
    MarkProjectionsDirty();
}

// Makes the aspect explicit: later changes of window size, viewport rect or render target leave it
// alone until ResetAspect is called.
void Camera::SetAspect(float aspect)
{
    m_State.aspect = aspect;
    MarkProjectionsDirty();
    m_State.implicitAspect = false;
}

// Derives the aspect from the camera rect and makes it implicit again. A rect of 1920 by 1080
// gives about 1.78; a rect of zero height gives 1 instead of a division by zero.
void Camera::ResetAspect()
{
    const Rectf rect = GetCameraRect(true, true);
    m_State.aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    MarkProjectionsDirty();
    m_State.implicitAspect = true;
}

// Only an implicit aspect depends on the rect. With an explicit one, the projections are not
// marked dirty.
void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_State.normalizedViewPortRect = rect;
    if (m_State.implicitAspect)
        ResetAspect();
}

// The render manager sorts a camera when it is added, so the new depth must be stored before
// AddCamera runs. An unregistered camera takes its place by depth when it is added later.
void Camera::SetDepth(float depth)
{
    m_State.depth = depth;
    if (IsAddedToManager())
    {
        GetRenderManager().RemoveCamera(this);
        GetRenderManager().AddCamera(this);
    }
}

// The array must hold kNumLayers floats. The bound in the parameter is not enforced by the
// language, and all of them are copied.
void Camera::SetLayerCullDistances(const float distances[kNumLayers])
{
    std::copy(distances, distances + kNumLayers, m_State.layerCullDistances);
}

// Looks the shader up by ID on every call, so no pointer can go stale. An ID that no longer
// resolves, or that belongs to another kind of object, gives null.
Shader* Camera::GetReplacementShader() const
{
    Object* object = InstanceIDToObject(m_State.replacementShaderID);
    return object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
}

void Camera::SetReplacementShader(Shader* shader, const core::string& tag)
{
    m_State.replacementShaderID = shader != nullptr ? shader->GetInstanceID() : 0;
    m_State.replacementTag = tag;
}

// Null does not prove that the target ID is 0: it is also returned while no resolve hook is
// installed.
RenderTexture* Camera::GetTargetTexture() const
{
    const CameraRenderHooks& hooks = GetCameraRenderHooks();
    if (m_State.targetTextureID == 0 || hooks.resolveRenderTexture == nullptr)
        return nullptr;
    return hooks.resolveRenderTexture(m_State.targetTextureID);
}

// Create comes before the handles are read so that they refer to existing surfaces. Without a
// texture the camera targets the back buffer, and without a graphics device the handles stay
// empty.
void Camera::SetTargetTexture(RenderTexture* texture)
{
    RenderSurfaceHandle color, depth;
    if (texture != nullptr)
    {
        texture->Create();
        color = texture->GetColorSurfaceHandle();
        depth = texture->GetDepthSurfaceHandle();
    }
    else if (GfxDevice* device = GetUncheckedGfxDevice())
    {
        color = RenderSurfaceHandle(device->GetBackBufferColorSurface());
        depth = RenderSurfaceHandle(device->GetBackBufferDepthSurface());
    }
    SetTargetTextureBuffers(texture, texture != nullptr ? texture->GetInstanceID() : 0, 1, &color, depth, &texture);
}

// All changes of render target go through here, whether by texture or by bare buffers (textureID
// 0). It stores the new target, refreshes an implicit aspect, and then updates the camera's
// registration.
void Camera::SetTargetTextureBuffers(RenderTexture* texture, int32_t textureID, int count, const RenderSurfaceHandle* colors,
                                     RenderSurfaceHandle depth, RenderTexture* const* colorTextures)
{
    // Clamped before use, because the count bounds both the memcmp and the copy into the
    // fixed-size arrays below.
    count = std::clamp(count, 0, int(kMaxCameraColorSurfaces));
    // Setting the same texture again does nothing. When no texture is given, an equal ID is not
    // enough, since different bare buffers share ID 0; the count and handles must match as well.
    if (textureID == m_State.targetTextureID)
    {
        if (texture != nullptr)
            return;
        if (count == m_State.targetColorBufferCount &&
            std::memcmp(colors, m_State.targetColorBuffers, sizeof(RenderSurfaceHandle) * size_t(count)) == 0 &&
            depth.object == m_State.targetDepthBuffer.object)
            return;
    }

    // These describe the camera before the change and must be read before the state is
    // overwritten. hadNoTarget in particular refers to the old target.
    const bool added = IsAddedToManager();
    RenderManager* manager = GetRenderManagerPtr();
    const bool isCurrent = manager != nullptr && manager->GetCurrentCameraPtr() == this;
    const bool hadNoTarget = GetTargetTexture() == nullptr && m_State.targetColorRenderTextures[0] == nullptr;

    m_State.targetTextureID = textureID;
    m_CurrentTargetTexture = GetTargetTexture();
    // Slots past the count are emptied so that no handle or texture from the previous target
    // lingers.
    for (int i = 0; i < kMaxCameraColorSurfaces; ++i)
    {
        m_State.targetColorBuffers[i] = i < count ? colors[i] : RenderSurfaceHandle();
        m_State.targetColorRenderTextures[i] = i < count && colorTextures != nullptr ? colorTextures[i] : nullptr;
    }
    m_State.targetColorBufferCount = count;
    m_State.targetDepthBuffer = depth;
    m_TargetTextureApplied = false;
    if (m_State.implicitAspect)
        ResetAspect();

    // A camera that is rendering right now and goes from one texture to another stays in the
    // off-screen list, so only the current stack state learns of the new target. In the other
    // cases, such as gaining a first texture or losing the last one, it is removed and added
    // again.
    if (added && manager != nullptr)
    {
        // It moves between the on-screen and the off-screen list.
        if (hadNoTarget || !isCurrent || !m_CurrentlyRendering ||
            (texture == nullptr && m_State.targetColorRenderTextures[0] == nullptr))
        {
            manager->RemoveCamera(this);
            manager->AddCamera(this);
        }
        else if (CameraStackRenderingState* state = manager->GetCurrentCameraStackState())
            state->UpdateCameraTargetTexture(texture);
    }
}

// Detaches each camera whose target ID matches. The loop is bounded by both the starting count and
// the current size, so it neither visits cameras added meanwhile nor runs past a list that has
// shrunk.
void Camera::OnRenderTextureDestroyed(RenderTexture* texture, int32_t textureID)
{
    if (texture == nullptr || textureID == 0)
        return;
    dynamic_array<Camera*>& cameras = GetAllCameras();
    const size_t count = cameras.size();
    for (size_t i = 0; i < count && i < cameras.size(); ++i)
    {
        Camera& camera = *cameras[i];
        if (camera.m_State.targetTextureID != textureID)
            continue;
        // Unlike SetTargetTexture(nullptr), this leaves one empty colour handle and an empty depth
        // handle, not the back buffer's surfaces.
        RenderSurfaceHandle none;
        camera.SetTargetTextureBuffers(nullptr, 0, 1, &none, RenderSurfaceHandle(), nullptr);
        if (camera.GetEnabled())
            ErrorStringObject("Releasing render texture that is set as Camera.targetTexture!", camera.GetInstanceID());
    }
}

// Detaches cameras that render into either surface, comparing surface objects by pointer. A null
// argument matches nothing, so a caller can pass just one of the two. Colour is checked in the
// first slot only.
void Camera::DisableRenderBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    dynamic_array<Camera*>& cameras = GetAllCameras();
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        Camera& camera = *cameras[i];
        const bool colorTarget = color != nullptr && camera.m_State.targetColorBuffers[0].object == color;
        const bool depthTarget = depth != nullptr && camera.m_State.targetDepthBuffer.object == depth;
        if (!colorTarget && !depthTarget)
            continue;
        RenderSurfaceHandle none;
        camera.SetTargetTextureBuffers(nullptr, 0, 1, &none, RenderSurfaceHandle(), nullptr);
    }
}

// Empties the handles in place instead of calling SetTargetTextureBuffers, so the target texture
// ID and the render manager registration stay as they were.
void Camera::OnRenderSurfaceDestroyed(RenderSurfaceHandle surface, RenderTexture* texture)
{
    for (Camera* camera : GetAllCameras())
    {
        CopiableState& state = camera->m_State;
        // Worked out before the handles are cleared, because the error below still needs to know
        // whether the surface was in use.
        bool wasTargetBuffer = surface.object != nullptr && state.targetDepthBuffer.object == surface.object;
        for (int i = 0; i < state.targetColorBufferCount && !wasTargetBuffer; ++i)
            wasTargetBuffer = surface.object != nullptr && state.targetColorBuffers[i].object == surface.object;
        const bool isTarget = texture != nullptr && camera->GetTargetTexture() == texture;
        if (wasTargetBuffer || isTarget)
        {
            for (RenderSurfaceHandle& color : state.targetColorBuffers)
                color = RenderSurfaceHandle();
            state.targetColorBufferCount = 1;
            state.targetDepthBuffer = RenderSurfaceHandle();
        }
        if (texture != nullptr && camera->m_CurrentTargetTexture == texture)
            camera->m_CurrentTargetTexture = nullptr;
        // An ID of 0 means the buffers were set directly rather than through a texture, which is
        // the case this message describes. Disabled cameras are detached silently.
        if (wasTargetBuffer && state.targetTextureID == 0 && camera->GetEnabled())
            ErrorStringObject("Releasing render texture whose render buffer is set as Camera's target buffer with "
                              "Camera.SetTargetBuffers!",
                              camera->GetInstanceID());
    }
}

// Velocity is the distance moved since the last call times the inverse frame time: moving 3 units
// at an inverse of 50 gives 150 units per second. Without a time manager the factor is 1 and the
// result is the plain displacement. A second call in the same frame would give zero for a camera
// that has not moved since.
void Camera::UpdateVelocity()
{
    const Vector3f position = GetPosition();
    float invDeltaTime = 1.0f;
    if (TimeManager* time = GetTimeManagerPtr())
        invDeltaTime = time->activeClock.invDeltaTime;
    m_State.velocity = (position - m_State.lastPosition) * invDeltaTime;
    m_State.lastPosition = position;
}

void Camera::WindowSizeHasChanged()
{
    if (m_State.implicitAspect)
        ResetAspect();
}

// Releases what a render left behind. The results may be null, as they are when MainThreadCleanup
// calls this, because they are not read.
void Camera::CleanupAfterRendering(const CullResults* results)
{
    // The lights' command buffers come with the lights' render events.
    (void)results;
    m_RenderEvents.CleanupCommandBuffers();
    CleanupAfterRenderLoop(*m_RenderLoop);
    CleanupDepthTextures();
    // A stereo camera keeps its maps for the second eye.
    if (!GetStereoEnabled())
        ClearShadowMapCache(m_ShadowMapCache);
}

void Camera::InvokeRenderEventCB(int event, ShaderPassContext& context, RenderNodeQueue& queue)
{
    m_RenderEvents.ExecuteCommandBuffers(event, 0xFFFFFFFFu, context, queue, nullptr, GetInstanceID());
}

// Fills these three fields and writes no others. MainThreadCleanup uses the result to find the LOD
// group managers that concern the camera.
void GetCoreCameraValues(const Camera& camera, CoreCameraValues& out)
{
    out.cullingMask = camera.GetCullingMask();
    out.cameraInstanceID = camera.GetInstanceID();
    out.renderImmediateObjects = camera.GetRenderImmediateObjects() ? 1 : 0;
}
