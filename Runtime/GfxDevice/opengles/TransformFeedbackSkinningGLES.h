#pragma once
// Skinning on the GPU through transform feedback: a generated vertex
// program weights each vertex by its bone matrices and captures position,
// normal and tangent into the destination buffer with rasterisation off.
// Bone matrices reach the program as plain uniforms, a uniform buffer or a
// float texture. Only runs where the capabilities report GPU skinning.
// The thread that owns the GL context only.

#include "Runtime/GfxDevice/GfxComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <GLES3/gl32.h>

#include <cstdint>

class Matrix4x4f;

// Where a pose buffer keeps its bones: 12 floats each, the first three
// rows of the bone's matrix.
class TFBoneDataMethod
{
public:
    enum Kind { kUniform = 0, kUniformBuffer = 1, kTexture = 2 };

    explicit TFBoneDataMethod(Kind kind) : m_Kind(kind) {}
    virtual ~TFBoneDataMethod() {}
    TFBoneDataMethod(const TFBoneDataMethod&) = delete;
    TFBoneDataMethod& operator=(const TFBoneDataMethod&) = delete;

    virtual float* MapBoneBuffer(int floatCount) = 0;
    virtual void UnmapBoneBuffer() = 0;
    // location: the program's bone-data location (uniform methods).
    virtual void BindForRendering(GLint location) = 0;
    virtual void DoneRendering() = 0;
    virtual bool IsBoneCountSupported(int count) const = 0;

    Kind GetKind() const { return m_Kind; }

private:
    Kind m_Kind;
};

class UniformTFMethod : public TFBoneDataMethod
{
public:
    UniformTFMethod() : TFBoneDataMethod(kUniform) {}
    ~UniformTFMethod() override;
    float* MapBoneBuffer(int floatCount) override;
    void UnmapBoneBuffer() override {}
    void BindForRendering(GLint location) override;
    void DoneRendering() override {}
    bool IsBoneCountSupported(int count) const override;
    static bool IsSupported(int count);

private:
    float* m_Floats = nullptr;
    int m_FloatCount = 0;
};

class DataBufferGLES;

class UniformBufferTFMethod : public TFBoneDataMethod
{
public:
    UniformBufferTFMethod() : TFBoneDataMethod(kUniformBuffer) {}
    ~UniformBufferTFMethod() override;
    float* MapBoneBuffer(int floatCount) override;
    void UnmapBoneBuffer() override;
    void BindForRendering(GLint location) override;
    void DoneRendering() override {}
    bool IsBoneCountSupported(int count) const override { return IsSupported(count); }
    static bool IsSupported(int count);

    DataBufferGLES* GetBuffer() const { return m_Buffer; }

private:
    DataBufferGLES* m_Buffer = nullptr;
    int m_MappedBytes = 0;
};

class TextureTFMethod : public TFBoneDataMethod
{
public:
    static constexpr int kTextureCount = 3;

    TextureTFMethod() : TFBoneDataMethod(kTexture) {}
    ~TextureTFMethod() override;
    float* MapBoneBuffer(int floatCount) override;
    void UnmapBoneBuffer() override;
    void BindForRendering(GLint location) override;
    // The next draw reads the next texture.
    void DoneRendering() override;
    bool IsBoneCountSupported(int count) const override;

    int GetCurrent() const { return m_Current; }
    GLuint GetTexture(int index) const { return m_Textures[index]; }
    int GetRows(int index) const { return m_Rows[index]; }

private:
    GLuint m_Textures[kTextureCount] = {};
    int m_Rows[kTextureCount] = {};
    int m_Current = 0;
    // A draw has read the current texture since its upload.
    bool m_Drawn = false;
    float* m_Staging = nullptr;
    int m_StagingFloats = 0;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    TransformFeedbackSkinPoseBuffer() = default;
    ~TransformFeedbackSkinPoseBuffer() override;
    TransformFeedbackSkinPoseBuffer(const TransformFeedbackSkinPoseBuffer&) = delete;
    TransformFeedbackSkinPoseBuffer& operator=(const TransformFeedbackSkinPoseBuffer&) = delete;

    // The count stored is rounded up to a multiple of 8.
    int GetBoneCount() const override { return m_BoneCount; }
    // Keeps the method while it supports the new count, else chooses again.
    void Update(const Matrix4x4f* matrices, int boneCount);
    TFBoneDataMethod* GetMethod() const { return m_Method; }

private:
    int m_BoneCount = 0;
    TFBoneDataMethod* m_Method = nullptr;
};

namespace TransformFeedbackSkinning
{
// Queues one skinning; with flush every queued one runs, by program.
void SkinMesh(const VertexStreamSource& source, GfxBuffer* skin, TransformFeedbackSkinPoseBuffer* pose, GfxBuffer* destination,
              int vertexCount, int bonesPerVertex, ShaderChannelMask channels, bool flush);
// Deletes the shared fragment shader and every cached program.
void CleanupTransformFeedbackShaders();
// The cached program count and the queued operation count.
size_t GetProgramCount();
size_t GetQueuedCount();
// The cache key of a skinning: channels, bones per vertex, method and bone count.
uint64_t ProgramKey(ShaderChannelMask channels, int bonesPerVertex, int methodKind, int boneCount);
} // namespace TransformFeedbackSkinning
