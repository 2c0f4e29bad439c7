// A camera rendered on demand into the six faces of a cubemap from its
// position: each face through a temporary square texture, then copied into a
// cube render texture or read into a readable cubemap.

#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraRenderState.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CubemapOrthoBases.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRendererManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormatSupport.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>

// Renders a camera's surroundings into a cubemap, one 90-degree view per face, all taken from the
// camera's position. The table holds one rotation per face; FaceWorldToCamera turns it into a view
// matrix, and the render method culls and draws with that matrix into a square temporary texture
// before copying the result to the target. Camera fields, render target and device state are
// borrowed for the whole loop, so they are saved before it and put back after it, and the
// temporary goes back to the pool only once the camera no longer points at it.
const float kCubemapOrthoBases[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

namespace
{
constexpr const char* kTemporaryFailure = "Error while rendering to cubemap - failed to get temporary render texture";

// Each table row is one camera axis in world space. For face 0 a point 5 units along +X from the
// position gives the offset (5, 0, 0); the rows (0, 0, -1), (0, -1, 0) and (-1, 0, 0) turn it into
// (0, 0, -5), which is straight ahead because the camera looks down negative z.
Matrix4x4f FaceWorldToCamera(int face, const Vector3f& position)
{
    Matrix4x4f basis;
    basis.SetIdentity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            basis.Get(row, column) = kCubemapOrthoBases[face][row][column];
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    // The translation stands on the right, so a world point is first made relative to the position
    // and then rotated. The other order would rotate about the world origin.
    basis *= translation;
    return basis;
}

// Accepts null, and does nothing once the buffer manager is gone.
void ReleaseTemporary(RenderTexture* texture)
{
    if (texture != nullptr && GetRenderBufferManagerPtr() != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(texture);
}
} // namespace

// Bit i of faceMask selects face i, so a mask of 5 draws faces 0 and 2. The target must be a
// readable Cubemap or a cube RenderTexture. The checks that return false all come before the
// camera or the render state is changed, so a failed call has nothing to restore there.
bool Camera::StandaloneRenderToCubemap(Texture* target, int faceMask, CustomCullCallback cullCallback, void* userData,
                                       int supersampling)
{
    // May be null. The Cubemap branch tests it before asking for formats, and the common test
    // further down covers render texture targets.
    GfxDevice* uncheckedDevice = GetUncheckedGfxDevice();
    Cubemap* cubemap = dynamic_pptr_cast<Cubemap>(target);
    RenderTexture* cubeTexture = dynamic_pptr_cast<RenderTexture>(target);
    RenderTextureFormat format = kRTFormatARGB32;
    if (cubemap != nullptr)
    {
        if (!cubemap->GetIsReadable())
        {
            ErrorStringObject("Unable to render to cubemap, make sure it's marked as'Readable'", 0);
            return false;
        }
        if (uncheckedDevice == nullptr ||
            !IsSupportedReadPixelsFormat(cubemap->GetDataFormat(), uncheckedDevice->GetRenderer()))
        {
            ErrorStringObject("Unsupported texture format to render to cubemap - needs to be RGBA32, ARGB32, RGB24, "
                              "RGBAFloat or RGBAHalf",
                              GetInstanceID());
            return false;
        }
        // The faces are drawn in the device's default format; the cubemap's own format only
        // matters when the pixels are read back.
        format = uncheckedDevice->GetDefaultRTFormat();
    }
    else if (cubeTexture != nullptr)
    {
        if (cubeTexture->GetDimension() != kTexDimCUBE)
        {
            ErrorStringObject("Render texture must be a cubemap", GetInstanceID());
            return false;
        }
        format = cubeTexture->GetColorFormat();
    }
    else
    {
        ErrorStringObject("A valid Cubemap texture or render texture must be provided", GetInstanceID());
        return false;
    }
    // Returns false without logging, unlike the target checks above.
    if (!GetGraphicsCaps().hasRenderToCubemap || uncheckedDevice == nullptr)
        return false;
    GfxDevice& device = *uncheckedDevice;
    bool frameBegun = false;
    // A call made inside a running frame must leave that frame open, so only a frame begun here is
    // ended here.
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        frameBegun = true;
        // The scope object that ends the frame does not exist yet, so this exit has to end it by
        // hand.
        if (!device.IsValidState())
        {
            device.EndFrame();
            return false;
        }
    }
    // Ends a frame begun above on each later return, including the one for a missing temporary. It
    // is declared outside the rendering block, so it runs after the stack state of that block has
    // been torn down.
    struct FrameScope
    {
        GfxDevice& device;
        bool begun;
        ~FrameScope()
        {
            if (begun)
                device.EndFrame();
        }
    } frame{device, frameBegun};

    if (RenderManager* manager = GetRenderManagerPtr())
        manager->UpdateAllRenderers();
    supersampling = std::max(supersampling, 1);
    const int faceSize = target->GetDataWidth();
    // With 256-pixel faces and a supersampling of 2 the temporary is 512 by 512. Values below 1
    // count as 1.
    const int size = faceSize * supersampling;
    RenderBufferManager* pool = GetRenderBufferManagerPtr();
    RenderTexture* temporary =
        pool != nullptr ? pool->GetTempBuffer(size, size, kDepthFormatMin24bits_Stencil, format, 0, 0, 0,
                                              cubeTexture != nullptr ? cubeTexture->GetAntiAliasing() : 1, 0)
                        : nullptr;
    if (temporary == nullptr)
    {
        ErrorStringObject(kTemporaryFailure, GetInstanceID());
        return false;
    }

    ShaderPassContext& context = *g_SharedPassContext;
    CameraRenderOldState old;
    StoreRenderState(old, context);
    // Read before the temporary becomes the target, since that call replaces the value.
    RenderTexture* previousTarget = GetTargetTexture();
    SetTargetTexture(temporary);
    {
        AutoScopedCameraStackRenderingState stackState(*this);

        const int path = m_State.renderingPath;
        const float fieldOfView = m_State.fieldOfView;
        const float aspect = m_State.aspect;
        const bool implicitAspect = m_State.implicitAspect;
        // With 90 degrees and an aspect of 1 the view spans -1 to 1 in both directions at distance
        // 1, as tan 45 is 1. That is exactly one side of a cube, so neighbouring faces meet
        // without gap or overlap.
        m_State.fieldOfView = 90.0f;
        m_State.fieldOfViewBeforeVROverride = 0.0f;
        m_State.aspect = 1.0f;
        m_State.implicitAspect = false;
        // Has to come before CalculateRenderingPath, which inspects the projection matrix and
        // would otherwise see the one from before the field changes.
        MarkProjectionsDirty();
        // Light pre-pass and vertex-lit cameras render their faces forward.
        const RenderingPath calculated = CalculateRenderingPath();
        // The override is written to the camera state because the cull of each face works out the
        // path again from there.
        if (calculated == kRenderPathVertex || calculated == kRenderPathPrePass)
            m_State.renderingPath = kRenderPathForward;

        const Vector3f position = GetPosition();
        const bool userBackface = device.GetUserBackfaceMode();
        device.SetUserBackfaceMode(true);
        if (cubeTexture != nullptr)
            cubeTexture->DiscardContents();

        for (int face = 0; face < 6; ++face)
        {
            if ((faceMask & (1 << face)) == 0)
                continue;
            // Depth texture drawing rebinds this member on the GL back ends, and
            // GetBuiltinRenderTexture hands it out, so it has to name the face's texture before
            // the cull and render start.
            m_CurrentTargetTexture = temporary;
            SetWorldToCameraMatrix(FaceWorldToCamera(face, position));
            if (ScriptableRenderContext::ShouldUseRenderPipeline())
            {
                // The scriptable pipeline draws cameras through its own entry.
            }
            else
            {
                // A new result for each face, as every face looks in another direction and sees
                // other objects.
                CullResults results;
                results.sceneCullParameters.customCullCallback = cullCallback;
                results.sceneCullParameters.customCullUserData = userData;
                // The standalone variant also culls for a disabled camera. With a null replacement
                // the camera's own replacement shader, if it has one, still applies.
                StandaloneCull(nullptr, core::string(), results);
                UpdateVelocity();
                CustomRender(results, context, nullptr, kRenderFlagStandalone | kRenderFlagSetRenderTarget,
                             &DefaultPerformRenderFunction::Instance(), nullptr);
                // The cull picks up intermediate renderers by this camera's instance ID, so those
                // left from one face would be drawn again in the next.
                GetIntermediateRendererManager().ClearIntermediateRenderers(GetInstanceID(), 0);
            }
            if (cubeTexture != nullptr)
            {
                // Binds the face first, since the next call acts on whichever target is current.
                RenderTexture::SetActive(cubeTexture, 0, face, 0, 12);
                device.IgnoreNextUnresolveOnCurrentRenderTarget();
                ImageFilters::Blit(context, temporary, cubeTexture, 0, ImageFilters::GetBlitCopyMaterial(), -1,
                                   ImageFilters::kBlitSetRenderTarget, face, Vector2f(1, 1), Vector2f(0, 0));
            }
            else if (supersampling < 2)
            {
                // ReadPixels takes its data from the active render texture. Temporary and face
                // have the same size here, so no scaling is needed.
                RenderTexture::SetActive(temporary);
                cubemap->ReadPixels(face, 0, 0, faceSize, faceSize, 0, 0, device.GetInvertProjectionMatrix(), false);
            }
            else
            {
                // The enlarged picture is first scaled down to the face size, since ReadPixels
                // copies a rectangle without scaling. No depth buffer is needed for a plain copy.
                RenderTexture* small =
                    pool->GetTempBuffer(faceSize, faceSize, kDepthFormatNone, format, 0, 0, 0, 1, 0);
                if (small == nullptr)
                {
                    ErrorStringObject(kTemporaryFailure, GetInstanceID());
                    // Skips only this face; the remaining ones are still tried.
                    continue;
                }
                ImageFilters::Blit(context, temporary, small, 0, Vector2f(1, 1), Vector2f(0, 0), false);
                RenderTexture::SetActive(small);
                cubemap->ReadPixels(face, 0, 0, faceSize, faceSize, 0, 0, device.GetInvertProjectionMatrix(), false);
                ReleaseTemporary(small);
            }
        }

        m_State.renderingPath = path;
        ResetWorldToCameraMatrix();
        m_State.fieldOfView = fieldOfView;
        m_State.aspect = aspect;
        m_State.implicitAspect = implicitAspect;
        // Follows the restored field of view and aspect, so that the next projection is built from
        // them.
        MarkProjectionsDirty();
        SetTargetTexture(previousTarget);
        RestoreRenderState(old, context);
        device.SetUserBackfaceMode(userBackface);
        // Released only after the camera has its previous target back, because the pool may hand
        // the texture to someone else at once.
        ReleaseTemporary(temporary);
        if (cubemap != nullptr)
        {
            cubemap->SetStoredColorSpace(kTexColorSpaceSRGB);
            // Runs once after the loop, so all the faces read back are passed on together.
            cubemap->UpdateImageData();
        }
    }
    return true;
}
