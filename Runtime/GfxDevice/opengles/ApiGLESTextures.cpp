// The wrapper's texture, sampler, renderbuffer and framebuffer operations.
// Every texture they touch goes through the cached texture bindings and
// every framebuffer through the cached framebuffer bindings.

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>

namespace
{
bool IsUsableName(GLuint name)
{
    // Zero is GL's "no object" name, and kInvalidName is what the texture, sampler and
    // renderbuffer deletes write back, so deleting through the same variable twice does nothing
    // the second time.
    return name != 0 && name != gl::kInvalidName;
}

// Picks the targets whose images take a depth and go through the 3D entry points. A plain cube map
// is not among them: its six faces are separate 2D images.
bool IsLayeredTarget(GLenum target)
{
    return target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
}

// 1 + floor(log2(size)).
int MipCount(uint32_t size)
{
    // A size of 8 halves to 4, 2 and 1 and gives 4; a size of 5 halves to 2 and 1 and gives 3.
    // Sizes 0 and 1 both give 1.
    int count = 1;
    while (size > 1)
    {
        size >>= 1;
        ++count;
    }
    return count;
}

int Shifted(int size, int level)
{
    // GL rounds level sizes down but never below 1: a size of 5 at level 1 is 2, and a size of 4
    // at level 3 would shift to 0 and becomes 1.
    return std::max(1, size >> level);
}
} // namespace

// Binds a texture on the active unit for one operation and puts the unit's
// texture back afterwards, unless it was already the unit's.
class ApiGLES::TemporaryTextureBind
{
public:
    // The unit's old texture and target are read from the cache before the body binds the new one.
    // A negative active unit means none to work on yet, so unit 0 is taken.
    TemporaryTextureBind(ApiGLES& api, GLuint texture, GLenum target)
        : m_Api(api)
        , m_Unit(api.m_ActiveUnit < 0 ? 0 : api.m_ActiveUnit)
        , m_Texture(api.m_Texture[m_Unit])
        , m_Target(api.m_TextureTarget[m_Unit])
        , m_Restore(m_Texture != texture)
    {
        api.BindTexture(m_Unit, texture, target);
    }
    ~TemporaryTextureBind()
    {
        // Going through BindTexture rather than straight to GL keeps the cached bindings in step
        // with the context.
        if (m_Restore)
            m_Api.BindTexture(m_Unit, m_Texture, m_Target);
    }
    // A copy would run the restore a second time, possibly over a binding made in between.
    TemporaryTextureBind(const TemporaryTextureBind&) = delete;
    TemporaryTextureBind& operator=(const TemporaryTextureBind&) = delete;

private:
    ApiGLES& m_Api;
    // Members are initialised in declaration order: m_Texture and m_Target index by m_Unit, and
    // m_Restore compares m_Texture, so this order has to stay.
    int m_Unit;
    GLuint m_Texture;
    GLenum m_Target;
    bool m_Restore;
};

GLuint ApiGLES::GenTexture()
{
    // GL only reserves a name here; the texture gets its type from the first target it is bound
    // to.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

// Generates the name and leaves the storage to the overload below. The caller owns the result and
// releases it with DeleteTexture; levelsUsed may be null.
GLuint ApiGLES::CreateTexture(GLenum target, GraphicsFormat format, int levels, int width, int height, int depth, int samples,
                              int* levelsUsed)
{
    const GLuint texture = GenTexture();
    const int used = CreateTexture(texture, target, format, levels, width, height, depth, samples);
    if (levelsUsed != nullptr)
        *levelsUsed = used;
    return texture;
}

// Allocates storage for an existing name and returns how many levels sampling may use, which can
// be fewer than were requested or allocated.
int ApiGLES::CreateTexture(GLuint texture, GLenum target, GraphicsFormat format, int levels, int width, int height, int depth,
                           int samples)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    const uint32_t minWidth = ComputeMinMipmapWidth(format);
    // Levels narrower than the format's minimum width are dropped. With a minimum of 4, MipCount
    // gives 3, so 10 levels become 8; for a 512 wide texture the last one, level 7, is then 4
    // wide. The clamp keeps level 0 when the subtraction would leave nothing.
    int reduced = levels;
    if (minWidth > 1 && levels > 1)
        reduced = std::max(1, levels - MipCount(minWidth) + 1);
    // Where a maximum level can be set, the full chain is allocated and sampling is limited below.
    // Otherwise the storage itself has to be the shorter chain.
    const int storageLevels = caps.hasTextureMaxLevel ? levels : reduced;

    TemporaryTextureBind bind(*this, texture, target);
    const bool multisampled = target == GL_TEXTURE_2D_MULTISAMPLE && caps.hasMultisampleTexture;
    // Immutable storage can't be specified twice, as GL raises an error. A texture that already
    // has it is left untouched, and only the level count is reported.
    if (caps.hasTextureStorage)
    {
        GLint immutable = GL_FALSE;
        glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == GL_TRUE)
            return reduced;
    }
    // Multisample textures have no filter or other sampler state, and setting it on them is a GL
    // error.
    if (!multisampled)
    {
        // A mipmapped filter on a texture with a single level would make it incomplete if more
        // levels are expected, so one level gets plain GL_NEAREST.
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, reduced == 1 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (!IsGfxLevelES2(caps.featureLevel))
            glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // The parameter is the index of the last level, not a count: 8 usable levels give 7.
        if (caps.hasTextureMaxLevel)
            glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, reduced - 1);
    }

    const gl::FormatDesc& desc = translate.GetFormatDesc(format);
    // This format flag decides between immutable and mutable storage. TextureImage tests the same
    // flag to choose its upload call, so the two must keep agreeing.
    if ((desc.flags & gl::kFormatCanUseTexStorage) != 0)
    {
        if (IsLayeredTarget(target))
            glTexStorage3D(target, storageLevels, desc.internalFormat, width, height, depth);
        else if (multisampled)
            glTexStorage2DMultisample(target, samples, desc.internalFormat, width, height, GL_TRUE);
        else
            glTexStorage2D(target, storageLevels, desc.internalFormat, width, height);
        return reduced;
    }

    // The six cube face enums are consecutive from POSITIVE_X, so adding the face index reaches
    // each of them. Other targets run the face loops once, with the target itself.
    const int faces = target == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    const GLenum faceTarget = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X : target;
    // Compressed images state their byte count even without data, and GL rejects a count that
    // doesn't match the format and dimensions.
    if (IsCompressedFormat(format))
    {
        if (IsLayeredTarget(target))
            glCompressedTexImage3D(target, 0, desc.internalFormat, width, height, depth, 0,
                                   static_cast<GLsizei>(ComputeMipmapSize(width, height, depth, format)), nullptr);
        else
            for (int face = 0; face < faces; ++face)
                glCompressedTexImage2D(faceTarget + face, 0, desc.internalFormat, width, height, 0,
                                       static_cast<GLsizei>(ComputeMipmapSize(width, height, format)), nullptr);
    }
    else
    {
        // ES 2.0 takes the external format as the internal one.
        const GLenum internal = IsGfxLevelES2(caps.featureLevel) ? desc.externalFormat : desc.internalFormat;
        if (multisampled)
            glTexImage2DMultisample(target, samples, internal, width, height, GL_TRUE);
        else if (IsLayeredTarget(target))
            glTexImage3D(target, 0, internal, width, height, depth, 0, desc.externalFormat, desc.type, nullptr);
        else
            for (int face = 0; face < faces; ++face)
                glTexImage2D(faceTarget + face, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
    }
    // Reached only by the mutable path, which has specified level 0 alone; the storage path has
    // returned already with its whole chain allocated.
    if (levels > 1)
        glGenerateMipmap(target);
    return reduced;
}

// Reserves address space for a texture whose pages are committed later. The tile size is written
// on failure too, with sparseLevels at 0, and the texture is touched only once the size check has
// passed. On success it stays bound, as no temporary bind is used.
bool ApiGLES::CreateSparseTexture(GLuint texture, GLenum target, GraphicsFormat format, int levels, int width, int height,
                                  int depth, int& tileWidth, int& tileHeight, int& sparseLevels)
{
    const gl::FormatDesc& desc = translate.GetFormatDesc(format);
    GLint pageWidth = 0, pageHeight = 0;
    // Without sparse textures GL knows no page size (and the query is an error).
    if (GetGraphicsCapsGLES().hasSparseTexture)
    {
        // The page size depends on both target and internal format, so it is queried for this
        // exact pair.
        glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &pageWidth);
        glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &pageHeight);
    }
    tileWidth = pageWidth;
    tileHeight = pageHeight;
    // With pages 128 wide, a width of 256 passes, while 200 leaves a remainder of 72 and fails.
    // The zero test comes first in the condition below, so the modulo never divides by zero.
    sparseLevels = 0;
    // A driver without sparse pages answers 0: no size is a multiple of that.
    if (pageWidth <= 0 || pageHeight <= 0 || width % pageWidth != 0 || height % pageHeight != 0)
    {
        ErrorString(Format("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                           "trying to create texture of size %ix%i",
                           pageWidth, pageHeight, width, height).c_str());
        return false;
    }
    BindTexture(texture, target);
    // The sparse flag has to precede the storage call: once the storage is immutable, GL no longer
    // lets it change.
    glTexParameteri(target, GL_TEXTURE_SPARSE_EXT, GL_TRUE);
    if (IsLayeredTarget(target))
        glTexStorage3D(target, levels, desc.internalFormat, width, height, depth);
    else
        glTexStorage2D(target, levels, desc.internalFormat, width, height);
    // How many levels can be paged individually is known only after the storage exists.
    GLint sparse = 0;
    glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_EXT, &sparse);
    sparseLevels = sparse;
    // The levels below the page size form one tail, committed as a whole.
    if (sparseLevels < levels)
        glTexPageCommitment(target, sparseLevels, 0, 0, 0, Shifted(width, sparseLevels), Shifted(height, sparseLevels),
                            1, GL_TRUE);
    // Only the tail, if there is one, has memory at this point; the levels above it wait for
    // CommitSparseTexturePages.
    return true;
}

// Commits or releases a region of one level in slice 0. Offsets must be multiples of the page size
// that CreateSparseTexture reported, and sizes too unless the region reaches the level's edge.
// Released pages lose their contents, and the texture stays bound.
void ApiGLES::CommitSparseTexturePages(GLuint texture, GLenum target, int level, int x, int y, int width, int height, bool commit)
{
    BindTexture(texture, target);
    glTexPageCommitment(target, level, x, y, 0, width, height, 1, commit ? GL_TRUE : GL_FALSE);
}

void ApiGLES::CreateBufferTexture(GLuint texture, GraphicsFormat format, GLuint buffer)
{
    // A buffer texture has no storage of its own: it reads the buffer's data through the format,
    // so later writes to the buffer show up in the texture.
    TemporaryTextureBind bind(*this, texture, GL_TEXTURE_BUFFER);
    glTexBuffer(GL_TEXTURE_BUFFER, translate.GetFormatDesc(format).internalFormat, buffer);
}

// Clears the texture from the cached units before deleting it. GL may hand the same name out
// again, and a cache still holding it could take the new texture for one already bound.
void ApiGLES::DeleteTexture(GLuint& texture)
{
    if (!IsUsableName(texture))
        return;
    // The loop may bind on other units, so the caller's active unit is noted here and reinstated
    // afterwards, unless none was set.
    const int active = m_ActiveUnit;
    // Bounded by the driver's unit count and by the wrapper's own limit, whichever is smaller.
    const int units = std::min(GetGraphicsCapsGLES().maxTextureUnits, gl::kMaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
        if (m_Texture[unit] == texture)
            BindTexture(unit, 0, m_TextureTarget[unit]);
    if (active >= 0)
        ActiveTextureUnit(active);
    glDeleteTextures(1, &texture);
    texture = gl::kInvalidName;
}

GLenum ApiGLES::GetTextureTarget(int dimension, GLuint) const
{
    // One candidate target per dimension: the dimension's default one.
    return translate.GetTextureTarget(dimension, 0);
}

// Uploads one whole level. The face counts only for cube maps, the depth only for layered targets
// and the byte size only for compressed formats.
void ApiGLES::TextureImage(GLuint texture, GLenum target, int level, int face, GraphicsFormat format, int width, int height,
                           int depth, size_t size, const void* data)
{
    TemporaryTextureBind bind(*this, texture, target);
    const gl::FormatDesc& desc = translate.GetFormatDesc(format);
    // Formats with this flag got immutable storage in CreateTexture, where respecifying an image
    // is an error, so their data goes in through the sub-image calls. Other formats may define the
    // level here.
    const bool immutable = (desc.flags & gl::kFormatCanUseTexStorage) != 0;
    const GLenum image = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    const GLsizei bytes = static_cast<GLsizei>(size);
    if (IsLayeredTarget(target))
    {
        if (IsCompressedFormat(format))
        {
            if (immutable)
                glCompressedTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.internalFormat, bytes, data);
            else
                glCompressedTexImage3D(target, level, desc.internalFormat, width, height, depth, 0, bytes, data);
        }
        else if (immutable)
            glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.externalFormat, desc.type, data);
        else
            glTexImage3D(target, level, desc.internalFormat, width, height, depth, 0, desc.externalFormat, desc.type, data);
        return;
    }
    if (IsCompressedFormat(format))
    {
        if (immutable)
            glCompressedTexSubImage2D(image, level, 0, 0, width, height, desc.internalFormat, bytes, data);
        else
            glCompressedTexImage2D(image, level, desc.internalFormat, width, height, 0, bytes, data);
    }
    else if (immutable)
        glTexSubImage2D(image, level, 0, 0, width, height, desc.externalFormat, desc.type, data);
    else
    {
        // ES 2.0 demands equal internal and external formats, so the same substitution as in
        // CreateTexture is made here.
        const GLenum internal = IsGfxLevelES2(GetGraphicsCapsGLES().featureLevel) ? desc.externalFormat : desc.internalFormat;
        glTexImage2D(image, level, internal, width, height, 0, desc.externalFormat, desc.type, data);
    }
}

// Replaces part of a level that already has storage. Sub-image calls work on mutable and immutable
// textures alike, so the storage flag isn't consulted. For block-compressed formats the region has
// to follow block boundaries.
void ApiGLES::TextureSubImage(GLuint texture, GLenum target, int level, int face, GraphicsFormat format, int x, int y, int z,
                              int width, int height, int depth, size_t size, const void* data)
{
    TemporaryTextureBind bind(*this, texture, target);
    const gl::FormatDesc& desc = translate.GetFormatDesc(format);
    // Face 2, for example, gives GL_TEXTURE_CUBE_MAP_POSITIVE_Y, following GL's order +X, -X, +Y,
    // -Y, +Z, -Z.
    const GLenum image = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    const GLsizei bytes = static_cast<GLsizei>(size);
    if (IsLayeredTarget(target))
    {
        if (IsCompressedFormat(format))
            glCompressedTexSubImage3D(target, level, x, y, z, width, height, depth, desc.internalFormat, bytes, data);
        else
            glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.externalFormat, desc.type, data);
    }
    else if (IsCompressedFormat(format))
        glCompressedTexSubImage2D(image, level, x, y, width, height, desc.internalFormat, bytes, data);
    else
        glTexSubImage2D(image, level, x, y, width, height, desc.externalFormat, desc.type, data);
}

// Copies whole levels by name, without binding either texture. Where the driver has no copy
// support the call does nothing.
void ApiGLES::CopyTextureImage(GLuint source, GLenum sourceTarget, GLuint destination, GLenum destinationTarget, int width,
                               int height, int depth, int layers, int levels)
{
    if (GetGraphicsCapsGLES().copyTextureKinds == 0 || layers < 1)
        return;
    // A volume's depth shrinks with the level and is copied in one call: 64x64x16 at level 2
    // copies 16x16x4. Array layers don't shrink and go one at a time, with z as the layer; on a
    // cube map z selects the face.
    const bool volume = sourceTarget == GL_TEXTURE_3D;
    for (int layer = 0; layer < layers; ++layer)
        for (int level = 0; level < levels; ++level)
            glCopyImageSubData(source, sourceTarget, level, 0, 0, volume ? 0 : layer, destination, destinationTarget, level, 0,
                               0, volume ? 0 : layer, Shifted(width, level), Shifted(height, level),
                               volume ? Shifted(depth, level) : 1);
}

// Copies a single region. The sizes are those of the region at the given levels, so nothing is
// shifted here.
void ApiGLES::CopyTextureImage(GLuint source, GLenum sourceTarget, int sourceLevel, int sourceX, int sourceY, int sourceZ,
                               GLuint destination, GLenum destinationTarget, int destinationLevel, int destinationX,
                               int destinationY, int destinationZ, int width, int height, int depth)
{
    if (GetGraphicsCapsGLES().copyTextureKinds == 0)
        return;
    glCopyImageSubData(source, sourceTarget, sourceLevel, sourceX, sourceY, sourceZ, destination, destinationTarget,
                       destinationLevel, destinationX, destinationY, destinationZ, width, height, depth);
}

void ApiGLES::GenerateMipmap(GLuint texture, GLenum target)
{
    TemporaryTextureBind bind(*this, texture, target);
    // Level 0 must already be filled. Generation stops at the texture's maximum level, so a limit
    // set by CreateTexture holds here too.
    glGenerateMipmap(target);
}

// Writes sampling state into the texture itself, for use where no sampler object overrides it. The
// texture stays bound afterwards. Multisample textures return early because they have no such
// state.
void ApiGLES::TextureSampler(GLuint texture, GLenum target, const GfxTextureSamplingParams& params, TextureColorSpace colorSpace)
{
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return;
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    BindTexture(texture, target);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, gl::WrapMode(params.wrapU, caps.hasMirrorOnce));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, gl::WrapMode(params.wrapV, caps.hasMirrorOnce));
    if (caps.has3DTexture)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, gl::WrapMode(params.wrapW, caps.hasMirrorOnce));
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, gl::MagFilter(params.filter));
    // The mipmap flag matters for minification only: a mipmapped filter on a texture lacking its
    // levels would make it incomplete.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, gl::MinFilter(params.filter, params.hasMipMaps));
    // Written for 1 too: the texture keeps the taps of an earlier, higher level otherwise.
    if (caps.hasAnisoFilter)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        static_cast<float>(std::clamp(params.anisoLevel, 1, caps.maxAnisoLevel)));
    if (caps.hasMipLevelBias)
        glTexParameterf(target, 0x8501 /* TEXTURE_LOD_BIAS */, params.mipBias);
    // Any mode other than these two leaves the comparison state as it was. With GL_LEQUAL a
    // reference of 0.4 passes against a stored depth of 0.5.
    if (caps.hasShadowSamplers)
    {
        if (params.shadowSamplingMode == kShadowSamplingNone)
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (params.shadowSamplingMode == kShadowSamplingCompareDepths)
        {
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    // Decoding is a sampling parameter here, so the color space can change without new storage.
    if (caps.hasSRGBDecode)
        glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, gl::SRGBDecode(colorSpace));
}

void ApiGLES::TextureSwizzle(GLuint texture, GLenum target, const FormatSwizzle swizzle[4])
{
    BindTexture(texture, target);
    // The caller's array is read in this order and must hold four entries, one per channel from
    // red to alpha.
    const GLenum channels[4] = { GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A };
    for (int i = 0; i < 4; ++i)
        glTexParameteri(target, channels[i], gl::Swizzle(swizzle[i]));
}

// Builds a sampler object that the caller owns and frees with DeleteSampler. While bound to a
// unit, it overrides the sampling state of the texture there.
GLuint ApiGLES::CreateSampler(int filter, int wrapU, int wrapV, int wrapW, int anisotropy)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, gl::WrapMode(wrapU, caps.hasMirrorOnce));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, gl::WrapMode(wrapV, caps.hasMirrorOnce));
    if (caps.has3DTexture)
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, gl::WrapMode(wrapW, caps.hasMirrorOnce));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, gl::MagFilter(filter));
    // The false argument requests a filter without mipmaps, whatever texture the sampler is later
    // paired with.
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, gl::MinFilter(filter, false));
    // A new sampler starts at an anisotropy of 1, so unlike in TextureSampler there is no earlier
    // value to overwrite.
    if (caps.hasAnisoFilter && anisotropy > 1)
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<float>(std::min(anisotropy, caps.maxAnisoLevel)));
    return sampler;
}

void ApiGLES::DeleteSampler(GLuint& sampler)
{
    if (!IsUsableName(sampler))
        return;
    // Unbinding through BindSampler clears the cached slots, which could otherwise match a later
    // sampler that receives the same name.
    for (int unit = 0; unit < gl::kMaxTextureUnits; ++unit)
        if (m_Sampler[unit] == sampler)
            BindSampler(unit, 0);
    glDeleteSamplers(1, &sampler);
    sampler = gl::kInvalidName;
}

// Allocates multisampled storage only for more than one sample and with driver support; otherwise
// the renderbuffer is single-sampled. The renderbuffer binding is 0 afterwards, whatever it was
// before.
GLuint ApiGLES::CreateRenderbuffer(int samples, GraphicsFormat format, int width, int height)
{
    const GLenum internal = translate.GetFormatDesc(format).internalFormat;
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (samples > 1 && GetGraphicsCapsGLES().hasMultisample)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void ApiGLES::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (!IsUsableName(renderbuffer))
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = gl::kInvalidName;
}

// Moves the cached bindings off the framebuffer before deleting it. GL would fall back to 0 by
// itself for a bound framebuffer, leaving the cache with a dead name.
void ApiGLES::DeleteFramebuffer(gl::Handle& framebuffer, gl::Handle defaultFramebuffer)
{
    if (framebuffer.name == gl::kInvalidName || framebuffer.name == 0)
        return;
    // The default framebuffer itself gives way to name 0.
    const gl::Handle replacement = framebuffer == defaultFramebuffer ? gl::Handle{ 0, m_Context } : defaultFramebuffer;
    // One framebuffer can be bound for drawing and reading at once, so both targets are checked.
    for (int target : { gl::kDrawFramebuffer, gl::kReadFramebuffer })
        if (m_Framebuffer[target] == framebuffer)
            BindFramebuffer(static_cast<gl::FramebufferTarget>(target), replacement);
    const GLuint name = ContextName(framebuffer);
    glDeleteFramebuffers(1, &name);
    framebuffer = gl::Handle{};
}

// The handle is unused: the draw buffers belong to whichever framebuffer is bound for drawing, so
// the right one must be bound first. On desktop core levels the first entry is read even for a
// count of 0, so the array can't be empty.
void ApiGLES::BindFramebufferDrawBuffers(gl::Handle, int count, const GLenum* buffers)
{
    if (IsGfxLevelCore(GetGraphicsCapsGLES().featureLevel) && count <= 1)
        glDrawBuffer(buffers[0]);
    else
        glDrawBuffers(count, buffers);
}

// Copies or resolves a rectangle and then puts back both framebuffer bindings and the source's
// read buffer. The temporary framebuffer is used only for scaled multisample sources on drivers
// that can't do both in one blit.
void ApiGLES::BlitFramebuffer(gl::Handle source, int readSelector, gl::Handle destination, gl::Handle temporary,
                              const RectT<int>& from, const RectT<int>& to, gl::FramebufferType type)
{
    const gl::Handle draw = m_Framebuffer[gl::kDrawFramebuffer];
    const gl::Handle read = m_Framebuffer[gl::kReadFramebuffer];
    // GL_SAMPLES describes the framebuffer bound for drawing, so the source is bound there just
    // for this query.
    BindFramebuffer(gl::kDrawFramebuffer, source);
    const bool multisampled = Get(GL_SAMPLES) > 1;
    // Only sizes count: moving a 100x100 rectangle elsewhere is not scaling and keeps GL_NEAREST.
    const bool scaled = from.width != to.width || from.height != to.height;
    const GLenum filter = !scaled ? GL_NEAREST : (multisampled ? 0x90BB /* SCALED_RESOLVE_NICEST_EXT */ : GL_LINEAR);

    BindFramebuffer(gl::kReadFramebuffer, source);
    // The read buffer is the source's own state: put back what it had.
    const GLint previousReadBuffer = Get(GL_READ_BUFFER);
    // Selector 1 keeps the source's current read buffer. For others, framebuffer 0 reads from
    // GL_BACK because it has no color attachments to choose from.
    const bool changeReadBuffer = readSelector != 1;
    if (changeReadBuffer)
        glReadBuffer(source.name == 0 ? GL_BACK : gl::ReadBuffer(readSelector));
    const GLbitfield mask = gl::BlitMask(type);

    // Without the extension, a multisample resolve needs equal rectangles. The first blit
    // therefore resolves at the original size and position, and the second scales the
    // single-sampled result. The temporary has to cover the source rectangle at its own
    // coordinates.
    if (multisampled && scaled && !GetGraphicsCapsGLES().hasScaledMultisampleBlit)
    {
        BindFramebuffer(gl::kDrawFramebuffer, temporary);
        glBlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, from.x, from.y, from.x + from.width,
                          from.y + from.height, mask, GL_NEAREST);
        BindFramebuffer(gl::kReadFramebuffer, temporary);
        BindFramebuffer(gl::kDrawFramebuffer, destination);
        glBlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x, to.y, to.x + to.width,
                          to.y + to.height, mask, GL_LINEAR);
        // The read buffer is restored on whatever is bound for reading, so the source has to
        // return there first.
        BindFramebuffer(gl::kReadFramebuffer, source);
    }
    else
    {
        BindFramebuffer(gl::kDrawFramebuffer, destination);
        glBlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x, to.y, to.x + to.width,
                          to.y + to.height, mask, filter);
    }
    if (changeReadBuffer)
        glReadBuffer(static_cast<GLenum>(previousReadBuffer));
    BindFramebuffer(gl::kReadFramebuffer, read);
    BindFramebuffer(gl::kDrawFramebuffer, draw);
}

// Both rectangles are equal, so the blit is never scaled and the empty temporary handle is never
// bound. Without blit support nothing is copied.
void ApiGLES::BlitFramebuffer(gl::Handle source, int readSelector, gl::Handle destination, int width, int height,
                              gl::FramebufferType type)
{
    if (!GetGraphicsCapsGLES().hasBlitFramebuffer)
        return;
    const RectT<int> all(0, 0, width, height);
    BlitFramebuffer(source, readSelector, destination, gl::Handle{}, all, all, type);
}
