#pragma once
// The component that turns a game object into a viewpoint: projection,
// viewport, clearing, culling and target settings, the matrices derived from
// them and the transform, and its registration with the render manager
// while enabled. Derived matrices are lazy: setters mark them dirty, implicit
// ones are rebuilt on demand, explicit ones stay until reset. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderEventsContext.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class Material;
class RenderTexture;
class Texture;
struct ImageFilter;
struct RenderLoop;
class RenderNodeQueue;
class Shader;
class Transform;
class ShadowMapCache;
struct CullResults;
struct SharedRendererScene;
struct ShaderPassContext;
struct CameraCullingParameters;
struct CameraRenderingParams;
class VorlaScene;

enum RenderingPath
{
    kRenderPathUseGraphicsSettings = -1,
    kRenderPathVertex = 0,
    kRenderPathForward = 1,
    kRenderPathPrePass = 2,
    kRenderPathDeferred = 3,
};

enum CullFlag
{
    kCullFlagForceEvenIfCameraIsNotActive = 1,
    kCullFlagOcclusionCull = 2,
    kCullFlagNeedsLighting = 4,
    kCullFlagStereo = 8,
};

enum CameraClearFlags
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

enum CameraDepthTextureMode
{
    kDepthTexDepthBit = 1,
    kDepthTexDepthNormalsBit = 2,
    kDepthTexMotionVectorsBit = 4,
};

enum
{
    kMaxCameraColorSurfaces = 8,
};

// Culling support of a camera's view and the stored record, in stored order.
class Camera : public Behaviour
{
    VORLA_DECLARE_OBJECT(Camera, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(Camera)
public:
    struct CopiableState
    {
        Matrix4x4f worldToCameraMatrix;
        Matrix4x4f projectionMatrix;
        Matrix4x4f worldToClipMatrix;
        Matrix4x4f skyboxProjectionMatrix;
        float fieldOfView;
        float fieldOfViewBeforeVROverride;
        Matrix4x4f stereoViewMatrices[2];
        Matrix4x4f stereoProjectionMatrices[2];
        Matrix4x4f stereoWorldToClipMatrices[2];
        Matrix4x4f cullingMatrix;
        int32_t targetTextureID;
        RenderSurfaceHandle targetColorBuffers[kMaxCameraColorSurfaces];
        int32_t targetColorBufferCount;
        RenderSurfaceHandle targetDepthBuffer;
        RenderTexture* targetColorRenderTextures[kMaxCameraColorSurfaces];
        int32_t targetDisplay;
        int32_t targetEye;
        int32_t replacementShaderID;
        core::string replacementTag;
        uint32_t clearFlags;
        ColorRGBAf backGroundColor;
        Rectf normalizedViewPortRect;
        uint32_t cullingMask;
        uint32_t eventMask;
        float depth;
        Vector3f velocity;
        Vector3f lastPosition;
        float orthographicSize;
        float nearClip;
        float farClip;
        int32_t renderingPath;
        float layerCullDistances[kNumLayers];
        float aspect;
        int32_t opaqueSortMode;
        int32_t transparencySortMode;
        Vector3f transparencySortAxis;
        bool useProjectTransparencySorting;
        uint32_t depthTextureMode;
        bool dirtyProjectionMatrix;
        bool dirtySkyboxProjectionMatrix;
        bool implicitWorldToCameraMatrix;
        bool implicitProjectionMatrix;
        bool implicitSkyboxProjectionMatrix;
        int32_t stereoViewMatrixMode;
        bool stereoProjectionFromDevice;
        bool implicitCullingMatrix;
        bool implicitAspect;
        bool orthographic;
        bool occlusionCulling;
        bool layerCullSpherical;
        bool hdr;
        bool usingHDR;
        bool allowMSAA;
        bool allowDynamicResolution;
        bool forceIntoRT;
        bool clearStencilAfterLightingPass;
        float stereoSeparation;
        float stereoConvergence;
        int32_t cameraType;
        VorlaScene* scene;

        CopiableState();
        // The effective defaults of a new camera; masks, layer distances,
        // occlusion, stereo, matrices and targets are kept.
        void Reset();
    };

    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f skyboxProjection;
        bool implicitWorldToCamera;
        bool implicitProjection;
        bool implicitSkyboxProjection;
    };

    static void InitializeClass();
    static void CleanupClass() {}

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Settings.
    float GetNear() const { return m_State.nearClip; }
    float GetFar() const { return m_State.farClip; }
    void SetNear(float nearClip);
    void SetFar(float farClip);
    float GetFieldOfView() const { return m_State.fieldOfView; }
    void SetFieldOfView(float fov);
    float GetOrthographicSize() const { return m_State.orthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_State.orthographic; }
    void SetOrthographic(bool orthographic);
    float GetAspect() const { return m_State.aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    const Rectf& GetNormalizedViewportRect() const { return m_State.normalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    float GetDepth() const { return m_State.depth; }
    void SetDepth(float depth);
    uint32_t GetCullingMask() const { return m_State.cullingMask; }
    void SetCullingMask(uint32_t mask) { m_State.cullingMask = mask; }
    uint32_t GetClearFlags() const { return m_State.clearFlags; }
    void SetClearFlags(int flags) { m_State.clearFlags = uint32_t(flags); }
    const ColorRGBAf& GetBackgroundColor() const { return m_State.backGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_State.backGroundColor = color; }
    int GetRenderingPath() const { return m_State.renderingPath; }
    void SetRenderingPath(int path) { m_State.renderingPath = path; }
    bool GetHDR() const { return m_State.hdr; }
    void SetHDR(bool hdr) { m_State.hdr = hdr; }
    bool GetAllowMSAA() const { return m_State.allowMSAA; }
    void SetForceIntoRenderTexture(bool force) { m_State.forceIntoRT = force; }
    bool GetAllowDynamicResolution() const { return m_State.allowDynamicResolution; }
    bool GetOcclusionCulling() const { return m_State.occlusionCulling; }
    void SetOcclusionCulling(bool on) { m_State.occlusionCulling = on; }
    uint32_t GetDepthTextureMode() const { return m_State.depthTextureMode; }
    void SetDepthTextureMode(uint32_t mode) { m_State.depthTextureMode = mode; }
    const float* GetLayerCullDistances() const { return m_State.layerCullDistances; }
    void SetLayerCullDistances(const float distances[kNumLayers]);
    bool GetLayerCullSpherical() const { return m_State.layerCullSpherical; }
    void SetLayerCullSpherical(bool on) { m_State.layerCullSpherical = on; }
    int GetTargetDisplay() const { return 0; }
    int GetTargetEye() const { return m_State.targetEye; }
    int GetCameraType() const { return m_State.cameraType; }
    void SetCameraType(int type) { m_State.cameraType = type; }
    VorlaScene* GetScene() const { return m_State.scene; }
    void SetScene(VorlaScene* scene) { m_State.scene = scene; }
    bool GetRenderImmediateObjects() const { return false; }
    // Shadows are built in, supported, on in the quality level and reach beyond 0.
    bool CalculateCanDoShadows() const;
    bool IsCurrentlyRendering() const { return m_CurrentlyRendering; }
    const Vector3f& GetVelocity() const { return m_State.velocity; }
    int GetRenderingPathInUse() const { return m_RenderingPathInUse; }
    const CopiableState& GetState() const { return m_State; }
    Shader* GetReplacementShader() const;
    const core::string& GetReplacementTag() const { return m_State.replacementTag; }
    void SetReplacementShader(Shader* shader, const core::string& tag);

    // Targets: null means the back buffer.
    RenderTexture* GetTargetTexture() const;
    int32_t GetTargetTextureInstanceID() const { return m_State.targetTextureID; }
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    // The texture is given by instance ID so that it may be any object the
    // texture layer made; the surfaces and their owning textures beside it.
    void SetTargetTextureBuffers(RenderTexture* texture, int32_t textureID, int count, const RenderSurfaceHandle* colors,
                                 RenderSurfaceHandle depth, RenderTexture* const* colorTextures);
    // The texture's surfaces (created when needed), or the back buffer's for null.
    void SetTargetTexture(RenderTexture* texture);
    int GetTargetColorBufferCount() const { return m_State.targetColorBufferCount; }
    const RenderSurfaceHandle* GetTargetColorBuffers() const { return m_State.targetColorBuffers; }
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_State.targetDepthBuffer; }
    bool IsTargetTextureApplied() const { return m_TargetTextureApplied; }
    // The texture layer's notices (static: every camera is asked).
    static void OnRenderTextureDestroyed(RenderTexture* texture, int32_t textureID);
    static void OnRenderSurfaceDestroyed(RenderSurfaceHandle surface, RenderTexture* texture);
    // Cameras whose first colour target is `color` or whose depth target is
    // `depth` render into the back buffer again (non-null ones compared).
    static void DisableRenderBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);

    // Pixel rectangles.
    Rectf GetCameraRect(bool firstFlag, bool scaled) const;
    RectT<int> GetScreenViewportRectInt(bool scaled = true) const;
    Rectf GetRenderRectangle() const;
    bool IsValidToRender() const;

    // Matrices; references into the camera, rebuilt in place.
    Vector3f GetPosition() const;
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    void GetImplicitWorldToCameraMatrix(Matrix4x4f& out) const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    void GetImplicitProjectionMatrix(float nearClip, float farClip, float fov, float aspect, Matrix4x4f& out) const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    void GetSkyboxProjectionMatrix(float nearClip, Matrix4x4f& out) const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix();
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void SaveMatrixState(MatrixState& out) const;
    void RestoreMatrixState(const MatrixState& state);
    float GetFov() const;
    bool GetStereoEnabled() const;
    bool GetStereoSingleCullEnabled() const;
    bool UsesStereoRenderTarget() const;

    // Previous-frame view-projection for motion vectors.
    void InitializePreviousViewProjectionMatrix();
    void UpdatePreviousViewProjectionMatrix();
    void StashLastUsedViewProjectionMatrix(const Matrix4x4f& matrix) { m_LastViewProjection = matrix; }
    const Matrix4x4f& GetPreviousViewProjectionMatrix() const { return m_PreviousViewProjection; }
    const Matrix4x4f& GetNonJitteredProjectionMatrix() const;

    // Point conversions; screen points in pixels of GetScreenViewportRectInt.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* success = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    struct Ray ScreenPointToRay(const Vector2f& point) const;
    // World distance across the far plane at the pixel rectangle's bottom edge.
    float CalculateFarPlaneWorldSpaceLength() const;

    // Planes left, right, bottom, top, near, far; near and far from the
    // transform unless the view matrix is explicit and force is false.
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& cullingMatrix, float farDistance, float& baseFarDistance,
                                bool force) const;

    // Culling.
    void Cull(CullResults& results, int cullFlags = 0);
    void StandaloneCull(Shader* replacement, const core::string& tag, CullResults& results);
    void CustomCull(const CameraCullingParameters& parameters, CullResults& results, bool sendPreCull);
    RenderingPath CalculateRenderingPath() const;
    void CalculateCullingParameters(CullingParameters& out) const;
    CameraRenderingParams ExtractCameraRenderingParams() const;

    enum RenderFlag
    {
        kRenderFlagStandalone = 1,
        kRenderFlagSinglePassStereoSideBySide = 2,
        kRenderFlagSetRenderTarget = 4,
        kRenderFlagDontRestoreRenderState = 0x10,
        kRenderFlagKeepDepthTexture = 0x20,
        kRenderFlagExplicitShaderReplace = 0x40,
        kRenderFlagRenderRemainingForward = 0x80,
        kRenderFlagSinglePassStereoInstancing = 0x100,
        kRenderFlagSinglePassStereoMultiview = 0x200,
        kRenderFlagSinglePassStereoMask = 0x302,
    };
    typedef void (*PostRenderCallback)(Camera& camera);

    // Draws the culled scene: (camera, rendering path, cull results).
    class PerformRenderFunction
    {
    public:
        virtual ~PerformRenderFunction() {}
        virtual void operator()(Camera& camera, RenderingPath path, CullResults& results) = 0;
    };
    // The render loop of the camera's path.
    class DefaultPerformRenderFunction : public PerformRenderFunction
    {
    public:
        static DefaultPerformRenderFunction& Instance();
        void operator()(Camera& camera, RenderingPath path, CullResults& results) override;
    };

    // Renders a culled camera through its render loop.
    void Render(CullResults& results, ShaderPassContext& context, int renderFlags, PostRenderCallback postRender);
    void Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* parameters, int renderFlags,
                PostRenderCallback postRender);
    void CustomRender(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* parameters,
                      int renderFlags, PerformRenderFunction* render, PostRenderCallback postRender);
    void DoRender(CullResults& results, const SharedRendererScene& scene, int renderFlags, PerformRenderFunction* render);
    // Culls and renders on demand, also when disabled; the device state is
    // kept unless flag 0x10 says otherwise.
    void StandaloneRender(int renderFlags, Shader* replacement, const core::string& tag);
    void StandaloneCustomRender(int renderFlags, Shader* replacement, const core::string& tag,
                                PerformRenderFunction* render);
    void SetupRender(ShaderPassContext& context, int renderFlags);
    void SetupRender(ShaderPassContext& context, const CameraRenderingParams& parameters, int renderFlags);
    void SetRenderTargetAndViewport();
    // True when the bound colour surface is a back buffer.
    bool ApplyRenderTexture();
    void SetActiveVRUsage();
    void SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& parameters);
    static void CalculateMatrixShaderProps(const Matrix4x4f& view, Matrix4x4f& worldToCamera, Matrix4x4f& cameraToWorld);
    void ClearNoSkybox(bool colorOnly);
    // Mode 4 clears nothing; bits as the clear flags and the skybox decide.
    static void ClearFramebuffer(int mode, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox, bool colorOnly);
    void RenderSkybox();
    Material* GetSkyboxMaterial() const;
    void DoRenderPostLayers(const CullResults* results, ShaderPassContext& context, int renderFlags,
                            PostRenderCallback postRender);
    void DoRenderGUILayer(ShaderPassContext& context, int renderFlags);
    // The flares of the flare manager, when an enabled flare layer is on the camera's game object.
    void RenderLensFlares(const Matrix4x4f& worldToCamera);
    bool IsRenderingIntoHDR() const { return m_RenderingIntoHDR; }
    bool IsStandaloneRendering() const { return m_IsStandaloneRendering; }

    // Depth textures of the current render: temporary textures made before the
    // render loop, published to shaders, returned to the pool by CleanupDepthTextures.
    void UpdateDepthTextures(const CullResults& results, const SharedRendererScene& scene, int renderFlags);
    void RenderDepthTexture(const CullResults& results, const SharedRendererScene& scene, ShaderPassContext& context,
                            int renderFlags);
    void RenderDepthNormalsTexture(const CullResults& results, const SharedRendererScene& scene,
                                   ShaderPassContext& context, int renderFlags);
    void CleanupDepthTextures();
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // 1 the active texture, 2 the current target, 3 the depth texture, 4 the
    // depth-normals texture; other types from the current camera stack (null outside one).
    RenderTexture* GetBuiltinRenderTexture(int type) const;
    // The faces of the mask rendered from the camera's position with a 90
    // degree square view into a readable cubemap or a cube render texture;
    // false with the logged reason when the target cannot take them.
    bool StandaloneRenderToCubemap(Texture* target, int faceMask, CustomCullCallback cullCallback, void* userData,
                                   int supersampling);

    void UpdateVelocity();
    void WindowSizeHasChanged();
    void CleanupAfterRendering(const CullResults* results);
    RenderLoop& GetRenderLoop() const { return *m_RenderLoop; }
    // The post effects of the camera's render loop.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    // Either chain has a filter: the camera's stack draws through its intermediate texture.
    bool HasImageFilters() const;
    // The shadow maps of the current render; emptied after rendering.
    ShadowMapCache* GetShadowMapCache() const { return m_ShadowMapCache; }
    // The command buffers attached to the camera's events.
    RenderEventsContext& GetRenderEventsContext() { return m_RenderEvents; }
    // Runs the command buffers of the event, for all eyes.
    void InvokeRenderEventCB(int event, ShaderPassContext& context, RenderNodeQueue& queue);

    static dynamic_array<Camera*>& GetAllCameras();

private:
    Transform* GetTransformPtr() const;
    void AddImageEffectCallbacksOfGameObject();
    bool SendOnPreCullMessage(const CameraCullingParameters& parameters);
    // Calls one of the script camera class's static callback raisers with this
    // camera; nothing when the script runtime lacks it.
    void FireScriptCallback(ScriptingMethodPtr fire);
    void PrepareCullingParameters(const CameraCullingParameters& parameters, RenderingPath path, CullResults& results);
    void PrepareCullingParametersRendererArrays(CullResults& results);
    void PrepareLODCullingData(CullResults& results);
    void PreMultiCustomRender(CullResults& results, int renderFlags);
    // Copies what the camera's own target shows into the stack's intermediate
    // texture, for a first camera that clears no colour.
    void ResolveLastTargetToCurrentTarget();
    void PostMultiCustomRender(int renderFlags);
    void MarkProjectionsDirty()
    {
        m_State.dirtyProjectionMatrix = true;
        m_State.dirtySkyboxProjectionMatrix = true;
    }

    mutable CopiableState m_State;
    bool m_CurrentlyRendering = false;
    bool m_IsRenderingStereo = false;
    bool m_IsStandaloneRendering = false;
    bool m_IsCulling = false;
    bool m_HasNonJitteredProjection = false;
    bool m_RenderLoopFlag = true;
    bool m_TargetTextureApplied = false;
    bool m_RenderingIntoHDR = false;
    int m_RenderingPathInUse = kRenderPathForward;
    RenderLoop* m_RenderLoop = nullptr;
    ShadowMapCache* m_ShadowMapCache = nullptr;
    RenderEventsContext m_RenderEvents{RenderEventsContext::kCameraEventCount};
    RenderTexture* m_CurrentTargetTexture = nullptr;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    Matrix4x4f m_PreviousViewProjection = Matrix4x4f::identity;
    Matrix4x4f m_LastViewProjection = Matrix4x4f::identity;
    Matrix4x4f m_NonJitteredProjection = Matrix4x4f::identity;
};

void RegisterClass_Camera();
