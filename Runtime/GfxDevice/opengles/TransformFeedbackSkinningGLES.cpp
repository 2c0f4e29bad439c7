/*
 * Skins meshes on the GPU in two phases: SkinMesh finds or builds a program and queues the work,
 * and Flush runs the queue and captures the results into the destination buffers. A pose buffer
 * has to be updated before it is passed to SkinMesh, because Update picks how the bones travel,
 * and that choice and the rounded bone count select the program. The generated vertex source, the
 * attribute setup and the captured outputs have to agree on channel order and offsets, so a change
 * to one needs the others changed too. The program cache, the fragment shader and the queue are
 * shared by the whole process.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace
{
// Three rows of four floats, 48 bytes a bone; the 48 in UniformBufferTFMethod::IsSupported and the
// three-texel rows in TextureTFMethod follow from it.
constexpr int kFloatsPerBone = 12;
constexpr uint32_t kPositionBit = 1u << kShaderChannelVertex;
constexpr uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr uint32_t kTangentBit = 1u << kShaderChannelTangent;
// Binds sampler 0: the bone texture's own nearest filtering applies.
constexpr uint32_t kNoInlineSampler = 512;

// A linked program with its vertex shader kept beside it, so that cleanup can delete both.
struct TFShader
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    // For a uniform buffer this holds the block index, which BindForRendering ignores; for the
    // other two methods it is the location of bones.
    GLint boneLocation = -1;
};

// Holds pointers rather than copies: the buffers and the pose have to live until the flush, and
// the bones are read at that time. The pose must also keep its method and rounded bone count until
// then, since the shader was chosen for them.
struct DeferredSkinningOperation
{
    VertexStreamSource source;
    GfxBuffer* skin;
    TransformFeedbackSkinPoseBuffer* pose;
    GfxBuffer* destination;
    int vertexCount;
    int bonesPerVertex;
    ShaderChannelMask channels;
    const TFShader* shader;
};

// Map nodes do not move when others are inserted, so the TFShader pointers held by queued
// operations stay valid until the map is cleared.
typedef std::map<uint64_t, TFShader, std::less<uint64_t>, stl_allocator<std::pair<const uint64_t, TFShader>, kMemGfxDeviceId>> ShaderMap;
// Keyed by program name, so a flush meets the operations of one program together and switches
// programs less often. Equal keys keep their insertion order, but across programs the submission
// order is lost: an operation that reads another's output needs a flush between the two.
typedef std::multimap<GLuint, DeferredSkinningOperation, std::less<GLuint>,
    stl_allocator<std::pair<const GLuint, DeferredSkinningOperation>, kMemGfxDeviceId>> OperationQueue;

// Emptied by CleanupTransformFeedbackShaders, so nothing is left to free at exit.
ShaderMap& Shaders()
{
    static ShaderMap shaders;
    return shaders;
}

OperationQueue& Queue()
{
    static OperationQueue queue;
    return queue;
}

// Shared by the cached programs. Stays 0 after a failed compile, so the next request tries again.
GLuint s_FragmentShader = 0;

bool IsESLevel()
{
    return IsGfxLevelES(GetGraphicsCapsGLES().featureLevel);
}

// A version directive has to come first in a GLSL source, so callers append to this string. ES
// 3.00 accepts layout(location) on vertex inputs by itself; GLSL 1.50 needs the extension.
core::string VersionHeader()
{
    if (IsESLevel())
        return "#version 300 es\n";
    return "#version 150\n#extension GL_ARB_explicit_attrib_location : enable\n";
}

// Rasterisation is off during the capture, so the colour written here is not seen.
GLuint FragmentShader()
{
    if (s_FragmentShader != 0)
        return s_FragmentShader;
    core::string source = VersionHeader() + "\n";
    // ES fragment shaders have no default float precision, so one must be declared before the vec4
    // output.
    if (IsESLevel())
        source += "precision lowp float;\n";
    source += "out vec4 outcol;\nvoid main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    GLuint shader = gGL->CreateShader(gl::kFragmentShaderStage, source.c_str());
    if (!gGL->CheckShader(shader, true, 0))
    {
        printf_console("ERROR: Unable to compile Transform Feedback fragment shader!\n");
        return 0;
    }
    s_FragmentShader = shader;
    return s_FragmentShader;
}

// Input locations are numbered as the channels present are met: position, normal, indices,
// weights, tangent. With normals, tangents and four bones they are 0, 1, 2, 3 and 4; without
// normals the indices move down to 1. SetSkinningVertexState counts in the same order.
core::string VertexShaderSource(ShaderChannelMask channels, int bonesPerVertex, int kind, int boneCount)
{
    const bool normal = (channels & kNormalBit) != 0;
    const bool tangent = (channels & kTangentBit) != 0;
    const char* constant = IsESLevel() ? "const highp " : "const ";
    core::string s = VersionHeader();
    // The bone count is compiled into the program, where it sizes the arrays and scales the
    // texture rows; this is why it is part of the program key.
    s += Format("%sint max_bone_count = %d;\n", constant, boneCount);
    s += Format("%sfloat max_bone_count_inv = 1.0 / float(max_bone_count);\n", constant);
    s += Format("%sfloat half_texel = 0.5 * max_bone_count_inv;\n", constant);

    // Indices arrive as 32-bit integers, so the inputs are integer typed.
    int location = 0;
    s += Format("layout(location = %d) in vec3 in_vertex;\n", location++);
    if (normal)
        s += Format("layout(location = %d) in vec3 in_normal;\n", location++);
    if (bonesPerVertex == 1)
        s += Format("layout(location = %d) in int in_boneIndices;\n", location++);
    else
    {
        const char* indexType = bonesPerVertex == 2 ? "ivec2" : "ivec4";
        const char* weightType = bonesPerVertex == 2 ? "vec2" : "vec4";
        s += Format("layout(location = %d) in %s in_boneIndices;\n", location++, indexType);
        s += Format("layout(location = %d) in %s in_boneWeights;\n", location++, weightType);
    }
    if (tangent)
        s += Format("layout(location = %d) in vec4 in_tangent;\n", location++);
    s += "out vec3 out_pos;\n";
    if (normal)
        s += "out vec3 out_normal;\n";
    if (tangent)
        s += "out vec4 out_tangent;\n";

    switch (kind)
    {
        case TFBoneDataMethod::kUniform:
            s += "uniform vec4 bones[max_bone_count*3];\n"
                 "#define GET_MATRIX(idx) mat4(bones[(idx)*3], bones[(idx)*3+1], bones[(idx)*3+2], vec4(0.0, 0.0, 0.0, 1.0))\n";
            break;
        case TFBoneDataMethod::kUniformBuffer:
            s += "layout(std140) uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"
                 "#define GET_MATRIX(idx) mat4(Matrices.bones[(idx)*3], Matrices.bones[(idx)*3+1], Matrices.bones[(idx)*3+2], "
                 "vec4(0.0, 0.0, 0.0, 1.0))\n";
            break;
        // Bone idx is one row of a texture three texels wide. 0.166, 0.5 and 0.833 are the centres
        // of those texels, and half_texel moves the other coordinate to the centre of the row:
        // with 64 bones, bone 3 reads at 3/64 + 1/128 = 3.5/64.
        default:
            s += "uniform highp sampler2D bones;\n"
                 "#define BONE_ROW(idx, u) textureLod(bones, vec2(u, float(idx) * max_bone_count_inv + half_texel), 0.0)\n"
                 "#define GET_MATRIX(idx) mat4(BONE_ROW(idx, 0.166), BONE_ROW(idx, 0.5), BONE_ROW(idx, 0.833), vec4(0.0, 0.0, 0.0, 1.0))\n";
            break;
    }

    s += "void main(void)\n{\n";
    if (bonesPerVertex == 1)
        s += "    mat4 m = GET_MATRIX(in_boneIndices);\n";
    else
    {
        // The first bone is added without a test, so its index has to be valid even at weight 0;
        // further bones are fetched only when their weight is positive. Weights are not normalised
        // here: a sum other than 1 scales the result.
        s += "    mat4 m = GET_MATRIX(in_boneIndices.x) * in_boneWeights.x;\n";
        const char* const components[] = { "x", "y", "z", "w" };
        for (int i = 1; i < bonesPerVertex; ++i)
            s += Format("    if (in_boneWeights.%s > 0.0) m += GET_MATRIX(in_boneIndices.%s) * in_boneWeights.%s;\n", components[i],
                components[i], components[i]);
    }
    // The vector on the left: the three rows were stored as the columns.
    s += "    out_pos = (vec4(in_vertex, 1.0) * m).xyz;\n    gl_Position = vec4(out_pos, 1.0);\n";
    // With w = 0 the translation, the fourth float of a row, does not reach normals or tangents.
    // The results are not renormalised, and the tangent's own w passes through unchanged.
    if (normal)
        s += "    out_normal = (vec4(in_normal, 0.0) * m).xyz;\n";
    if (tangent)
        s += "    out_tangent = vec4((vec4(in_tangent.xyz, 0.0) * m).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

// Null when the program cannot be built; nothing is cached then.
const TFShader* FindOrCreateShader(ShaderChannelMask channels, int bonesPerVertex, int kind, int boneCount)
{
    const uint64_t key = TransformFeedbackSkinning::ProgramKey(channels, bonesPerVertex, kind, boneCount);
    ShaderMap& shaders = Shaders();
    auto found = shaders.find(key);
    if (found != shaders.end())
        return &found->second;

    ApiGLES& api = *gGL;
    const GLuint fragment = FragmentShader();
    if (fragment == 0)
        return nullptr;
    const core::string source = VertexShaderSource(channels, bonesPerVertex, kind, boneCount);
    GLuint vertex = api.CreateShader(gl::kVertexShaderStage, source.c_str());
    if (!api.CheckShader(vertex, true, 0))
    {
        printf_console("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return nullptr;
    }
    GLuint program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    const char* varyings[3];
    int varyingCount = 0;
    if ((channels & kPositionBit) != 0)
        varyings[varyingCount++] = "out_pos";
    if ((channels & kNormalBit) != 0)
        varyings[varyingCount++] = "out_normal";
    if ((channels & kTangentBit) != 0)
        varyings[varyingCount++] = "out_tangent";
    // Varyings take effect at the next link, so they are set before LinkProgram. Interleaved
    // capture packs them in this order: with all three a vertex takes 12 + 12 + 16 = 40 bytes,
    // with the normal at 12 and the tangent at 24, the same offsets at which the source stream is
    // read.
    api.glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    api.LinkProgram(program);
    if (!api.CheckProgram(program))
    {
        printf_console("ERROR: Unable to link Transform Feedback shader!\n");
        api.DeleteShader(vertex);
        return nullptr;
    }

    TFShader shader;
    shader.program = program;
    shader.vertexShader = vertex;
    if (kind == TFBoneDataMethod::kUniformBuffer)
    {
        const GLuint block = api.glGetUniformBlockIndex(program, "MtxBlock");
        // Binding point 0 is where UniformBufferTFMethod::BindForRendering puts its buffer.
        api.glUniformBlockBinding(program, block, 0);
        shader.boneLocation = static_cast<GLint>(block);
    }
    else
    {
        shader.boneLocation = api.glGetUniformLocation(program, "bones");
        if (kind == TFBoneDataMethod::kTexture)
        {
            // glUniform1i writes to the program in use, so this one is made current first. The
            // value stays with the program, so texture unit 0 is set once, at creation.
            gles::UseGLSLProgram(*g_DeviceStateGLES, program, false, 0, 0);
            api.glUniform1i(shader.boneLocation, 0);
        }
    }
    return &shaders.emplace(key, shader).first->second;
}

// One bone is a lone 32-bit index with an implied weight of 1. Otherwise the weights come first
// and the indices follow: two bones take 2 x 4 + 2 x 4 = 16 bytes, four take 32.
int SkinStride(int bonesPerVertex)
{
    return bonesPerVertex == 1 ? 4 : bonesPerVertex == 2 ? 16 : 32;
}

void SetSkinningVertexState(const DeferredSkinningOperation& op)
{
    ApiGLES& api = *gGL;
    BufferGLES* source = static_cast<BufferGLES*>(op.source.buffer);
    BufferGLES* skin = static_cast<BufferGLES*>(op.skin);
    const GLuint sourceName = source->GetGLName();
    const GLuint skinName = skin->GetGLName();
    const GLsizei stride = static_cast<GLsizei>(op.source.stride);
    const bool normal = (op.channels & kNormalBit) != 0;
    const bool tangent = (op.channels & kTangentBit) != 0;
    const GLsizei skinStride = SkinStride(op.bonesPerVertex);
    auto offset = [](uintptr_t bytes) { return reinterpret_cast<const void*>(bytes); };

    GLuint attribute = 0;
    api.SetVertexArrayAttrib(attribute++, sourceName, kVertexFormatFloat, 3, stride, offset(0));
    if (normal)
        api.SetVertexArrayAttrib(attribute++, sourceName, kVertexFormatFloat, 3, stride, offset(12));
    if (op.bonesPerVertex == 1)
        api.SetVertexArrayAttrib(attribute++, skinName, kVertexFormatSInt32, 1, skinStride, offset(0));
    else
    {
        const int count = op.bonesPerVertex == 2 ? 2 : 4;
        // The indices sit behind the weights, at byte 8 for two bones and 16 for four, though
        // their attribute number comes first.
        api.SetVertexArrayAttrib(attribute++, skinName, kVertexFormatSInt32, count, skinStride, offset(op.bonesPerVertex == 2 ? 8 : 16));
        api.SetVertexArrayAttrib(attribute++, skinName, kVertexFormatFloat, count, skinStride, offset(0));
    }
    // The tangent follows the normal in the stream, at 12 + 12 = 24; without a normal it starts at
    // 12.
    if (tangent)
        api.SetVertexArrayAttrib(attribute++, sourceName, kVertexFormatFloat, 4, stride, offset(normal ? 24 : 12));
    // Attributes left enabled by an earlier draw could still be fetched from their old buffers, so
    // those past the last one used are turned off.
    const int limit = std::min(GetGraphicsCapsGLES().maxAttributes, static_cast<int>(gl::kMaxVertexAttribs));
    for (GLuint i = attribute; i < static_cast<GLuint>(limit); ++i)
        api.DisableVertexArrayAttrib(i);
    // The next draw sets its own attributes again.
    g_DeviceStateGLES->vertexInputChanged = true;
}

// The order within an operation matters: the program is current before the bones are bound,
// because glUniform4fv writes to the current program, and DoneRendering comes after the draw that
// read the bones.
void Flush()
{
    ApiGLES& api = *gGL;
    OperationQueue& queue = Queue();
    api.Enable(gl::kRasterizerDiscard);
    for (auto& entry : queue)
    {
        const DeferredSkinningOperation& op = entry.second;
        DataBufferGLES* destination = static_cast<BufferGLES*>(op.destination)->GetDataBuffer();
        // Transform feedback writes into existing storage and allocates none, so the full size is
        // ensured before the buffer is bound.
        destination->EnsureStorage(destination->GetSize());
        api.BindTransformFeedbackBuffer(0, destination->GetBuffer());
        gles::UseGLSLProgram(*g_DeviceStateGLES, op.shader->program, false, 0, 0);
        TFBoneDataMethod* method = op.pose->GetMethod();
        method->BindForRendering(op.shader->boneLocation);
        SetSkinningVertexState(op);
        // Points give one captured record per vertex, in vertex order; triangles could repeat
        // shared vertices.
        api.DrawCapture(kPrimitivePoints, op.vertexCount);
        method->DoneRendering();
        destination->RecordUpdate();
    }
    queue.clear();
    // Left enabled, the discard would swallow the draws that follow.
    api.Disable(gl::kRasterizerDiscard);
    if (GetGraphicsCapsGLES().maxUniformBufferBindings > 0)
        api.BindUniformBuffer(0, 0);
    api.BindTransformFeedbackBuffer(0, 0);
}
} // namespace

// --- Bone-data methods

UniformTFMethod::~UniformTFMethod()
{
    if (m_Floats != nullptr)
        VORLA_FREE(kMemGfxDevice, m_Floats);
}

// Counted in vec4s: a quarter of the limit, less 10 held back, at 3 per bone. A limit of 1024
// gives (256 - 10) / 3 = 82, and the comparison is strict, so the largest multiple of 8 that
// passes is 80.
bool UniformTFMethod::IsSupported(int count)
{
    return count < (GetGraphicsCapsGLES().maxVertexUniforms / 4 - 10) / 3;
}

bool UniformTFMethod::IsBoneCountSupported(int count) const
{
    return IsSupported(count);
}

// The memory stays owned by the method. m_FloatCount is the size of the current pose, not the
// capacity, so growing again after a smaller pose allocates anew.
float* UniformTFMethod::MapBoneBuffer(int floatCount)
{
    if (floatCount > m_FloatCount || m_Floats == nullptr)
    {
        if (m_Floats != nullptr)
            VORLA_FREE(kMemGfxDevice, m_Floats);
        m_Floats = static_cast<float*>(VORLA_MALLOC(kMemGfxDevice, sizeof(float) * static_cast<size_t>(std::max(floatCount, 1))));
    }
    m_FloatCount = floatCount;
    // Update writes only the real bones; zeroing keeps stale matrices out of the padding rows.
    std::fill(m_Floats, m_Floats + floatCount, 0.0f);
    return m_Floats;
}

// Sent again for each draw, since poses can share a program and uniforms belong to the program. 8
// bones are 96 floats, or 24 vec4s.
void UniformTFMethod::BindForRendering(GLint location)
{
    gGL->glUniform4fv(location, m_FloatCount / 4, m_Floats);
}

UniformBufferTFMethod::~UniformBufferTFMethod()
{
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

// At 48 bytes a bone, a block limit of 16384 holds 341 bones, so 336 is the largest multiple of 8
// that fits.
bool UniformBufferTFMethod::IsSupported(int count)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    return caps.hasUniformBuffer && caps.maxUniformBlockSize / 48 >= count;
}

float* UniformBufferTFMethod::MapBoneBuffer(int floatCount)
{
    const uint64_t bytes = static_cast<uint64_t>(std::max(floatCount, 1)) * 4;
    // A buffer whose update would stall is given up for another instead of being waited for; one
    // that is too small is replaced the same way.
    if (m_Buffer != nullptr && (m_Buffer->GetSize() < bytes || BufferUpdateCausesStallGLES(m_Buffer)))
    {
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    if (m_Buffer == nullptr)
        m_Buffer = GetBufferManagerGLES().AcquireBuffer(bytes, DataBufferGLES::kConstantBuffer);
    m_MappedBytes = static_cast<int>(bytes);
    return static_cast<float*>(m_Buffer->Map(0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
}

void UniformBufferTFMethod::UnmapBoneBuffer()
{
    if (m_Buffer != nullptr)
        m_Buffer->Unmap();
}

void UniformBufferTFMethod::BindForRendering(GLint)
{
    if (m_Buffer == nullptr)
        return;
    gGL->BindUniformBuffer(0, m_Buffer->GetBuffer());
    m_Buffer->RecordRender();
}

// Without a device no GL names can be deleted, but the staging memory is still freed.
TextureTFMethod::~TextureTFMethod()
{
    if (gGL != nullptr)
        for (GLuint& texture : m_Textures)
            if (texture != 0)
                gGL->DeleteTexture(texture);
    if (m_Staging != nullptr)
        VORLA_FREE(kMemGfxDevice, m_Staging);
}

// A bone takes one row, so the limit applies to the texture's height.
bool TextureTFMethod::IsBoneCountSupported(int count) const
{
    return GetGraphicsCaps().maxTextureSize >= count;
}

float* TextureTFMethod::MapBoneBuffer(int floatCount)
{
    if (floatCount > m_StagingFloats || m_Staging == nullptr)
    {
        if (m_Staging != nullptr)
            VORLA_FREE(kMemGfxDevice, m_Staging);
        m_Staging = static_cast<float*>(VORLA_MALLOC(kMemGfxDevice, sizeof(float) * static_cast<size_t>(std::max(floatCount, 1))));
    }
    m_StagingFloats = floatCount;
    std::fill(m_Staging, m_Staging + floatCount, 0.0f);
    // A texture a draw has read is left to that draw; this pose goes into
    // the next one. Every draw reads the latest pose, however many read it.
    if (m_Drawn)
        m_Current = (m_Current + 1) % kTextureCount;
    // Until a draw sets this again, further updates overwrite the same texture. After a draw from
    // index 2, the next pose goes to index 0.
    m_Drawn = false;
    return m_Staging;
}

void TextureTFMethod::UnmapBoneBuffer()
{
    ApiGLES& api = *gGL;
    const int bones = m_StagingFloats / kFloatsPerBone;
    if (bones <= 0)
        return;
    // A reference, so a recreated name lands back in the array. The other textures keep their old
    // height until their turn comes.
    GLuint& texture = m_Textures[m_Current];
    // The program finds bone i at row i of max_bone_count rows: the height
    // must be the bone count exactly.
    if (texture == 0 || m_Rows[m_Current] != bones)
    {
        if (texture != 0)
            api.DeleteTexture(texture);
        texture = api.CreateTexture(GL_TEXTURE_2D, kFormatRGBA32_SFloat, 1, 3, bones, 1, 0, nullptr);
        GfxTextureSamplingParams params = {};
        params.dimension = kTexDim2D;
        // Nearest filtering returns the stored floats; linear filtering could blend neighbouring
        // matrix rows.
        params.filter = kTexFilterNearest;
        params.wrapU = params.wrapV = params.wrapW = kTexWrapClamp;
        params.anisoLevel = 1;
        api.TextureSampler(texture, GL_TEXTURE_2D, params, kTexColorSpaceLinear);
        m_Rows[m_Current] = bones;
    }
    api.TextureSubImage(texture, GL_TEXTURE_2D, 0, 0, kFormatRGBA32_SFloat, 0, 0, 0, 3, bones, 1,
        sizeof(float) * static_cast<size_t>(m_StagingFloats), m_Staging);
}

void TextureTFMethod::BindForRendering(GLint)
{
    gles::SetTexture(*g_DeviceStateGLES, m_Textures[m_Current], GL_TEXTURE_2D, 0, kNoInlineSampler);
}

void TextureTFMethod::DoneRendering()
{
    m_Drawn = true;
}

// --- Pose buffers

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    if (m_Method != nullptr)
        VORLA_DELETE(m_Method, kMemGfxDevice);
}

void TransformFeedbackSkinPoseBuffer::Update(const Matrix4x4f* matrices, int boneCount)
{
    const int count = std::max(boneCount, 0);
    // Rounding up limits how many different counts, and so how many programs, arise: 13 gives 20 &
    // ~7 = 16, 16 stays 16 and 0 stays 0.
    const int rounded = (count + 7) & ~7;
    // The method is kept when the count shrinks, even if an earlier choice in the list below would
    // now do. The next block chooses again only when the pointer is null, so it depends on the
    // delete leaving it null.
    if (rounded != m_BoneCount && m_Method != nullptr && !m_Method->IsBoneCountSupported(rounded))
        VORLA_DELETE(m_Method, kMemGfxDevice);
    m_BoneCount = rounded;
    if (m_Method == nullptr)
    {
        if (UniformTFMethod::IsSupported(rounded))
            m_Method = VORLA_NEW(UniformTFMethod, kMemGfxDevice)();
        else if (UniformBufferTFMethod::IsSupported(rounded))
            m_Method = VORLA_NEW(UniformBufferTFMethod, kMemGfxDevice)();
        else
            m_Method = VORLA_NEW(TextureTFMethod, kMemGfxDevice)();
    }
    float* out = m_Method->MapBoneBuffer(kFloatsPerBone * rounded);
    if (out == nullptr)
        return;
    // Null matrices still map and unmap the buffer, but no bone is copied.
    const int written = matrices != nullptr ? std::min(rounded, count) : 0;
    for (int bone = 0; bone < written; ++bone)
    {
        const Matrix4x4f& m = matrices[bone];
        float* row = out + kFloatsPerBone * bone;
        // Stored row by row; the fourth row is left out because the program supplies (0, 0, 0, 1).
        // Row 1, column 3 of bone 2 lands at float 24 + 4 + 3 = 31.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                row[r * 4 + c] = m.Get(r, c);
    }
    m_Method->UnmapBoneBuffer();
}

// --- Skinning

uint64_t TransformFeedbackSkinning::ProgramKey(ShaderChannelMask channels, int bonesPerVertex, int methodKind, int boneCount)
{
    // The fields do not overlap while the channel mask fits in 16 bits: bones per vertex (1, 2 or
    // 4) takes bits 16 to 18, the method starts at bit 19 and the count at bit 25. Four bones, the
    // texture method and 64 bones give 262144 + 1048576 + 2147483648, plus the mask.
    return static_cast<uint64_t>(channels) + (static_cast<uint64_t>(bonesPerVertex) << 16) + (static_cast<uint64_t>(methodKind) << 19)
        + (static_cast<uint64_t>(boneCount) << 25);
}

// Unusable arguments, including a pose that was never updated, drop this skinning without a
// message. The flush below still runs then, so earlier queued work is not held up by a bad last
// call.
void TransformFeedbackSkinning::SkinMesh(const VertexStreamSource& source, GfxBuffer* skin, TransformFeedbackSkinPoseBuffer* pose,
                                         GfxBuffer* destination, int vertexCount, int bonesPerVertex, ShaderChannelMask channels,
                                         bool flush)
{
    const bool usable = source.buffer != nullptr && skin != nullptr && destination != nullptr && pose != nullptr
        && pose->GetMethod() != nullptr && (bonesPerVertex == 1 || bonesPerVertex == 2 || bonesPerVertex == 4);
    if (usable)
    {
        // A program that cannot be built has reported why; its skinning is dropped.
        const TFShader* shader = FindOrCreateShader(channels, bonesPerVertex, pose->GetMethod()->GetKind(), pose->GetBoneCount());
        if (shader != nullptr)
            Queue().emplace(shader->program,
                DeferredSkinningOperation{ source, skin, pose, destination, vertexCount, bonesPerVertex, channels, shader });
    }
    if (flush && !Queue().empty())
        Flush();
}

void TransformFeedbackSkinning::CleanupTransformFeedbackShaders()
{
    ApiGLES* api = gGL;
    // Queued operations point into the shader map, so they go before the map is cleared.
    Queue().clear();
    ShaderMap& shaders = Shaders();
    if (api != nullptr)
    {
        if (s_FragmentShader != 0)
            api->DeleteShader(s_FragmentShader);
        for (auto& entry : shaders)
        {
            api->DeleteProgram(entry.second.program);
            api->DeleteShader(entry.second.vertexShader);
        }
    }
    // Reset even without a device, so a later device compiles its own shader instead of using a
    // stale name.
    s_FragmentShader = 0;
    shaders.clear();
}

// Programs that failed to build are not counted, since only linked ones enter the cache.
size_t TransformFeedbackSkinning::GetProgramCount()
{
    return Shaders().size();
}

size_t TransformFeedbackSkinning::GetQueuedCount()
{
    return Queue().size();
}
