// Transform-feedback skinning on llvmpipe with the GPU-skinning capability
// switched on (the product leaves it off): bone rounding, the choice of the
// bone-data method, and skinned vertices against a matrix palette applied
// by hand.

#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestDevice.h"
#include "Tests/Support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Builds small meshes, bone palettes and skin weights on the CPU, has the device skin them, and
// compares the buffer it wrote with the same sums worked out in plain C++. The fixture owns the
// poses and buffers a test makes and frees them while the device still exists. A test first sets
// the capability limits, then makes a pose, because the limits decide which bone-data method the
// pose gets. Draws are queued and reach their destination only when a call asks for a flush, so
// results are read back after that.
constexpr ShaderChannelMask kPosition = 1u << 0;
constexpr ShaderChannelMask kNormal = 1u << 1;
constexpr ShaderChannelMask kTangent = 1u << 7;
// Floats of one full source vertex: 3 for the position, 3 for the normal and 4 for the tangent.
// Expected writes the same layout, so both are indexed with this stride.
constexpr int kVertexFloats = 10;

// One bone as three rows of four: the affine part of its matrix.
struct Bone
{
    float rows[3][4];
};

// No bone is the identity and neighbours differ in angle, scale and translation, so a wrong index
// or a swapped row shows in the result. Bone 1 turns by 0.6 radians, scales by 1.125 and moves by
// (0.5, -0.25, 2).
Bone MakeBone(int i)
{
    // A rotation about z by a bone-dependent angle, a scale and a translation.
    const float angle = 0.3f * static_cast<float>(i + 1);
    // Cycles through 1, 1.125 and 1.25.
    const float scale = 1.0f + 0.125f * static_cast<float>(i % 3);
    const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
    Bone bone = { { { c, -s, 0.0f, 0.5f * i }, { s, c, 0.0f, -0.25f * i }, { 0.0f, 0.0f, scale, 1.0f + i } } };
    return bone;
}

// Turns the three rows into a full matrix: row r, column c lands in element c * 4 + r, so the
// translation in column 3 ends up in elements 12 to 14.
Matrix4x4f ToMatrix(const Bone& bone)
{
    // Storage is column-major.
    float data[16] = {};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            data[c * 4 + r] = bone.rows[r][c];
    // The row a Bone leaves out is (0, 0, 0, 1); its zeros come from the initialiser.
    data[15] = 1.0f;
    return Matrix4x4f(data);
}

// Influences of one vertex in their widest form, always four slots. PackSkin cuts them down to the
// number of bones a case uses.
struct SkinVertex
{
    float weights[4];
    int32_t indices[4];
};

class TransformFeedbackSkinningTest : public GLESTestDevice
{
protected:
    void SetUp() override
    {
        GLESTestDevice::SetUp();
        // Set after the base SetUp because device creation leaves the flag off, and without it
        // CreateGPUSkinPoseBuffer returns null.
        GetGraphicsCaps().hasGPUSkinning = true;
        // Draws need a complete framebuffer even with rasterisation off; the
        // surfaceless context has none of its own.
        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 1, 1);
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    // Runs while the device and its context are still alive: the poses are deleted through
    // m_Device, and the GL names need the context.
    void BeforeDeviceDestruction() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteRenderbuffers(1, &m_Renderbuffer);
        for (GPUSkinPoseBuffer* pose : m_Poses)
            m_Device->DeleteGPUSkinPoseBuffer(pose);
        m_Poses.clear();
        m_Buffers.clear();
        // The programs are cached in static state that outlives a test. Emptying it here lets the
        // tests that check GetProgramCount start from zero.
        TransformFeedbackSkinning::CleanupTransformFeedbackShaders();
        // The capabilities are global too, so the flag is put back for whatever test runs next.
        GetGraphicsCaps().hasGPUSkinning = false;
    }

    // The returned pointer is borrowed: m_Poses keeps the pose until teardown. The bone-data
    // method depends on the capabilities at this moment, so limits must be changed before the
    // call. An empty list gives a pose with zero bones.
    TransformFeedbackSkinPoseBuffer* MakePose(const std::vector<Bone>& bones)
    {
        GPUSkinPoseBuffer* pose = m_Device->CreateGPUSkinPoseBuffer();
        m_Poses.push_back(pose);
        SkinMeshInfo* info = SkinMeshInfo::Allocate(static_cast<int>(bones.size()));
        for (size_t i = 0; i < bones.size(); ++i)
            info->poseMatrices[i] = ToMatrix(bones[i]);
        // The info is handed over with this call and is not touched here afterwards; each update
        // allocates a new one.
        m_Device->UpdateSkinPoseBuffer(pose, info);
        return static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    }

    // The reference stays valid while more buffers are made, because the vector holds pointers and
    // only those move when it grows. With null data the buffer starts without contents from the
    // caller, as the skinning destinations do.
    BufferGLES& MakeBuffer(uint32_t size, const void* data, int mode = kGfxBufferModeImmutable)
    {
        GfxBufferDesc desc = {};
        desc.size = size;
        desc.target = kGfxBufferTargetVertex;
        desc.mode = static_cast<GfxBufferMode>(mode);
        m_Buffers.push_back(std::make_unique<BufferGLES>(desc, data));
        return *m_Buffers.back();
    }

    std::vector<float> Read(BufferGLES& buffer, size_t floats)
    {
        // A value no expected result comes near, so a mapping that fails makes the comparisons
        // fail instead of passing on leftover zeros.
        std::vector<float> values(floats, -999.0f);
        DataBufferGLES* data = buffer.GetDataBuffer();
        const float* mapped = static_cast<const float*>(data->Map(0, floats * 4, GL_MAP_READ_BIT));
        if (mapped != nullptr)
            std::memcpy(values.data(), mapped, floats * 4);
        data->Unmap();
        return values;
    }

    GLuint m_Framebuffer = 0;
    GLuint m_Renderbuffer = 0;
    std::vector<GPUSkinPoseBuffer*> m_Poses;
    // Holds every buffer until teardown, so a queued draw can still refer to it.
    std::vector<std::unique_ptr<BufferGLES>> m_Buffers;
};

// Positions, normals and tangents of a few vertices, interleaved.
std::vector<float> SourceVertices(int count)
{
    std::vector<float> v;
    for (int i = 0; i < count; ++i)
    {
        const float f = static_cast<float>(i);
        // Vertex 2 is position (3, 1, 0.5), normal +y, tangent +x. The tangent's w alternates
        // between -1 and 1, which shows whether it is carried over per vertex.
        const float vertex[kVertexFloats] = { 1.0f + f, 2.0f - 0.5f * f, 0.25f * f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, (i % 2) ? 1.0f : -1.0f };
        v.insert(v.end(), vertex, vertex + kVertexFloats);
    }
    return v;
}

// Keeps the position and only those other channels the mask names, closing the gaps. Position and
// tangent give 7 floats per vertex, with the tangent starting at float 3.
std::vector<float> PackSource(const std::vector<float>& full, ShaderChannelMask channels)
{
    std::vector<float> packed;
    for (size_t v = 0; v < full.size() / kVertexFloats; ++v)
    {
        const float* f = &full[v * kVertexFloats];
        packed.insert(packed.end(), f, f + 3);
        if ((channels & kNormal) != 0)
            packed.insert(packed.end(), f + 3, f + 6);
        if ((channels & kTangent) != 0)
            packed.insert(packed.end(), f + 6, f + 10);
    }
    return packed;
}

std::vector<SkinVertex> SkinOf(int count, int bonesPerVertex, int boneCount)
{
    std::vector<SkinVertex> skin(count);
    for (int i = 0; i < count; ++i)
    {
        SkinVertex& s = skin[i];
        const float w4[4] = { 0.4f, 0.3f, 0.2f, 0.1f };
        const float w2[2] = { 0.75f, 0.25f };
        for (int b = 0; b < 4; ++b)
        {
            // The step of 5 gives a vertex four different bones when there are 11: vertex 3 gets
            // 7, 1, 6 and 0. The modulo keeps each index inside the palette before it is rounded
            // up.
            s.indices[b] = (i * 2 + b * 5 + 1) % boneCount;
            // Weights add up to 1 for two and four bones. With one bone they are all zero here and
            // the first is set below.
            s.weights[b] = bonesPerVertex == 4 ? w4[b] : bonesPerVertex == 2 && b < 2 ? w2[b] : 0.0f;
        }
        if (bonesPerVertex == 1)
            s.weights[0] = 1.0f;
        // One vertex with an unused second weight: the shader skips it.
        if (i == 1 && bonesPerVertex > 1)
        {
            s.weights[0] = 1.0f;
            for (int b = 1; b < 4; ++b)
                s.weights[b] = 0.0f;
        }
    }
    return skin;
}

// The skin stream as the device reads it: 4 bytes (1 bone), 16 (2) or 32 (4).
std::vector<uint8_t> PackSkin(const std::vector<SkinVertex>& skin, int bonesPerVertex)
{
    std::vector<uint8_t> bytes;
    for (const SkinVertex& s : skin)
    {
        // A single bone needs no weight, so only its index goes into the stream. Otherwise all
        // weights of a vertex come first and then all its indices, for two bones 8 bytes of each.
        if (bonesPerVertex == 1)
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&s.indices[0]), reinterpret_cast<const uint8_t*>(&s.indices[0]) + 4);
        else
        {
            const size_t n = static_cast<size_t>(bonesPerVertex);
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(s.weights), reinterpret_cast<const uint8_t*>(s.weights) + 4 * n);
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(s.indices), reinterpret_cast<const uint8_t*>(s.indices) + 4 * n);
        }
    }
    return bytes;
}

// Σ weight × (bone applied to the point or direction), worked out here.
std::vector<float> Expected(const std::vector<float>& source, const std::vector<SkinVertex>& skin, const std::vector<Bone>& bones,
                            int bonesPerVertex)
{
    std::vector<float> out;
    for (size_t i = 0; i < skin.size(); ++i)
    {
        const float* v = &source[i * kVertexFloats];
        float m[3][4] = {};
        for (int b = 0; b < bonesPerVertex; ++b)
        {
            const float w = bonesPerVertex == 1 ? 1.0f : skin[i].weights[b];
            // The first bone is applied whatever its weight; only later ones are skipped.
            if (b > 0 && w <= 0.0f)
                continue;
            const Bone& bone = bones[skin[i].indices[b]];
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    m[r][c] += w * bone.rows[r][c];
        }
        // With w = 1 the translation column counts, with w = 0 it drops out. Directions are not
        // normalised afterwards, so a normal on bone 1 comes out 1.125 long.
        auto apply = [&](const float* x, float w, int r) { return m[r][0] * x[0] + m[r][1] * x[1] + m[r][2] * x[2] + m[r][3] * w; };
        for (int r = 0; r < 3; ++r)
            out.push_back(apply(v, 1.0f, r));
        for (int r = 0; r < 3; ++r)
            out.push_back(apply(v + 3, 0.0f, r));
        for (int r = 0; r < 3; ++r)
            out.push_back(apply(v + 6, 0.0f, r));
        // The tangent's w is a sign rather than a coordinate, so it passes through unskinned.
        out.push_back(v[9]);
    }
    return out;
}

TEST_F(TransformFeedbackSkinningTest, TheProductDeviceHasNoGPUSkinning)
{
    GetGraphicsCaps().hasGPUSkinning = false;
    // SetUp has forced the flag on, so the device is taken down and started again to see what
    // creation itself leaves behind.
    TearDown();
    Start(6);
    EXPECT_FALSE(GetGraphicsCaps().hasGPUSkinning) << "device creation leaves it off";
    EXPECT_EQ(m_Device->CreateGPUSkinPoseBuffer(), nullptr);
}

TEST_F(TransformFeedbackSkinningTest, BoneCountsAreRoundedUpToEight)
{
    // Pairs of bones asked for and bones stored. A multiple of eight stays as it is, and zero
    // stays zero rather than becoming eight.
    const int cases[][2] = { { 30, 32 }, { 32, 32 }, { 33, 40 }, { 1, 8 }, { 0, 0 } };
    for (const auto& c : cases)
    {
        TransformFeedbackSkinPoseBuffer* pose = MakePose(std::vector<Bone>(static_cast<size_t>(c[0]), MakeBone(0)));
        EXPECT_EQ(pose->GetBoneCount(), c[1]) << c[0];
    }
}

TEST_F(TransformFeedbackSkinningTest, TheMethodIsChosenAgainOnlyWhenTheNewCountIsUnsupported)
{
    GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    ASSERT_TRUE(caps.hasUniformBuffer);
    // Uniforms hold fewer than (436 / 4 - 10) / 3 = 33 bones.
    caps.maxVertexUniforms = 436;
    TransformFeedbackSkinPoseBuffer* pose = MakePose(std::vector<Bone>(32, MakeBone(1)));
    ASSERT_EQ(pose->GetMethod()->GetKind(), TFBoneDataMethod::kUniform);
    SkinMeshInfo* info = SkinMeshInfo::Allocate(40);
    for (int i = 0; i < 40; ++i)
        info->poseMatrices[i] = ToMatrix(MakeBone(i));
    m_Device->UpdateSkinPoseBuffer(pose, info);
    EXPECT_EQ(pose->GetMethod()->GetKind(), TFBoneDataMethod::kUniformBuffer) << "40 bones do not fit in uniforms";

    // A uniform buffer that allows 48 is kept.
    const TFBoneDataMethod* method = pose->GetMethod();
    // Only the count matters here, so no matrices are passed. Comparing the pointer rather than
    // the kind proves that the very same method object was kept.
    pose->Update(nullptr, 48);
    EXPECT_EQ(pose->GetMethod(), method);
    // One that does not is replaced by the texture.
    caps.maxUniformBlockSize = 48 * 50;
    pose->Update(nullptr, 56);
    EXPECT_EQ(pose->GetMethod()->GetKind(), TFBoneDataMethod::kTexture);
}

// One combination to skin: the bone-data method to force, the influences per vertex and the
// channels in the stream.
struct SkinCase
{
    int method;
    int bonesPerVertex;
    ShaderChannelMask channels;
};

TEST_F(TransformFeedbackSkinningTest, SkinnedVerticesMatchTheWeightedPalette)
{
    const SkinCase cases[] = {
        { TFBoneDataMethod::kUniform, 4, kPosition | kNormal | kTangent },
        { TFBoneDataMethod::kUniform, 2, kPosition | kNormal | kTangent },
        { TFBoneDataMethod::kUniform, 1, kPosition | kNormal | kTangent },
        { TFBoneDataMethod::kUniformBuffer, 4, kPosition | kNormal | kTangent },
        { TFBoneDataMethod::kUniformBuffer, 2, kPosition | kNormal | kTangent },
        { TFBoneDataMethod::kTexture, 4, kPosition | kNormal | kTangent },
        { TFBoneDataMethod::kTexture, 1, kPosition | kNormal | kTangent },
        { TFBoneDataMethod::kUniform, 2, kPosition },
        { TFBoneDataMethod::kTexture, 2, kPosition | kTangent },
    };
    const int vertexCount = 7;
    std::vector<Bone> bones;
    for (int i = 0; i < 11; ++i)
        bones.push_back(MakeBone(i));
    const std::vector<float> source = SourceVertices(vertexCount);
    const GraphicsCapsGLES saved = GetGraphicsCapsGLES();

    for (const SkinCase& c : cases)
    {
        GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
        // The method cannot be requested directly, so the others are ruled out. A limit of 100
        // leaves uniforms room for fewer than (100 / 4 - 10) / 3 = 5 bones, too few for this
        // palette; turning uniform buffers off as well leaves the texture.
        caps.maxVertexUniforms = c.method == TFBoneDataMethod::kUniform ? saved.maxVertexUniforms : 100;
        caps.hasUniformBuffer = c.method == TFBoneDataMethod::kUniformBuffer && saved.hasUniformBuffer;
        TransformFeedbackSkinPoseBuffer* pose = MakePose(bones);
        ASSERT_EQ(pose->GetMethod()->GetKind(), c.method);
        // The 11 bones are rounded up to 16, and this count is part of the program key.
        ASSERT_EQ(pose->GetBoneCount(), 16);

        const std::vector<SkinVertex> skin = SkinOf(vertexCount, c.bonesPerVertex, 11);
        const std::vector<uint8_t> packed = PackSkin(skin, c.bonesPerVertex);
        // The stream holds the channels skinned: a tangent follows the position when there is no normal.
        const std::vector<float> stream = PackSource(source, c.channels);
        // Floats per vertex times four bytes: 40 with all channels, 28 for position and tangent,
        // 12 for the position alone.
        const uint32_t stride = static_cast<uint32_t>(stream.size() / vertexCount * 4);
        BufferGLES& sourceBuffer = MakeBuffer(static_cast<uint32_t>(stream.size() * 4), stream.data());
        BufferGLES& skinBuffer = MakeBuffer(static_cast<uint32_t>(packed.size()), packed.data());
        // The output is packed like the source, without gaps for channels that are not skinned.
        const int outFloats = 3 + ((c.channels & kNormal) ? 3 : 0) + ((c.channels & kTangent) ? 4 : 0);
        BufferGLES& destination = MakeBuffer(static_cast<uint32_t>(vertexCount * outFloats * 4), nullptr, 3);

        const VertexStreamSource sourceStream = { &sourceBuffer, stride };
        // The last argument asks for a flush, so the queue is empty on return and the destination
        // can be read.
        m_Device->SkinOnGPU(sourceStream, &skinBuffer, pose, &destination, vertexCount, c.bonesPerVertex, c.channels, true);
        EXPECT_EQ(TransformFeedbackSkinning::GetQueuedCount(), 0u);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "method " << c.method << " bones " << c.bonesPerVertex;

        const std::vector<float> all = Expected(source, skin, bones, c.bonesPerVertex);
        const std::vector<float> got = Read(destination, static_cast<size_t>(vertexCount * outFloats));
        for (int v = 0; v < vertexCount; ++v)
        {
            const float* want = &all[static_cast<size_t>(v) * kVertexFloats];
            const float* have = &got[static_cast<size_t>(v) * outFloats];
            // Walks the packed output while k indexes the fixed ten-float layout. They part when
            // the normal is missing: the tangent is then read from float 3 but compared with float
            // 6.
            int at = 0;
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(have[at++], want[k], 1e-4f) << "position " << v << " method " << c.method << " bones " << c.bonesPerVertex;
            if (c.channels & kNormal)
            {
                for (int k = 3; k < 6; ++k)
                    EXPECT_NEAR(have[at++], want[k], 1e-4f) << "normal " << v << " method " << c.method;
            }
            if (c.channels & kTangent)
            {
                for (int k = 6; k < 10; ++k)
                    EXPECT_NEAR(have[at++], want[k], 1e-4f) << "tangent " << v << " method " << c.method;
            }
        }
        // The next case derives its limits from the real ones, and its pose is made under them.
        GetGraphicsCapsGLES() = saved;
    }
    // The programs stay cached from case to case, and no two cases share a key.
    EXPECT_EQ(TransformFeedbackSkinning::GetProgramCount(), 9u) << "one program per channel set, bone layout, method and count";
}

TEST_F(TransformFeedbackSkinningTest, OperationsOfOneProgramRunInQueueOrderAndEachSeesTheLatestPose)
{
    // The texture method, whose round robin must not hand a second draw an old pose.
    GetGraphicsCapsGLES().maxVertexUniforms = 100;
    GetGraphicsCapsGLES().hasUniformBuffer = false;
    std::vector<Bone> bones = { MakeBone(0), MakeBone(1), MakeBone(2) };
    TransformFeedbackSkinPoseBuffer* pose = MakePose(bones);
    ASSERT_EQ(pose->GetMethod()->GetKind(), TFBoneDataMethod::kTexture);
    const std::vector<SkinVertex> skin = SkinOf(3, 1, 3);
    const std::vector<uint8_t> packed = PackSkin(skin, 1);
    std::vector<float> first = SourceVertices(3);
    // Doubled positions make the two sources skin to different results, so the shared buffer tells
    // which draw wrote last.
    std::vector<float> second = first;
    for (float& value : second)
        value *= 2.0f;
    BufferGLES& firstBuffer = MakeBuffer(static_cast<uint32_t>(first.size() * 4), first.data());
    BufferGLES& secondBuffer = MakeBuffer(static_cast<uint32_t>(second.size() * 4), second.data());
    BufferGLES& skinBuffer = MakeBuffer(static_cast<uint32_t>(packed.size()), packed.data());
    BufferGLES& shared = MakeBuffer(3 * 3 * 4, nullptr, 3);
    BufferGLES& other = MakeBuffer(3 * 3 * 4, nullptr, 3);

    // A later pose, then three draws: the last two into the same buffer.
    bones[0] = MakeBone(7);
    bones[1] = MakeBone(8);
    bones[2] = MakeBone(9);
    SkinMeshInfo* info = SkinMeshInfo::Allocate(3);
    for (int i = 0; i < 3; ++i)
        info->poseMatrices[i] = ToMatrix(bones[static_cast<size_t>(i)]);
    m_Device->UpdateSkinPoseBuffer(pose, info);

    // The full 40-byte stride, although only the position is skinned: the normal and tangent are
    // stepped over.
    const VertexStreamSource a = { &firstBuffer, kVertexFloats * 4 };
    const VertexStreamSource b = { &secondBuffer, kVertexFloats * 4 };
    m_Device->SkinOnGPU(a, &skinBuffer, pose, &other, 3, 1, kPosition, false);
    m_Device->SkinOnGPU(a, &skinBuffer, pose, &shared, 3, 1, kPosition, false);
    m_Device->SkinOnGPU(b, &skinBuffer, pose, &shared, 3, 1, kPosition, false);
    EXPECT_EQ(TransformFeedbackSkinning::GetQueuedCount(), 3u) << "nothing runs before a flush";
    // Zero vertices and no destination add no work; the call serves only to flush the three queued
    // draws.
    m_Device->SkinOnGPU(b, &skinBuffer, pose, nullptr, 0, 1, kPosition, true);
    EXPECT_EQ(TransformFeedbackSkinning::GetQueuedCount(), 0u);

    const std::vector<float> wantFirst = Expected(first, skin, bones, 1);
    const std::vector<float> wantSecond = Expected(second, skin, bones, 1);
    const std::vector<float> gotOther = Read(other, 9);
    const std::vector<float> gotShared = Read(shared, 9);
    for (int v = 0; v < 3; ++v)
    {
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR(gotOther[static_cast<size_t>(v * 3 + k)], wantFirst[static_cast<size_t>(v * kVertexFloats + k)], 1e-4f);
            // Had the two draws into this buffer been swapped, it would hold the undoubled result.
            EXPECT_NEAR(gotShared[static_cast<size_t>(v * 3 + k)], wantSecond[static_cast<size_t>(v * kVertexFloats + k)], 1e-4f)
                << "the later operation wrote last";
        }
    }
}

TEST_F(TransformFeedbackSkinningTest, AProgramThatCannotBeBuiltIsReportedAndNotCached)
{
    // A palette without bones is what makes the shader fail to compile in this test.
    TransformFeedbackSkinPoseBuffer* pose = MakePose({});
    ASSERT_EQ(pose->GetBoneCount(), 0);
    const std::vector<float> source = SourceVertices(1);
    BufferGLES& sourceBuffer = MakeBuffer(static_cast<uint32_t>(source.size() * 4), source.data());
    // One skin entry for one bone: a four-byte index of zero.
    BufferGLES& skinBuffer = MakeBuffer(4, std::vector<uint8_t>(4, 0).data());
    BufferGLES& destination = MakeBuffer(12, nullptr, 3);
    // Must exist before the draw, since the error is logged during the flush.
    LogCapture log;
    const VertexStreamSource stream = { &sourceBuffer, kVertexFloats * 4 };
    m_Device->SkinOnGPU(stream, &skinBuffer, pose, &destination, 1, 1, kPosition, true);
    EXPECT_TRUE(log.Contains("ERROR: Unable to compile Transform Feedback vertex shader!\n")) << log.Text();
    EXPECT_EQ(TransformFeedbackSkinning::GetProgramCount(), 0u);
    // The failed operation leaves the queue as well, so it is not tried again at the next flush.
    EXPECT_EQ(TransformFeedbackSkinning::GetQueuedCount(), 0u);
}

TEST(TransformFeedbackSkinningKey, ChannelsBonesMethodAndCountInTheirBits)
{
    // 0x83 is position, normal and tangent, bits 0, 1 and 7. Bones per vertex start at bit 16, the
    // method at bit 19 and the bone count at bit 25.
    EXPECT_EQ(TransformFeedbackSkinning::ProgramKey(0x83, 4, 2, 32), 0x83ull + (4ull << 16) + (2ull << 19) + (32ull << 25));
    // A count of 2^20 shifted by 25 reaches bit 45, which a 32-bit shift would lose.
    EXPECT_EQ(TransformFeedbackSkinning::ProgramKey(1, 1, 0, 1u << 20), 1ull + (1ull << 16) + (1ull << 45)) << "64-bit arithmetic";
}
} // namespace
