#pragma once
// Single-pass stereo: the per-eye matrices, viewports and scissor rectangles,
// the two images of the stereo globals buffer that shaders read, and the
// draw wrapper that reaches one eye or both by the device's single-pass mode
// and eye mask. What a graphics API does itself goes through
// ISinglePassStereoImpl. Used only on the thread that owns the real device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class GfxDevice;

enum MonoOrStereoscopicEye
{
    kMonoOrStereoscopicEyeLeft = 0,
    kMonoOrStereoscopicEyeRight = 1,
    kMonoOrStereoscopicEyeMono = 2,
};

enum StereoscopicEye
{
    kStereoscopicEyeLeft = 0,
    kStereoscopicEyeRight = 1,
};

enum TargetEyeMask
{
    kTargetEyeMaskNone = 0,
    kTargetEyeMaskLeft = 1,
    kTargetEyeMaskRight = 2,
    kTargetEyeMaskBoth = 3,
};

// 0 off; 1 each draw once per eye; 2 and 3 one draw that the back end takes to both eyes.
enum SinglePassStereo : int
{
    kSinglePassStereoNone = 0,
    kSinglePassStereoSideBySide = 1,
    kSinglePassStereoInstancing = 2,
    kSinglePassStereoMultiview = 3,
};

// The image of the stereo globals buffer; every matrix is a left/right pair.
struct StereoGlobalsConstantBuffer
{
    Matrix4x4f projection[2];
    Matrix4x4f view[2];
    Matrix4x4f inverseView[2];
    Matrix4x4f viewProjection[2];
    Matrix4x4f cameraProjection[2];
    Matrix4x4f cameraInverseProjection[2];
    Matrix4x4f worldToCamera[2];
    Matrix4x4f cameraToWorld[2];
    Vector4f worldSpaceCameraPos[2];
    Vector4f scaleOffset[2];

    static constexpr uint32_t kSize = 1088;
    static const char* const kName;
    static const char* const kInternalName;
    // (size << 32) | name id; made by the shader layer's start-up, 0 before.
    static CbKey kCbKey;
    static CbKey kInternalStereoCbKey;
};
static_assert(sizeof(StereoGlobalsConstantBuffer) == StereoGlobalsConstantBuffer::kSize, "stereo globals layout");

struct StereoEyeIndexConstantBuffer
{
    static constexpr uint32_t kSize = 16;
    static const char* const kName;
    static const char* const kInternalNames[2];
    static CbKey kCbKey;
    static CbKey kInternalStereoCbKeys[2];
};

struct StereoEyeIndicesConstantBuffer
{
    static constexpr uint32_t kSize = 32;
    static const char* const kName;
    static const char* const kInternalName;
    static CbKey kCbKey;
    static CbKey kInternalStereoCbKey;
};

struct DrawCallInfoConstantBuffer
{
    static constexpr uint32_t kSize = 16;
    static const char* const kName;
    static CbKey kCbKey;
};

// The graphics API's half of single-pass stereo.
class ISinglePassStereoImpl
{
public:
    virtual ~ISinglePassStereoImpl() {}
    virtual void SetViewportPlatform(const RectT<int>& rect) = 0;
    virtual void EnableScissorRectsPlatform() = 0;
    virtual void SetScissorRectPlatform(const RectT<int>& rect) = 0;
    virtual void UpdateActiveConstantBuffersPlatform(MonoOrStereoscopicEye eye, bool secondEye) = 0;
    virtual void InitStereoGlobalsBuffersPlatform(int image, int nameID, unsigned long size, const void* data) = 0;
    virtual void SetStereoGlobalsBufferPlatform(int image, const void* data) = 0;
    virtual void SetStereoConstantPlatform(int image, unsigned int byteOffset, const Matrix4x4f& value) = 0;
    virtual void SetStereoConstantPlatform(int image, unsigned int byteOffset, const Vector4f& value) = 0;
    virtual void DrawBufferRangesPlatform(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams,
                                          int streamCount, const DrawBuffersRange* ranges, int rangeCount,
                                          VertexDeclaration* declaration, ShaderChannelMask channels,
                                          unsigned long instanceMultiplier, bool stereoDraw) = 0;

    // Set: the back end binds the eye-indices layout, else the eye-index one.
    bool m_UsesEyeIndicesLayout = false;
};

// Does nothing; serves until a back end installs its own.
class DefaultGfxDeviceImpl : public ISinglePassStereoImpl
{
public:
    void SetViewportPlatform(const RectT<int>&) override {}
    void EnableScissorRectsPlatform() override {}
    void SetScissorRectPlatform(const RectT<int>&) override {}
    void UpdateActiveConstantBuffersPlatform(MonoOrStereoscopicEye, bool) override {}
    void InitStereoGlobalsBuffersPlatform(int, int, unsigned long, const void*) override {}
    void SetStereoGlobalsBufferPlatform(int, const void*) override {}
    void SetStereoConstantPlatform(int, unsigned int, const Matrix4x4f&) override {}
    void SetStereoConstantPlatform(int, unsigned int, const Vector4f&) override {}
    void DrawBufferRangesPlatform(GfxBuffer*, int, const VertexStreamSource*, int, const DrawBuffersRange*, int,
                                  VertexDeclaration*, ShaderChannelMask, unsigned long, bool) override {}

    static DefaultGfxDeviceImpl& Instance();
};

class SinglePassStereoSupportExt
{
public:
    SinglePassStereoSupportExt();

    // A null implementation keeps the current one.
    void InitSinglePassStereoSupport(ISinglePassStereoImpl* impl, GfxDevice* device);

    void SetSinglePassStereo(SinglePassStereo mode);
    // Built-in matrix parameters 0, 1, 4, 5, 16 and 17 (projection, view,
    // world-to-camera, camera-to-world, camera projection and its inverse).
    void SetStereoMatrix(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& matrix);
    // Also 3 (view-projection); other parameters log and leave out alone.
    void GetStereoMatrix(MonoOrStereoscopicEye eye, int param, Matrix4x4f& out) const;
    void UpdateStereoViewProjectionMatrix(MonoOrStereoscopicEye eye, bool cpuOnly);
    void SetStereoViewport(StereoscopicEye eye, const RectT<int>& rect, bool skipPlatform = false);
    RectT<int> GetStereoViewport(StereoscopicEye eye) const { return m_Viewports[eye]; }
    // Left then right.
    void SetStereoScissorRects(const RectT<int>* rects);
    void SaveStereoConstants();
    void RestoreStereoConstants();
    void SetCopyMonoTransformsToStereo(bool copy) { m_CopyMonoTransformsToStereo = copy; }
    bool GetCopyMonoTransformsToStereo() const { return m_CopyMonoTransformsToStereo; }

    // The mono hooks the back ends call after their own matrix setters.
    void AfterSetViewMatrix();
    void AfterSetProjectionMatrix();
    void AfterUpdateViewProjectionMatrix();
    void AfterSetInvertProjectionMatrix();

    void BeforeDrawCallStereo();
    void AfterDrawCallStereo();
    void BeforeSecondEyeDrawCall();
    // The device's draw in single-pass stereo.
    void DrawBuffersStereo(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
                           const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                           ShaderChannelMask channels, unsigned long instanceMultiplier);

    MonoOrStereoscopicEye GetActiveMonoOrStereoscopicEye() const { return m_ActiveEye; }
    // Image 0 is the mono buffer, image 1 the eye pair.
    StereoGlobalsConstantBuffer* GetStereoGlobalsCache(int image) { return &m_Globals[image]; }
    ISinglePassStereoImpl* GetImpl() const { return m_Impl; }
    bool GetStereoDrawFlag() const { return m_StereoDrawFlag; }

private:
    void SetupStereoMatrixParams(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& matrix);
    void SetStereoMatrixCommon(MonoOrStereoscopicEye eye, int param, const Matrix4x4f& matrix);

    StereoGlobalsConstantBuffer m_Globals[2];
    StereoGlobalsConstantBuffer m_Saved;
    RectT<int> m_Viewports[2];
    RectT<int> m_Scissors[2];
    Matrix4x4f m_DeviceProjection[2];
    Matrix4x4f m_View[2];
    Matrix4x4f m_Spare[2];
    Matrix4x4f m_ViewProjection[2];
    Matrix4x4f m_CameraProjection[2];
    Matrix4x4f m_CameraInverseProjection[2];
    Matrix4x4f m_WorldToCamera[2];
    Matrix4x4f m_CameraToWorld[2];
    Matrix4x4f m_Projection[2];
    MonoOrStereoscopicEye m_ActiveEye;
    ISinglePassStereoImpl* m_Impl;
    GfxDevice* m_Device;
    bool m_CopyMonoTransformsToStereo;
    bool m_ConstantsSaved;
    bool m_StereoDrawFlag;
    // The projection and view-projection of the eye a one-eye draw leaves
    // out (-1: none), put back into image 1 after the draw.
    Matrix4x4f m_Hidden[2];
    int m_HiddenEye;
};
