/*
 * Keeps the per-eye matrices, viewports and scissor rectangles for single-pass stereo and issues
 * the draws for the eyes. There are two constant images: m_Globals[0] holds the mono values,
 * m_Globals[1] the left and right eye together. Setting a matrix writes a CPU copy for
 * GetStereoMatrix, then the image, then the platform buffer through m_Impl.
 * InitSinglePassStereoSupport must run first, because the device pointer is null until then.
 * BeforeDrawCallStereo and AfterDrawCallStereo go around a draw: they blank out an eye the mask
 * excludes and bring it back.
 */
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyHooks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PluginInterface/PluginInterface.h"

#include <cstring>

const char* const StereoGlobalsConstantBuffer::kName = "VorlaStereoGlobals";
const char* const StereoGlobalsConstantBuffer::kInternalName = "VorlaStereoGlobals_LeftRight";
const char* const StereoEyeIndexConstantBuffer::kName = "VorlaStereoEyeIndex";
const char* const StereoEyeIndexConstantBuffer::kInternalNames[2] = { "VorlaEyeIndex_Left", "VorlaEyeIndex_Right" };
const char* const StereoEyeIndicesConstantBuffer::kName = "VorlaStereoEyeIndices";
const char* const StereoEyeIndicesConstantBuffer::kInternalName = "VorlaStereoEyeIndices_LeftRight";
const char* const DrawCallInfoConstantBuffer::kName = "VorlaDrawCallInfo";
CbKey StereoGlobalsConstantBuffer::kCbKey = 0;
CbKey StereoGlobalsConstantBuffer::kInternalStereoCbKey = 0;
CbKey StereoEyeIndexConstantBuffer::kCbKey = 0;
CbKey StereoEyeIndexConstantBuffer::kInternalStereoCbKeys[2] = { 0, 0 };
CbKey StereoEyeIndicesConstantBuffer::kCbKey = 0;
CbKey StereoEyeIndicesConstantBuffer::kInternalStereoCbKey = 0;
CbKey DrawCallInfoConstantBuffer::kCbKey = 0;

namespace
{
// Byte offsets of the left-eye entries; the right eye's follow 64 bytes on.
enum : unsigned
{
    // These offsets must agree with the layout of StereoGlobalsConstantBuffer, because the whole
    // struct is handed over at set-up and on restore while single values are written by offset.
    // Each matrix pair takes 128 bytes, so the right eye's view sits at 128 + 64 = 192.
    kProjectionOffset = 0,
    kViewOffset = 128,
    kInverseViewOffset = 256,
    kViewProjectionOffset = 384,
    kCameraProjectionOffset = 512,
    kCameraInverseProjectionOffset = 640,
    kWorldToCameraOffset = 768,
    kCameraToWorldOffset = 896,
    // These are four-float vectors, not matrices: the right eye's position follows 16 bytes on, at
    // 1040.
    kCameraPositionOffset = 1024,
};

// Built-in matrix parameters.
enum : int
{
    kParamProjection = 0,
    kParamView = 1,
    // Can be read through GetStereoMatrix but not set, as it is derived from projection and view.
    kParamViewProjection = 3,
    kParamWorldToCamera = 4,
    kParamCameraToWorld = 5,
    kParamCameraProjection = 16,
    kParamCameraInverseProjection = 17,
};

int NameToID(const char* name)
{
    const GfxShaderPropertyHooks& hooks = GetGfxShaderPropertyHooks();
    return hooks.nameToID != nullptr ? hooks.nameToID(name) : -1;
}

// Packs the size into the high 32 bits and the name id into the low 32: size 32 with id 7 gives
// 0x0000002000000007. The cast to uint32_t matters for an id of -1, which would otherwise
// sign-extend and overwrite the size with ones.
CbKey KeyOf(const char* name, uint32_t size)
{
    return (uint64_t(size) << 32) | uint32_t(NameToID(name));
}

// The place of an eye: the mono eye uses the left one.
int PlaceOf(MonoOrStereoscopicEye eye)
{
    return eye == kMonoOrStereoscopicEyeRight ? 1 : 0;
}

// Mono values live in image 0, both real eyes in image 1. Together with PlaceOf this means that
// mono and left share place 0 but not an image.
int ImageOf(MonoOrStereoscopicEye eye)
{
    return eye == kMonoOrStereoscopicEyeMono ? 0 : 1;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out *= b;
    return out;
}

Matrix4x4f Zero()
{
    Matrix4x4f m;
    memset(&m, 0, sizeof(m));
    return m;
}
} // namespace

DefaultGfxDeviceImpl& DefaultGfxDeviceImpl::Instance()
{
    static DefaultGfxDeviceImpl instance;
    return instance;
}

SinglePassStereoSupportExt::SinglePassStereoSupportExt()
    : m_ActiveEye(kMonoOrStereoscopicEyeMono), m_Impl(&DefaultGfxDeviceImpl::Instance()), m_Device(nullptr),
      m_CopyMonoTransformsToStereo(false), m_ConstantsSaved(false), m_StereoDrawFlag(true), m_HiddenEye(-1)
{
    memset(m_Globals, 0, sizeof(m_Globals));
    memset(&m_Saved, 0, sizeof(m_Saved));
    Matrix4x4f* const cpu[] = { m_DeviceProjection, m_View, m_Spare, m_ViewProjection, m_CameraProjection,
                                m_CameraInverseProjection, m_WorldToCamera, m_CameraToWorld, m_Projection };
    for (Matrix4x4f* pair : cpu)
        memset(pair, 0, 2 * sizeof(Matrix4x4f));
    memset(m_Hidden, 0, sizeof(m_Hidden));
}

void SinglePassStereoSupportExt::InitSinglePassStereoSupport(ISinglePassStereoImpl* impl, GfxDevice* device)
{
    // A null implementation keeps the one already in place, which is the default after
    // construction; device must not be null.
    if (impl != nullptr)
        m_Impl = impl;
    m_Device = device;

    m_Globals[0].scaleOffset[0] = m_Globals[0].scaleOffset[1] = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    m_Impl->InitStereoGlobalsBuffersPlatform(0, NameToID(StereoGlobalsConstantBuffer::kName),
                                             StereoGlobalsConstantBuffer::kSize, &m_Globals[0]);
    // Read as x and y scale, then x and y offset, each eye takes half the width: a horizontal 0.5
    // becomes 0.25 for the left eye and 0.75 for the right.
    m_Globals[1].scaleOffset[0] = Vector4f(0.5f, 1.0f, 0.0f, 0.0f);
    m_Globals[1].scaleOffset[1] = Vector4f(0.5f, 1.0f, 0.5f, 0.0f);
    m_Impl->InitStereoGlobalsBuffersPlatform(1, NameToID(StereoGlobalsConstantBuffer::kInternalName),
                                             StereoGlobalsConstantBuffer::kSize, &m_Globals[1]);
    const int pair = NameToID(StereoGlobalsConstantBuffer::kInternalName);
    // One buffer holds both eyes, so the same id is passed for left and right; the integer
    // eye-index branch below has a buffer per eye and passes two ids.
    device->SetStereoConstantBuffers(pair, pair, NameToID(StereoGlobalsConstantBuffer::kName),
                                     StereoGlobalsConstantBuffer::kSize);

    if (m_Impl->m_UsesEyeIndicesLayout)
    {
        // The eight floats form two groups of four, one per eye: the first group is the left eye's
        // index 0, the second the right eye's index 1. The mono buffer holds zeros in both.
        const float zeros[8] = {};
        const float indices[8] = { 0, 0, 0, 0, 1, 1, 1, 1 };
        device->UpdateConstantBuffer(KeyOf(StereoEyeIndicesConstantBuffer::kName, 32), zeros, 32);
        device->UpdateConstantBuffer(KeyOf(StereoEyeIndicesConstantBuffer::kInternalName, 32), indices, 32);
        const int both = NameToID(StereoEyeIndicesConstantBuffer::kInternalName);
        device->SetStereoConstantBuffers(both, both, NameToID(StereoEyeIndicesConstantBuffer::kName), 32);
    }
    else
    {
        const int32_t zeros[4] = {};
        const int32_t left[4] = { 0, 0, 0, 0 };
        const int32_t right[4] = { 1, 0, 0, 0 };
        device->UpdateConstantBuffer(KeyOf(StereoEyeIndexConstantBuffer::kName, 16), zeros, 16);
        device->UpdateConstantBuffer(KeyOf(StereoEyeIndexConstantBuffer::kInternalNames[0], 16), left, 16);
        device->UpdateConstantBuffer(KeyOf(StereoEyeIndexConstantBuffer::kInternalNames[1], 16), right, 16);
        device->SetStereoConstantBuffers(NameToID(StereoEyeIndexConstantBuffer::kInternalNames[0]),
                                         NameToID(StereoEyeIndexConstantBuffer::kInternalNames[1]),
                                         NameToID(StereoEyeIndexConstantBuffer::kName), 16);
    }

    device->SetSinglePassStereo(kSinglePassStereoNone);
    m_ActiveEye = kMonoOrStereoscopicEyeMono;
    device->SetSinglePassStereoEyeMask(kTargetEyeMaskBoth);
    m_ConstantsSaved = false;
}

void SinglePassStereoSupportExt::SetSinglePassStereo(SinglePassStereo mode)
{
    switch (mode)
    {
        case kSinglePassStereoSideBySide:
            m_Impl->SetViewportPlatform(m_Device->GetStereoViewport(kStereoscopicEyeLeft));
            m_ActiveEye = kMonoOrStereoscopicEyeLeft;
            break;
        case kSinglePassStereoInstancing:
        case kSinglePassStereoMultiview:
            m_ActiveEye = kMonoOrStereoscopicEyeLeft;
            break;
        default:
            // This test needs the old mode, so the device is told the new one only after the
            // switch. Leaving side-by-side puts back the device's ordinary viewport in place of
            // one eye's.
            if (m_Device->GetSinglePassStereoMode() == kSinglePassStereoSideBySide)
                m_Impl->SetViewportPlatform(m_Device->GetPlatformAdjustedViewport());
            m_ActiveEye = kMonoOrStereoscopicEyeMono;
            break;
    }
    m_Device->SetSinglePassStereoMode(mode);
    m_Device->SetViewportChanged(true);
}

// Writes the CPU copies first, then the constant image. A new view refreshes the combined matrix
// and a new projection does not, so set an eye's projection before its view. A parameter that is
// not supported is reported by both steps, so one bad call logs two errors.
void SinglePassStereoSupportExt::SetStereoMatrix(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& matrix)
{
    SetupStereoMatrixParams(eye, param, matrix);
    SetStereoMatrixCommon(eye, param, matrix);
}

void SinglePassStereoSupportExt::SetupStereoMatrixParams(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& m)
{
    const int e = PlaceOf(eye);
    switch (param)
    {
        case kParamProjection:
            // Two copies are kept: the matrix as given, which GetStereoMatrix returns, and one
            // converted in place for the device, which goes into the view-projection product.
            m_Projection[e] = m;
            m_DeviceProjection[e] = m;
            m_Device->CalculateDeviceProjectionMatrix(m_DeviceProjection[e], GetGraphicsCaps().usesOpenGLTextureCoords,
                                                      m_Device->GetInvertProjectionMatrix());
            break;
        case kParamView:
            m_View[e] = m;
            UpdateStereoViewProjectionMatrix(eye, false);
            break;
        case kParamWorldToCamera:
            m_WorldToCamera[e] = m;
            break;
        case kParamCameraToWorld:
            m_CameraToWorld[e] = m;
            break;
        case kParamCameraProjection:
            m_CameraProjection[e] = m;
            break;
        case kParamCameraInverseProjection:
            m_CameraInverseProjection[e] = m;
            break;
        default:
            ErrorString("Trying to set an unsupported stereo matrix.");
            return;
    }
    // With copying on, a mono view also becomes the view of both eyes. The two products are
    // refreshed on the CPU only, each with its own eye's projection, and image 1 keeps its values.
    if (eye == kMonoOrStereoscopicEyeMono && m_CopyMonoTransformsToStereo && param == kParamView)
    {
        m_View[0] = m_View[1] = m;
        UpdateStereoViewProjectionMatrix(kMonoOrStereoscopicEyeLeft, true);
        UpdateStereoViewProjectionMatrix(kMonoOrStereoscopicEyeRight, true);
    }
}

void SinglePassStereoSupportExt::SetStereoMatrixCommon(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& m)
{
    const int image = ImageOf(eye);
    const int e = PlaceOf(eye);
    const unsigned eyeOffset = unsigned(e) * 64;
    StereoGlobalsConstantBuffer& g = m_Globals[image];
    switch (param)
    {
        case kParamProjection:
            g.projection[e] = m;
            m_Device->CalculateDeviceProjectionMatrix(g.projection[e], GetGraphicsCaps().usesOpenGLTextureCoords,
                                                      m_Device->GetInvertProjectionMatrix());
            m_Impl->SetStereoConstantPlatform(image, kProjectionOffset + eyeOffset, g.projection[e]);
            break;
        case kParamView:
            g.view[e] = m;
            InvertMatrix4x4_General3D(m, g.inverseView[e]);
            m_Impl->SetStereoConstantPlatform(image, kViewOffset + eyeOffset, g.view[e]);
            m_Impl->SetStereoConstantPlatform(image, kInverseViewOffset + eyeOffset, g.inverseView[e]);
            m_Impl->SetStereoConstantPlatform(image, kViewProjectionOffset + eyeOffset, g.viewProjection[e]);
            // Has to run after g.view is stored, because the product is taken from the image's own
            // projection and view.
            UpdateStereoViewProjectionMatrix(eye, false);
            break;
        case kParamWorldToCamera:
            g.worldToCamera[e] = m;
            m_Impl->SetStereoConstantPlatform(image, kWorldToCameraOffset + eyeOffset, g.worldToCamera[e]);
            break;
        case kParamCameraProjection:
            g.cameraProjection[e] = m;
            m_Impl->SetStereoConstantPlatform(image, kCameraProjectionOffset + eyeOffset, g.cameraProjection[e]);
            break;
        case kParamCameraInverseProjection:
            g.cameraInverseProjection[e] = m;
            m_Impl->SetStereoConstantPlatform(image, kCameraInverseProjectionOffset + eyeOffset,
                                              g.cameraInverseProjection[e]);
            break;
        case kParamCameraToWorld:
            g.cameraToWorld[e] = m;
            m_Impl->SetStereoConstantPlatform(image, kCameraToWorldOffset + eyeOffset, g.cameraToWorld[e]);
            // Elements 12 to 14 are the translation of the camera-to-world matrix, which is the
            // camera's world position: a camera moved to (1, 2, 3) gives (1, 2, 3, 1).
            g.worldSpaceCameraPos[e] = Vector4f(m.m_Data[12], m.m_Data[13], m.m_Data[14], 1.0f);
            m_Impl->SetStereoConstantPlatform(image, kCameraPositionOffset + unsigned(e) * 16, g.worldSpaceCameraPos[e]);
            break;
        default:
            ErrorString("Invalid param to SetStereoMatrix()");
            break;
    }
}

// Computes projection times view from two separate sources: the CPU product from
// m_DeviceProjection and m_View, the image's from its own entries. For mono the CPU result lands
// in the left place, while the image result goes to image 0.
void SinglePassStereoSupportExt::UpdateStereoViewProjectionMatrix(MonoOrStereoscopicEye eye, bool cpuOnly)
{
    const int e = PlaceOf(eye);
    m_ViewProjection[e] = Multiply(m_DeviceProjection[e], m_View[e]);
    if (cpuOnly)
        return;
    const int image = ImageOf(eye);
    StereoGlobalsConstantBuffer& g = m_Globals[image];
    g.viewProjection[e] = Multiply(g.projection[e], g.view[e]);
    m_Impl->SetStereoConstantPlatform(image, kViewProjectionOffset + unsigned(e) * 64, g.viewProjection[e]);
}

// Answers from the CPU copies, where mono and left share an entry, so either returns whichever was
// set last. An unsupported parameter logs an error and leaves out unchanged.
void SinglePassStereoSupportExt::GetStereoMatrix(MonoOrStereoscopicEye eye, int param, Matrix4x4f& out) const
{
    const int e = PlaceOf(eye);
    switch (param)
    {
        case kParamProjection: out = m_Projection[e]; break;
        case kParamView: out = m_View[e]; break;
        case kParamViewProjection: out = m_ViewProjection[e]; break;
        case kParamWorldToCamera: out = m_WorldToCamera[e]; break;
        case kParamCameraToWorld: out = m_CameraToWorld[e]; break;
        case kParamCameraProjection: out = m_CameraProjection[e]; break;
        case kParamCameraInverseProjection: out = m_CameraInverseProjection[e]; break;
        default: ErrorString("Trying to get an unsupported stereo matrix."); break;
    }
}

// Copies the device's built-in matrices as they stand, so it must run after the device has updated
// them. Like the related functions below, it writes the first place of image 0 and leaves the CPU
// copies alone.
void SinglePassStereoSupportExt::AfterSetViewMatrix()
{
    const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    StereoGlobalsConstantBuffer& g = m_Globals[0];
    g.view[0] = values.matrices[kShaderMatView];
    g.inverseView[0] = values.matrices[kShaderMatInvView];
    g.viewProjection[0] = values.matrices[kShaderMatViewProj];
    m_Impl->SetStereoConstantPlatform(0, kViewOffset, g.view[0]);
    m_Impl->SetStereoConstantPlatform(0, kInverseViewOffset, g.inverseView[0]);
    m_Impl->SetStereoConstantPlatform(0, kViewProjectionOffset, g.viewProjection[0]);
}

void SinglePassStereoSupportExt::AfterSetProjectionMatrix()
{
    StereoGlobalsConstantBuffer& g = m_Globals[0];
    g.projection[0] = m_Device->GetBuiltinParamValues().matrices[kShaderMatProj];
    m_Impl->SetStereoConstantPlatform(0, kProjectionOffset, g.projection[0]);
}

void SinglePassStereoSupportExt::AfterUpdateViewProjectionMatrix()
{
    StereoGlobalsConstantBuffer& g = m_Globals[0];
    g.viewProjection[0] = m_Device->GetBuiltinParamValues().matrices[kShaderMatViewProj];
    m_Impl->SetStereoConstantPlatform(0, kViewProjectionOffset, g.viewProjection[0]);
}

// Inverting the projection changes the projection and its product with the view, but not the view
// itself, so just those two are copied again.
void SinglePassStereoSupportExt::AfterSetInvertProjectionMatrix()
{
    AfterSetProjectionMatrix();
    AfterUpdateViewProjectionMatrix();
}

void SinglePassStereoSupportExt::SetStereoViewport(StereoscopicEye eye, const RectT<int>& rect, bool skipPlatform)
{
    m_Viewports[eye] = rect;
    // The rectangle is stored in every case, but reaches the platform at once only in side-by-side
    // mode and for the active eye. The other eye's is applied when BeforeSecondEyeDrawCall
    // switches to it.
    if (skipPlatform || m_Device->GetSinglePassStereoMode() != kSinglePassStereoSideBySide ||
        int(m_ActiveEye) != int(eye))
        return;
    m_Impl->SetViewportPlatform(m_Device->GetStereoViewport(eye));
}

void SinglePassStereoSupportExt::SetStereoScissorRects(const RectT<int>* rects)
{
    m_Impl->EnableScissorRectsPlatform();
    m_Scissors[0] = rects[0];
    m_Scissors[1] = rects[1];
    // Without an active eye there is no rectangle to choose.
    if (m_ActiveEye != kMonoOrStereoscopicEyeMono)
        m_Impl->SetScissorRectPlatform(m_Scissors[m_ActiveEye]);
}

// There is room for one copy, and it covers image 1 only: a second save replaces the first, and
// the mono values are not kept.
void SinglePassStereoSupportExt::SaveStereoConstants()
{
    m_Saved = m_Globals[1];
    m_ConstantsSaved = true;
}

void SinglePassStereoSupportExt::RestoreStereoConstants()
{
    m_Globals[1] = m_Saved;
    m_Impl->SetStereoGlobalsBufferPlatform(1, &m_Saved);
    m_ConstantsSaved = false;
}

void SinglePassStereoSupportExt::BeforeDrawCallStereo()
{
    const uint32_t mask = m_Device->GetSinglePassStereoEyeMask();
    const int mode = m_Device->GetSinglePassStereoMode();
    // Instancing and multiview cover both eyes with one draw, so an eye cannot be left out by
    // skipping a draw; it is hidden through its matrices instead.
    if (mask != kTargetEyeMaskBoth && (mode == kSinglePassStereoInstancing || mode == kSinglePassStereoMultiview))
    {
        // False for the left eye alone, which makes an instanced DrawBuffersStereo draw without
        // stereo; the right eye alone still draws in stereo, with the left blanked.
        m_StereoDrawFlag = mask != kTargetEyeMaskLeft;
        // The eye left out draws nowhere; its values wait beside the image until after the draw.
        const int hidden = (mask & kTargetEyeMaskLeft) != 0 ? 1 : 0;
        StereoGlobalsConstantBuffer& g = m_Globals[1];
        m_Hidden[0] = g.projection[hidden];
        m_Hidden[1] = g.viewProjection[hidden];
        // A zero matrix sends each vertex to clip position (0, 0, 0, 0), so the triangles cover no
        // pixels.
        g.projection[hidden] = Zero();
        g.viewProjection[hidden] = Zero();
        m_Impl->SetStereoConstantPlatform(1, kProjectionOffset + unsigned(hidden) * 64, g.projection[hidden]);
        m_Impl->SetStereoConstantPlatform(1, kViewProjectionOffset + unsigned(hidden) * 64, g.viewProjection[hidden]);
        m_HiddenEye = hidden;
        if (mask == kTargetEyeMaskRight)
        {
            m_Impl->SetViewportPlatform(m_Viewports[1]);
            if (m_Device->IsScissorEnabled())
                m_Impl->SetScissorRectPlatform(m_Scissors[1]);
        }
    }
    m_Impl->UpdateActiveConstantBuffersPlatform(m_ActiveEye, false);
}

// Mask and mode must be the same as in BeforeDrawCallStereo: if the mask has gone back to both
// eyes by now, this returns early and the hidden eye's matrices stay zero.
void SinglePassStereoSupportExt::AfterDrawCallStereo()
{
    const uint32_t mask = m_Device->GetSinglePassStereoEyeMask();
    const int mode = m_Device->GetSinglePassStereoMode();
    if (mask == kTargetEyeMaskBoth || (mode != kSinglePassStereoInstancing && mode != kSinglePassStereoMultiview))
        return;
    m_StereoDrawFlag = true;
    if (m_HiddenEye >= 0)
    {
        StereoGlobalsConstantBuffer& g = m_Globals[1];
        g.projection[m_HiddenEye] = m_Hidden[0];
        g.viewProjection[m_HiddenEye] = m_Hidden[1];
        m_Impl->SetStereoConstantPlatform(1, kProjectionOffset + unsigned(m_HiddenEye) * 64, g.projection[m_HiddenEye]);
        m_Impl->SetStereoConstantPlatform(1, kViewProjectionOffset + unsigned(m_HiddenEye) * 64,
                                          g.viewProjection[m_HiddenEye]);
        m_HiddenEye = -1;
    }
    if (mask == kTargetEyeMaskRight)
    {
        m_Impl->SetViewportPlatform(m_Viewports[0]);
        if (m_Device->IsScissorEnabled())
            m_Impl->SetScissorRectPlatform(m_Scissors[0]);
    }
}

void SinglePassStereoSupportExt::BeforeSecondEyeDrawCall()
{
    // The active eye is not flipped back after the draw, so the viewport, scissor and constants
    // set here remain the current ones.
    m_ActiveEye = m_ActiveEye == kMonoOrStereoscopicEyeLeft ? kMonoOrStereoscopicEyeRight : kMonoOrStereoscopicEyeLeft;
    m_Impl->SetViewportPlatform(m_Viewports[m_ActiveEye]);
    if (m_Device->IsScissorEnabled())
        m_Impl->SetScissorRectPlatform(m_Scissors[m_ActiveEye]);
    m_Impl->UpdateActiveConstantBuffersPlatform(m_ActiveEye, true);
}

void SinglePassStereoSupportExt::DrawBuffersStereo(GfxBuffer* indexBuffer, int indexStride,
                                                   const VertexStreamSource* streams, int streamCount,
                                                   const DrawBuffersRange* ranges, int rangeCount,
                                                   VertexDeclaration* declaration, ShaderChannelMask channels,
                                                   unsigned long instanceMultiplier)
{
    auto draw = [&](bool stereo) {
        m_Impl->DrawBufferRangesPlatform(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount,
                                         declaration, channels, instanceMultiplier, stereo);
    };
    const int mode = m_Device->GetSinglePassStereoMode();
    // A mode past multiview draws nothing.
    if (mode > kSinglePassStereoMultiview)
        return;
    if (mode == kSinglePassStereoInstancing)
    {
        draw(m_StereoDrawFlag);
        return;
    }
    if (mode != kSinglePassStereoSideBySide)
    {
        draw(false);
        return;
    }
    const uint32_t mask = m_Device->GetSinglePassStereoEyeMask();
    if (mask == kTargetEyeMaskBoth && PluginsIssueRenderingExtQuery(8, kGfxDeviceRenderingExtQueryAny))
    {
        draw(false);
        return;
    }
    auto bitOf = [](MonoOrStereoscopicEye eye) { return eye == kMonoOrStereoscopicEyeRight ? 2u : 1u; };
    // Starts with the eye that is already active. With both bits set and left active, the order is
    // left, right, and right stays active; the next call then draws right, left. With the left bit
    // alone and right active, the first draw is skipped, and the switch to left and its draw
    // follow.
    if ((mask & bitOf(m_ActiveEye)) != 0)
        draw(false);
    const MonoOrStereoscopicEye other =
        m_ActiveEye == kMonoOrStereoscopicEyeRight ? kMonoOrStereoscopicEyeLeft : kMonoOrStereoscopicEyeRight;
    if ((mask & bitOf(other)) == 0)
        return;
    BeforeSecondEyeDrawCall();
    draw(false);
}
