/*
 * Turns one GLSL source text into linked GL programs and feeds them their uniform values. The
 * constructor splits the text into stages, links them through CompileProgram, then reads the
 * program back into a parameter list and a uniform cache. A source with the instancing marker is
 * kept, so SwitchProgram can compile variants for other array sizes; m_Programs holds them sorted
 * by size and m_Current selects one. ApplyGpuProgramGLES decodes a value stream into the cache and
 * the device's constant buffers, and Bind submits the cache to the current program. Reflection
 * sets sampler uniforms, so the program must be bound before it.
 */
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GLSLUtilities.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Indexed by stage, as is kGLStages below: the order must match the stage constants kVertex,
// kFragment, kGeometry, kHull and kDomain.
const char* const kStageNames[GlslGpuProgramGLES::kStageCount] = { "VERTEX", "FRAGMENT", "GEOMETRY", "HULL", "DOMAIN" };
// Text searched for in each stage source. New array sizes are defined directly in front of it, so
// that this #ifndef finds the macro set and its fallback is skipped.
const char* const kInstancingMarker = "#ifndef VORLA_RUNTIME_INSTANCING_ARRAY_SIZE";
const int kInstancingKeyword = 26;
const uint32_t kShaderCapsGeometry = 1u << 12;
const uint32_t kShaderCapsCompute = 1u << 14;
const uint32_t kShaderCapsTessellation = 1u << 17;

struct KnownAttribute
{
    const char* name;
    int channel;
};
// Table order decides the attribute locations, as BindVertexProgramAttributes numbers the names it
// finds from the top. Channels repeat because several names stand for one input: _glesVertex and
// in_POSITION0 both map to channel 0.
const KnownAttribute kKnownGLSLAttributes[] = {
    { "_glesVertex", 0 }, { "in_POSITION0", 0 }, { "_glesInternalTessPos", 0 }, { "in_INTERNALTESSPOS0", 0 },
    { "_glesNormal", 1 }, { "in_NORMAL0", 1 }, { "_glesColor", 2 }, { "in_COLOR0", 2 },
    { "_glesMultiTexCoord0", 3 }, { "in_TEXCOORD0", 3 }, { "_glesMultiTexCoord1", 4 }, { "in_TEXCOORD1", 4 },
    { "_glesMultiTexCoord2", 5 }, { "in_TEXCOORD2", 5 }, { "_glesMultiTexCoord3", 6 }, { "in_TEXCOORD3", 6 },
    { "_glesTANGENT", 7 }, { "in_TANGENT0", 7 },
};

bool Contains(const core::string& text, const char* part)
{
    return text.find(part) != core::string::npos;
}

core::string Trim(const core::string& text)
{
    const char* space = " \n\t";
    const size_t first = text.find_first_not_of(space);
    if (first == core::string::npos)
        return core::string();
    const size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

const gl::ShaderStage kGLStages[GlslGpuProgramGLES::kStageCount] = {
    gl::kVertexShaderStage, gl::kFragmentShaderStage, gl::kGeometryShaderStage, gl::kHullShaderStage, gl::kDomainShaderStage,
};

bool IsImageType(GLenum type, bool& isBuffer)
{
    switch (type)
    {
        case GL_IMAGE_BUFFER:
        case GL_INT_IMAGE_BUFFER:
        case GL_UNSIGNED_INT_IMAGE_BUFFER:
            isBuffer = true;
            return true;
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
            isBuffer = false;
            return true;
        default:
            return false;
    }
}

// The vector shape of a GL type: its parameter type and column count, 0 when not a vector.
int VectorColumns(GLenum type, ShaderParamType& paramType)
{
    struct Row
    {
        GLenum type;
        ShaderParamType paramType;
        int columns;
    };
    static const Row rows[] = {
        { GL_FLOAT, kShaderParamFloat, 1 }, { GL_FLOAT_VEC2, kShaderParamFloat, 2 }, { GL_FLOAT_VEC3, kShaderParamFloat, 3 },
        { GL_FLOAT_VEC4, kShaderParamFloat, 4 }, { GL_INT, kShaderParamInt, 1 }, { GL_INT_VEC2, kShaderParamInt, 2 },
        { GL_INT_VEC3, kShaderParamInt, 3 }, { GL_INT_VEC4, kShaderParamInt, 4 }, { GL_UNSIGNED_INT, kShaderParamUInt, 1 },
        { GL_UNSIGNED_INT_VEC2, kShaderParamUInt, 2 }, { GL_UNSIGNED_INT_VEC3, kShaderParamUInt, 3 },
        { GL_UNSIGNED_INT_VEC4, kShaderParamUInt, 4 }, { GL_BOOL, kShaderParamBool, 1 }, { GL_BOOL_VEC2, kShaderParamBool, 2 },
        { GL_BOOL_VEC3, kShaderParamBool, 3 }, { GL_BOOL_VEC4, kShaderParamBool, 4 },
    };
    for (const Row& row : rows)
        if (row.type == type)
        {
            paramType = row.paramType;
            return row.columns;
        }
    return 0;
}

// (rows, columns) of a float matrix type; false for any other type.
bool MatrixShape(GLenum type, int& rows, int& columns)
{
    struct Row
    {
        GLenum type;
        int rows, columns;
    };
    // GL names a matrix by columns first, so GL_FLOAT_MAT2x3 has 2 columns and 3 rows and is
    // listed as 3, 2.
    static const Row shapes[] = {
        { GL_FLOAT_MAT2, 2, 2 }, { GL_FLOAT_MAT3, 3, 3 }, { GL_FLOAT_MAT4, 4, 4 }, { GL_FLOAT_MAT2x3, 3, 2 },
        { GL_FLOAT_MAT2x4, 4, 2 }, { GL_FLOAT_MAT3x2, 2, 3 }, { GL_FLOAT_MAT3x4, 4, 3 }, { GL_FLOAT_MAT4x2, 2, 4 },
        { GL_FLOAT_MAT4x3, 3, 4 },
    };
    for (const Row& shape : shapes)
        if (shape.type == type)
        {
            rows = shape.rows;
            columns = shape.columns;
            return true;
        }
    return false;
}

// The float matrix type of c columns and r rows.
GLenum MatrixType(int rows, int columns)
{
    // Looks the shape up through MatrixShape, so one table serves both directions: 3 rows and 4
    // columns find GL_FLOAT_MAT4x3. A shape outside 2 to 4 gives 0.
    for (GLenum type : { GL_FLOAT_MAT2, GL_FLOAT_MAT3, GL_FLOAT_MAT4, GL_FLOAT_MAT2x3, GL_FLOAT_MAT2x4, GL_FLOAT_MAT3x2,
             GL_FLOAT_MAT3x4, GL_FLOAT_MAT4x2, GL_FLOAT_MAT4x3 })
    {
        int r = 0, c = 0;
        MatrixShape(type, r, c);
        if (r == rows && c == columns)
            return type;
    }
    return 0;
}

core::string ActiveUniformName(GLuint program, GLint index)
{
    char name[256] = {};
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    gGL->glGetActiveUniform(program, static_cast<GLuint>(index), sizeof(name), &length, &size, &type, name);
    return core::string(name, static_cast<size_t>(length));
}

bool IsIntegerParam(ShaderParamType type)
{
    return type == kShaderParamInt || type == kShaderParamBool || type == kShaderParamUInt;
}

// One stream float converted for a parameter of the type: integers by truncation, stored bit for bit.
uint32_t ConvertedWord(float value, ShaderParamType type)
{
    // Unsigned has its own branch because a value above 2147483647 does not fit the signed
    // conversion. A float 3.7 for an integer parameter is stored as the word 3, while for a float
    // parameter its bits are copied unchanged.
    uint32_t word;
    if (type == kShaderParamUInt)
        word = static_cast<uint32_t>(value);
    else if (IsIntegerParam(type))
        word = static_cast<uint32_t>(static_cast<int32_t>(value));
    else
        std::memcpy(&word, &value, 4);
    return word;
}
} // namespace

namespace gles
{
// Cuts the source at the first token that is neither blank, comment nor preprocessor line, so the
// two parts joined give the source again. With a #version line, a comment line and then void
// main(), the header ends just before void. An unclosed block comment, or a directive on a last
// line without a newline, takes the header to the end of the text and leaves the body empty.
void SplitSourceIntoHeaderAndProgram(const core::string& source, core::string& header, core::string& body)
{
    size_t at = 0;
    const size_t size = source.size();
    while (at < size)
    {
        const char c = source[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            ++at;
        else if (c == '#' || source.compare(at, 2, "//") == 0)
        {
            const size_t end = source.find('\n', at);
            at = end == core::string::npos ? size : end + 1;
        }
        else if (source.compare(at, 2, "/*") == 0)
        {
            const size_t end = source.find("*/", at + 2);
            at = end == core::string::npos ? size : end + 2;
        }
        else
            break;
    }
    header = source.substr(0, at);
    body = source.substr(at);
}

void PatchShaderSourceForAdrenoES3Workaround(const core::string& source, core::string& out)
{
    core::string header, body;
    SplitSourceIntoHeaderAndProgram(source, header, body);
    // A #version line must stay ahead of everything but blanks and comments, so the define is put
    // after the header, not at the top.
    out = header;
    out += "#define VORLA_ADRENO_ES3 1\n";
    out += body;
}

GLuint CompileFragmentShader(const core::string& source, bool powerVRWorkaround)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    core::string text = source;
    // GLSL ES has no default float precision in fragment shaders, so one is added where the source
    // has neither statement. It goes below the header, since #extension lines have to come before
    // other code.
    if (IsGfxLevelES(caps.featureLevel) && !Contains(text, "precision highp float") && !Contains(text, "precision mediump float"))
    {
        core::string header, body;
        SplitSourceIntoHeaderAndProgram(text, header, body);
        text = header;
        text += caps.hasHighpFloatInFragment ? "precision highp float" : "precision mediump float";
        text += ";\n";
        text += body;
    }
    if (caps.isAdrenoGpu)
    {
        core::string patched;
        PatchShaderSourceForAdrenoES3Workaround(text, patched);
        text = patched;
    }
    if (powerVRWorkaround && caps.isPvrGpu && (Contains(text, "textureCubeLodEXT") || Contains(text, "textureCubeGradEXT")))
    {
        printf_console("textureCubeLodEXT or textureCubeGradEXT usage detected.\n");
        printf_console("GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n");
        printf_console("replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as a workaround.\n");
        // Same lengths, replaced in place.
        for (size_t at = text.find("textureCubeLodEXT"); at != core::string::npos; at = text.find("textureCubeLodEXT", at))
            text.replace(at, 17, "textureCubeLod   ");
        for (size_t at = text.find("textureCubeGradEXT"); at != core::string::npos; at = text.find("textureCubeGradEXT", at))
            text.replace(at, 18, "textureCubeGradARB");
    }
    return gGL->CreateShader(gl::kFragmentShaderStage, text.c_str());
}

// Gives each known attribute found in the source the next free location and collects the channels
// in a mask. A source with in_POSITION0 and in_TEXCOORD0 gets locations 0 and 1 and the mask 1 + 8
// = 9. GL applies these bindings at the next link, so the call has to come between creating the
// program and linking it. With too many attributes it returns false and leaves channelMask as it
// was.
bool BindVertexProgramAttributes(const core::string& vertexSource, GLuint program, uint32_t& channelMask)
{
    const int maxAttributes = GetGraphicsCapsGLES().maxAttributes;
    uint32_t mask = 0;
    GLuint bound = 0;
    for (const KnownAttribute& attribute : kKnownGLSLAttributes)
    {
        if (!Contains(vertexSource, attribute.name))
            continue;
        if (static_cast<int>(bound) >= maxAttributes)
        {
            ErrorString(Format("Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes).c_str());
            return false;
        }
        gGL->glBindAttribLocation(program, bound++, attribute.name);
        mask |= 1u << attribute.channel;
    }
    channelMask = mask;
    return true;
}

// Reads a linked program back into the parameter list, in the order blocks, counter buffers,
// uniforms, storage buffers, because later steps look up what earlier ones stored. The program
// must be the bound one, since sampler units are set with glUniform1i. When indices is given, it
// also receives the uniform indices that FindUniformLocations needs to locate the same uniforms in
// another variant.
void FillParamsBaseGLES(GLuint program, GpuProgramParameters& parameters, PropertyNamesSet* names,
    GlslGpuProgramGLES::ActiveUniformIndices* indices, bool instancing)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    const bool compute = (caps.shaderCaps & kShaderCapsCompute) != 0;
    ApiGLES& api = *gGL;

    // 1. Uniform blocks, each bound to the binding point of its index.
    if (caps.hasUniformBuffer)
    {
        // Uniforms below refer to their buffer by GL block index, so the list starts empty and is
        // filled in block order.
        parameters.m_ConstantBuffers.clear();
        GLint blocks = 0;
        api.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
        for (GLint block = 0; block < blocks; ++block)
        {
            api.glUniformBlockBinding(program, block, block);
            char name[256] = {};
            api.glGetActiveUniformBlockName(program, block, sizeof(name), nullptr, name);
            GLint size = 0;
            api.glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            const bool instanced = std::strncmp(name, "VorlaInstancing", 15) == 0;
            parameters.AddConstantBuffer(name, static_cast<uint32_t>(size), block, instanced ? kConstantBufferInstancing : kConstantBufferOrdinary);
        }
    }

    // 2. Atomic counter buffers.
    dynamic_array<GLint> atomicBindings(kMemTempAlloc);
    // A counter uniform names its buffer by index, and this list turns that index into the binding
    // point.
    if (compute)
    {
        GLint count = 0;
        api.glGetProgramInterfaceiv(program, GL_ATOMIC_COUNTER_BUFFER, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = -1;
            api.glGetProgramResourceiv(program, GL_ATOMIC_COUNTER_BUFFER, i, 1, &property, 1, nullptr, &binding);
            atomicBindings.push_back(binding);
        }
    }

    // 3. Uniforms.
    struct LocationIndex
    {
        GLint location;
        GLint uniform;
    };
    dynamic_array<LocationIndex> locationIndices(kMemTempAlloc);
    struct Counter
    {
        core::string name;
        GLint binding;
        GLint offset;
    };
    dynamic_array<Counter> counters(kMemTempAlloc);
    struct StructEntry
    {
        int block;
        core::string name;
        int index;
    };
    dynamic_array<StructEntry> structs(kMemTempAlloc);
    int samplerCount = 0;

    GLint uniforms = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint uniform = 0; uniform < uniforms; ++uniform)
    {
        char rawName[256] = {};
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        api.glGetActiveUniform(program, uniform, sizeof(rawName), &length, &arraySize, &type, rawName);
        core::string name(rawName, static_cast<size_t>(length));
        if (BeginsWith(name, "gl_"))
            continue;

        // A uniform in a block has no location, so GL answers -1 and location takes the byte
        // offset in the block instead. If it is in no block but is an atomic counter, blockIndex
        // becomes the index of the counter buffer. From here on, location therefore means a GL
        // location when blockIndex is -1 and an offset otherwise.
        GLint location = api.glGetUniformLocation(program, rawName);
        GLint blockIndex = -1;
        const GLuint index = static_cast<GLuint>(uniform);
        if (location == -1 && caps.hasUniformBuffer)
        {
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &location);
            api.glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            if (compute && blockIndex == -1)
            {
                const GLenum property = GL_ATOMIC_COUNTER_BUFFER_INDEX;
                api.glGetProgramResourceiv(program, GL_UNIFORM, index, 1, &property, 1, nullptr, &blockIndex);
            }
        }
        if (indices != nullptr && blockIndex == -1 && location != -1)
            locationIndices.push_back(LocationIndex{ location, uniform });

        int structIndex = -1;
        core::string structName, memberName, error;
        int element = 0;
        // Members of struct arrays are folded into one struct parameter. Element 0 creates the
        // entry and its members, and higher elements merely raise arraySize: seeing element 7
        // makes it at least 8.
        if (glsl::IsStructArrayUniform(rawName, structName, memberName, element, error))
        {
            if (!instancing)
            {
                WarningString(Format("GLSL: ignoring struct parameter '%s'.", rawName).c_str());
                continue;
            }
            if (blockIndex < 0 || blockIndex >= static_cast<GLint>(parameters.m_ConstantBuffers.size()))
            {
                ErrorString(Format("GLSL: struct parameter '%s' resides outside of a uniform block.", rawName).c_str());
                continue;
            }
            if (!error.empty())
            {
                ErrorString(Format("GLSL: %s. Ignoring.", error.c_str()).c_str());
                continue;
            }
            StructEntry* entry = nullptr;
            for (StructEntry& candidate : structs)
                if (candidate.block == blockIndex && candidate.name == structName)
                    entry = &candidate;
            if (element != 0)
            {
                if (entry == nullptr)
                {
                    ErrorString(Format("GLSL: unexpected struct parameter '%s'.", rawName).c_str());
                    continue;
                }
                GpuProgramParameters::StructParameter& param = parameters.m_ConstantBuffers[blockIndex].structParams[entry->index];
                param.arraySize = std::max(param.arraySize, element + 1);
                continue;
            }
            if (entry == nullptr)
            {
                // The stride is the distance between the same member in elements 0 and 1. With
                // offsets 16 and 80 the struct is 64 bytes. If GL knows no such member in element
                // 1 there is no stride, and the parameter is dropped with an error.
                core::string secondName = structName + "[1]." + memberName;
                const char* second = secondName.c_str();
                GLuint secondIndex = GL_INVALID_INDEX;
                api.glGetUniformIndices(program, 1, &second, &secondIndex);
                if (secondIndex == GL_INVALID_INDEX)
                {
                    ErrorString(Format("GLSL: Cannot determine the struct size for '%s'.", rawName).c_str());
                    continue;
                }
                GLint secondOffset = 0;
                api.glGetActiveUniformsiv(program, 1, &secondIndex, GL_UNIFORM_OFFSET, &secondOffset);
                const int created = parameters.AddStructParam(blockIndex, structName.c_str(), location, secondOffset - location, 1);
                structs.push_back(StructEntry{ blockIndex, structName, created });
                entry = &structs.back();
            }
            GpuProgramParameters::StructParameter& param = parameters.m_ConstantBuffers[blockIndex].structParams[entry->index];
            // Members may arrive in any order, so the struct starts at the lowest offset seen. If
            // the start was 16 and a member at 0 turns up, the members stored so far move up by 16
            // before the start becomes 0. The shift has to come first, as it uses the old start.
            if (location < param.offset)
            {
                for (GpuProgramParameters::StructParameter::Member& member : param.members)
                    member.offset += param.offset - location;
                param.offset = location;
            }
            location -= param.offset;
            structIndex = entry->index;
            name = memberName;
        }

        uint8_t matrixFlags = GpuProgramParameters::ValueParameter::kMatrixFlag;
        bool vectorized = false;
        // A matrix passed as an array of vec4 carries its shape in the name: in
        // hlslcc_mtx4x4Foo[0], positions 10 and 12 hold the rows and columns and the real name
        // starts at 13. An arraySize of 4 divided by 4 columns is one matrix, and its [0] is cut
        // here; an arraySize of 8 makes two, and the suffix is left for the array test below.
        if (BeginsWith(name, "hlslcc_mtx"))
        {
            if (type != GL_FLOAT_VEC4)
            {
                ErrorString("GLSL: Invalid type in hlslcc vectorized matrix");
                continue;
            }
            const int rows = name.size() > 12 ? name[10] - '0' : 0;
            const int columns = name.size() > 12 ? name[12] - '0' : 0;
            if (rows < 2 || rows > 4 || columns < 2 || columns > 4)
            {
                ErrorString("GLSL: Invalid matrix dimensions in shader!");
                continue;
            }
            type = MatrixType(rows, columns);
            arraySize /= columns;
            name = name.substr(13);
            if (arraySize == 1 && EndsWith(name, "[0]"))
                name = name.substr(0, name.size() - 3);
            matrixFlags = GpuProgramParameters::ValueParameter::kMatrixFlag | GpuProgramParameters::ValueParameter::kVectorizedMatrixFlag;
            vectorized = true;
        }

        bool hasSuffix = false;
        // An array parameter has to end in [0], which is removed. A plain uniform takes arraySize
        // 0, not the 1 that GL reports, and ApplyGpuProgramGLES reads 0 as no array. A single
        // vectorized matrix keeps its 1.
        if (glsl::IsShaderParameterArray(name.c_str(), name.size(), arraySize, &hasSuffix))
        {
            if (!hasSuffix)
            {
                ErrorString(Format("GLSL: unsupported array parameter '%s'", name.c_str()).c_str());
                continue;
            }
            name = name.substr(0, name.size() - 3);
        }
        else if (!vectorized)
        {
            arraySize = 0;
            if (BeginsWith(name, "hlslcc_zcmp"))
                name = name.substr(11);
        }

        ShaderParamType paramType = kShaderParamFloat;
        int rows = 0, columns = 0;
        bool isBuffer = false;
        const int textureDimension = api.translate.GetTextureSamplerDimension(type);
        if ((columns = VectorColumns(type, paramType)) != 0)
            parameters.AddVectorParam(name.c_str(), location, arraySize, paramType, columns, blockIndex, structIndex, names);
        else if (MatrixShape(type, rows, columns))
            parameters.AddMatrixParamWithFlags(name.c_str(), location, arraySize, kShaderParamFloat, rows, columns, blockIndex,
                structIndex, names, matrixFlags);
        else if (type == GL_UNSIGNED_INT_ATOMIC_COUNTER && compute)
        {
            // The counter of a buffer is named after it with _counter added: data_counter becomes
            // data, which step 4 matches with the storage block of that name.
            if (name.size() >= 9 && EndsWith(name, "_counter"))
            {
                const GLint binding = blockIndex >= 0 && blockIndex < static_cast<GLint>(atomicBindings.size()) ? atomicBindings[blockIndex] : -1;
                counters.push_back(Counter{ name.substr(0, name.size() - 8), binding, location });
            }
        }
        else if (textureDimension != -1)
        {
            // Each sampler gets the next texture unit in order of discovery. The same order in
            // indices->samplers lets FindUniformLocations assign equal units in a variant, so
            // bindings by unit fit both programs.
            api.glUniform1i(location, samplerCount);
            if (textureDimension == gl::kTexDimBuffer)
                parameters.AddBufferParam(name.c_str(), static_cast<int>(static_cast<uint32_t>(samplerCount) | 0x80000000u), names);
            else
                parameters.AddTextureParam(name.c_str(), samplerCount, -1, api.translate.GetTextureSamplerIsMultisampled(type),
                    static_cast<TextureDimension>(textureDimension), names);
            if (indices != nullptr)
                indices->samplers.push_back(uniform);
            ++samplerCount;
        }
        else if (IsImageType(type, isBuffer))
        {
            // The image unit is read back from the program rather than assigned as for samplers.
            // An image buffer on unit 2 is passed as 0x40000002 beside the plain 2.
            GLint unit = 0;
            api.glGetUniformiv(program, location, &unit);
            parameters.AddUAVParam(name.c_str(), isBuffer ? static_cast<int>(static_cast<uint32_t>(unit) | 0x40000000u) : unit, unit, names);
        }
    }

    // 4. Storage buffers, listed by binding, with their counters.
    if (compute)
    {
        struct Storage
        {
            core::string name;
            GLint counterBinding = -1;
            GLint counterOffset = 0;
            bool used = false;
        };
        dynamic_array<Storage> storage(kMemTempAlloc);
        GLint count = 0;
        api.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
        for (GLint i = 0; i < count; ++i)
        {
            char name[256] = {};
            api.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, i, sizeof(name), nullptr, name);
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            api.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, i, 1, &property, 1, nullptr, &binding);
            if (binding < 0)
                continue;
            // The list is indexed by binding and grows to fit. Bindings 0 and 3 leave entries 1
            // and 2 unused, which the loop after this one skips.
            if (static_cast<size_t>(binding) >= storage.size())
                storage.resize_initialized(binding + 1);
            Storage& entry = storage[binding];
            entry.name = name;
            entry.used = true;
            // A matched counter is taken out of the list, so only those without a storage buffer
            // of their name remain and are added at the end with the index -1.
            for (size_t c = 0; c < counters.size(); ++c)
                if (counters[c].name == entry.name)
                {
                    entry.counterBinding = counters[c].binding;
                    entry.counterOffset = counters[c].offset;
                    counters.erase(counters.begin() + c);
                    break;
                }
        }
        for (size_t binding = 0; binding < storage.size(); ++binding)
            if (storage[binding].used)
                parameters.AddBufferParam(storage[binding].name.c_str(), static_cast<int>(binding), names, storage[binding].counterBinding,
                    storage[binding].counterOffset);
        for (const Counter& counter : counters)
            parameters.AddBufferParam(counter.name.c_str(), -1, names, counter.binding, counter.offset);
    }

    // 5.
    parameters.UpdatePrepareValuesMaximumBufferSize();
    if (indices != nullptr)
    {
        auto uniformAt = [&](GLint location) {
            for (const LocationIndex& entry : locationIndices)
                if (entry.location == location)
                    return entry.uniform;
            return GLint(-1);
        };
        indices->values.clear();
        for (const GpuProgramParameters::ValueParameter& param : parameters.m_ValueParams)
            indices->values.push_back(uniformAt(param.index));
        indices->instanceMatrices.clear();
        for (const GpuProgramParameters::InstanceMatrixSlot& slot : parameters.m_InstanceMatrices)
            indices->instanceMatrices.push_back(slot.index >= 0 ? uniformAt(slot.index) : -1);
    }
}

// Does for a variant what FillParamsBaseGLES did for the first program, without building
// parameters again: block bindings, locations and sampler units. Uniform indices belong to
// firstProgram, so each is turned into its name there and looked up in program. The locations are
// written as values, then instance matrices, the order the constructor uses for the first program.
void FindUniformLocations(GLuint program, GLuint firstProgram, const GlslGpuProgramGLES::ActiveUniformIndices& indices,
    dynamic_array<int32_t>& locations)
{
    ApiGLES& api = *gGL;
    GLint blocks = 0;
    api.glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint block = 0; block < blocks; ++block)
        api.glUniformBlockBinding(program, block, block);
    auto locationOf = [&](int32_t uniform) {
        // A negative index marks a slot with no uniform. GL ignores a write to location -1, so a
        // sampler that the variant has dropped is passed over.
        return uniform < 0 ? -1 : api.glGetUniformLocation(program, ActiveUniformName(firstProgram, uniform).c_str());
    };
    locations.clear();
    for (int32_t uniform : indices.values)
        locations.push_back(locationOf(uniform));
    for (int32_t uniform : indices.instanceMatrices)
        locations.push_back(locationOf(uniform));
    for (size_t unit = 0; unit < indices.samplers.size(); ++unit)
        api.glUniform1i(locationOf(indices.samplers[unit]), static_cast<GLint>(unit));
}
} // namespace gles

GlslGpuProgramGLES::GlslGpuProgramGLES(const dynamic_array<uint8_t>& source, CreateGpuProgramOutput& output)
    : m_Programs(kMemGfxDevice)
{
    // One GL program holds every stage, and is set from the vertex slot.
    m_BackendValue = kGpuProgramImplGLSLES;
    // Support is denied until the last check has passed, so each early return leaves the program
    // marked as unsupported.
    m_NotSupported = true;
    if (source.empty())
        return;
    size_t length = source.size();
    while (length > 0 && source[length - 1] == 0)
        --length;
    const core::string text(reinterpret_cast<const char*>(source.data()), length);
    if (!Create(text))
    {
        Clear();
        printf_console("Note: Creation of internal variant of shader '%s' failed.\n",
            output.programName != nullptr ? output.programName->c_str() : "<unknown>");
        return;
    }

    output.backendResult = static_cast<int32_t>(m_ChannelMask);
    if (output.parameters == nullptr)
        output.parameters = VORLA_NEW(GpuProgramParameters, kMemGfxDevice)();
    GpuProgramParameters& parameters = *output.parameters;
    GLProgram& first = m_Programs[0];
    gGL->BindProgram(first.name, m_HasStage[kHull]);
    // Keyword 26 lies in word 0 at bit 26. Without it no indices are gathered and struct
    // parameters are ignored with a warning.
    const bool instancing = (output.keywords[kInstancingKeyword / 64] >> (kInstancingKeyword % 64) & 1u) != 0;
    gles::FillParamsBaseGLES(first.name, parameters, output.names, instancing ? &m_Patching.indices : nullptr, instancing);
    // Value locations come first in the list and the instance matrix slots are appended after
    // them; FindUniformLocations keeps the same order for the variants.
    m_UniformCache.Create(parameters, first.locations);
    for (const GpuProgramParameters::InstanceMatrixSlot& slot : parameters.m_InstanceMatrices)
        first.locations.push_back(slot.index);
    // The device keeps the CPU copy of every block a program reads.
    if (GfxDeviceGLES* device = GetRealGfxDeviceGLES())
        for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.m_ConstantBuffers)
            device->UpdateConstantBuffer((static_cast<uint64_t>(buffer.size) << 32) | buffer.nameID, nullptr, buffer.size);

    if (static_cast<int>(parameters.m_TextureParams.size()) > GetGraphicsCapsGLES().maxTextureUnits)
    {
        printf_console("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.\n",
            output.programName != nullptr ? output.programName->c_str() : "<unknown>");
        return;
    }
    m_NotSupported = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    Clear();
}

// Splits the text, records what later variants need, and links the first program, which has array
// size 0. The program sits in m_Programs before it is compiled, so that Clear can delete it when a
// later check here fails.
bool GlslGpuProgramGLES::Create(const core::string& text)
{
    core::string rest = text;
    core::string blocks[kStageCount];
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        core::string left;
        blocks[stage] = glsl::ExtractDefineBlock(kStageNames[stage], rest, &left);
        rest = left;
    }
    core::string sources[kStageCount];
    bool anyMarker = false;
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        // The text shared by the stages is put in front of real blocks only. A block of two
        // characters or fewer stays alone, so one of mere blanks trims to nothing and the stage
        // counts as absent.
        sources[stage] = Trim(blocks[stage].size() > 2 ? rest + blocks[stage] : blocks[stage]);
        const size_t marker = sources[stage].find(kInstancingMarker);
        m_Patching.markers[stage] = marker == core::string::npos ? -1 : static_cast<int64_t>(marker);
        anyMarker = anyMarker || marker != core::string::npos;
    }
    if (anyMarker)
    {
        for (int stage = 0; stage < kStageCount; ++stage)
            m_Patching.sources[stage] = sources[stage];
        m_Patching.kept = true;
    }

    if (GetGraphicsCapsGLES().hasClipDistance)
    {
        const core::string& vertex = sources[kVertex];
        // The number after the 21-character prefix is a bit mask, and the masks of several matches
        // are combined: 1 and 2 give 3.
        for (size_t at = vertex.find("HLSLcc_ClipDistances_"); at != core::string::npos; at = vertex.find("HLSLcc_ClipDistances_", at + 1))
            m_ClipDistanceMask |= static_cast<uint32_t>(std::atoi(vertex.c_str() + at + 21));
    }

    m_Programs.push_back(GLProgram{ 0, 0, 0, dynamic_array<int32_t>(kMemGfxDevice) });
    m_Current = 0;
    if (!CompileProgram(m_Programs[0].name, sources))
        return false;
    const GLuint program = m_Programs[0].name;
    for (int stage = 0; stage < kStageCount; ++stage)
        m_HasStage[stage] = !sources[stage].empty();
    if (m_HasStage[kHull])
        gGL->glGetProgramiv(program, GL_TESS_CONTROL_OUTPUT_VERTICES, &m_PatchVertices);
    if (m_HasStage[kGeometry])
    {
        GLint input = 0;
        gGL->glGetProgramiv(program, GL_GEOMETRY_INPUT_TYPE, &input);
        switch (input)
        {
            case GL_POINTS: m_GeometryInputType = kPrimitivePoints; break;
            case GL_LINES: m_GeometryInputType = kPrimitiveLines; break;
            case GL_LINE_STRIP: m_GeometryInputType = kPrimitiveLineStrip; break;
            case GL_TRIANGLES: m_GeometryInputType = kPrimitiveTriangles; break;
            case GL_TRIANGLE_STRIP: m_GeometryInputType = kPrimitiveTriangleStrip; break;
            default:
                ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
                return false;
        }
    }
    return true;
}

// Compiles the stages present, links them, and leaves the name in program, or 0 when no linked
// program results. The shader objects are needed only until the link, so they are deleted at the
// end whether it worked or not.
bool GlslGpuProgramGLES::CompileProgram(GLuint& program, const core::string (&sources)[kStageCount])
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    ApiGLES& api = *gGL;
    program = 0;
    if (!sources[kGeometry].empty() && (caps.shaderCaps & kShaderCapsGeometry) == 0)
        return false;
    if ((!sources[kHull].empty() || !sources[kDomain].empty()) && (caps.shaderCaps & kShaderCapsTessellation) == 0)
        return false;

    GLuint shaders[kStageCount];
    for (GLuint& shader : shaders)
        shader = gl::kInvalidName;
    const core::string& vertex = sources[kVertex];
    if (!vertex.empty())
    {
        if (!caps.hasVertexTextureFetch && (Contains(vertex, "texture2D") || Contains(vertex, "tex2D")))
            printf_console("GLES20: vprog textures are used, but not supported.\n");
        else if (caps.isAdrenoGpu)
        {
            core::string patched;
            gles::PatchShaderSourceForAdrenoES3Workaround(vertex, patched);
            shaders[kVertex] = api.CreateShader(gl::kVertexShaderStage, patched.c_str());
        }
        else
            shaders[kVertex] = api.CreateShader(gl::kVertexShaderStage, vertex.c_str());
    }
    if (!sources[kFragment].empty())
        shaders[kFragment] = gles::CompileFragmentShader(sources[kFragment], false);
    for (Stage stage : { kGeometry, kHull, kDomain })
        if (!sources[stage].empty())
            shaders[stage] = api.CreateShader(kGLStages[stage], sources[stage].c_str());

    bool compiled = true;
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        if (shaders[stage] == gl::kInvalidName)
            continue;
        if (api.CheckShader(shaders[stage], true, 0))
            continue;
        // The PowerVR driver defect: only a source the workaround changes is compiled again.
        const core::string& fragment = sources[kFragment];
        if (stage == kFragment && caps.isPvrGpu && (Contains(fragment, "textureCubeLodEXT") || Contains(fragment, "textureCubeGradEXT")))
        {
            shaders[stage] = gles::CompileFragmentShader(fragment, true);
            if (api.CheckShader(shaders[stage], true, 0))
                continue;
        }
        compiled = false;
    }

    bool linked = false;
    if (compiled)
    {
        program = api.CreateGraphicsProgram(shaders[kVertex], shaders[kHull], shaders[kDomain], shaders[kGeometry], shaders[kFragment]);
        if (gles::BindVertexProgramAttributes(vertex, program, m_ChannelMask))
        {
            // The shaders are detached after the link, since GL keeps a deleted shader alive as
            // long as it is attached to a program.
            api.LinkProgram(program);
            for (GLuint shader : shaders)
                if (shader != gl::kInvalidName)
                    api.glDetachShader(program, shader);
            linked = api.CheckProgram(program);
        }
        else
            api.DeleteProgram(program);
        if (!linked)
            program = 0;
    }
    for (GLuint& shader : shaders)
        api.DeleteShader(shader);
    return linked;
}

// Makes the variant with this instancing array size current, compiling it on first use. True means
// m_Current changed; false means the size was current already, or no variant could be had and the
// old one stays in use.
bool GlslGpuProgramGLES::SwitchProgram(int arraySize)
{
    if (m_Programs.empty())
        return false;
    if (m_Programs[m_Current].arraySize == arraySize)
        return false;
    // m_Programs is sorted by arraySize, so the search yields either the match or the place to
    // insert. With sizes 0, 16 and 64, a request for 32 gives position 2.
    auto position = std::lower_bound(m_Programs.begin(), m_Programs.end(), arraySize,
        [](const GLProgram& program, int size) { return program.arraySize < size; });
    const size_t at = static_cast<size_t>(position - m_Programs.begin());
    if (position != m_Programs.end() && position->arraySize == arraySize)
    {
        m_Current = static_cast<int>(at);
        return true;
    }
    if (!m_Patching.kept)
        return false;

    core::string sources[kStageCount];
    const core::string define = Format("#define VORLA_RUNTIME_INSTANCING_ARRAY_SIZE %d\n", arraySize);
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        // The define lands right before the marker's #ifndef. Markers were taken from the
        // unpatched sources, and a fresh copy is patched each time, so the offsets stay right.
        sources[stage] = m_Patching.sources[stage];
        if (m_Patching.markers[stage] >= 0)
            sources[stage].insert(static_cast<size_t>(m_Patching.markers[stage]), define);
    }
    GLuint name = 0;
    if (!CompileProgram(name, sources))
    {
        if (name != 0)
            gGL->DeleteProgram(name);
        return false;
    }
    GLuint firstName = 0;
    // The uniform indices in m_Patching came from the program with size 0, so names must be read
    // from that one.
    for (const GLProgram& program : m_Programs)
        if (program.arraySize == 0)
            firstName = program.name;
    m_Programs.insert(m_Programs.begin() + at, GLProgram{ arraySize, name, 0, dynamic_array<int32_t>(kMemGfxDevice) });
    m_Current = static_cast<int>(at);
    gGL->BindProgram(name, m_HasStage[kHull]);
    gles::FindUniformLocations(name, firstName, m_Patching.indices, m_Programs[at].locations);
    if (!m_Patching.debugName.empty())
        SetGpuProgramName(m_Patching.debugName);
    return true;
}

// Selects the variant and submits cached uniform values. Uniform values belong to each GL program,
// so every variant has its own applyCounter: Submit receives the one from this variant's last bind
// and can tell which cache stamps are newer. The new counter must be stored after that call.
void GlslGpuProgramGLES::Bind(uint32_t applyCounter, const GpuProgramParameters& parameters, int instancingArraySize)
{
    if (m_Programs.empty())
        return;
    SwitchProgram(instancingArraySize);
    GLProgram& program = m_Programs[m_Current];
    gles::UseGLSLProgram(*g_DeviceStateGLES, program.name, m_HasStage[kHull], m_PatchVertices, m_ClipDistanceMask);
    m_UniformCache.Submit(program.applyCounter, parameters, program.locations);
    program.applyCounter = applyCounter;
}

// Decodes the value stream written for these parameters and returns the position behind it. The
// stream has the global values first, then one list per constant buffer in the order of
// m_ConstantBuffers, each list ended by an index of 0xFFFF. No byte lengths are stored, so
// parameters must be the same ones the stream was written for, or the reader loses its place.
const uint8_t* GlslGpuProgramGLES::ApplyGpuProgramGLES(uint32_t applyCounter, const GpuProgramParameters& parameters,
    const uint8_t* stream, ConstantBuffersGLES& constantBuffers, bool bindConstantBuffers)
{
    typedef GpuProgramParameters::ValueParameter ValueParameter;
    auto readWord = [&]() {
        uint32_t word;
        std::memcpy(&word, stream, 4);
        stream += 4;
        return word;
    };
    // Bytes of one element in the stream, which can differ from the bytes stored: a matrix of
    // whatever shape takes 64, a single value 4, and other vectors 16.
    auto elementSize = [](const ValueParameter& param) {
        if ((param.flags & ValueParameter::kMatrixFlag) != 0)
            return 64u;
        return param.colCount == 1 ? 4u : 16u;
    };

    // Global values: into the uniform cache, stamped when they change.
    for (;;)
    {
        // The low half is the parameter index and the high half the element count: 0x00020005 is
        // two elements of parameter 5, or 32 bytes of data if that is a float3.
        const uint32_t header = readWord();
        const uint32_t index = header & 0xFFFF;
        if (index == 0xFFFF)
            break;
        const uint32_t count = header >> 16;
        const ValueParameter& param = parameters.m_ValueParams[index];
        const uint8_t* data = stream;
        // The stream moves on before the tests below, so a skipped value does not throw off the
        // next header.
        stream += count * elementSize(param);
        if (index >= static_cast<uint32_t>(m_UniformCache.GetEntryCount()))
            continue;
        const uint32_t elements = std::min<uint32_t>(count, static_cast<uint32_t>(param.ElementCount()));
        const uint32_t perElement = static_cast<uint32_t>(param.rowCount) * param.colCount;
        float converted[16 * 4];
        // Up to 16 floats, such as one 4x4 matrix, are converted on the stack and compared with
        // the cache. Larger arrays skip the comparison and are stamped each time.
        const bool small = elements * perElement <= 16;
        dynamic_array<float> large(kMemTempAlloc);
        float* values = converted;
        if (!small)
        {
            large.resize_uninitialized(elements * perElement);
            values = large.data();
        }
        for (uint32_t e = 0; e < elements; ++e)
        {
            const float* source = reinterpret_cast<const float*>(data + e * elementSize(param));
            // For a 3x3 matrix, k = 4 is read from 1 * 4 + 1 = 5, past the unused fourth row of
            // column 0.
            for (uint32_t k = 0; k < perElement; ++k)
            {
                // Matrices come column by column from a 4x4; vectors pack their columns.
                const uint32_t from = (param.flags & ValueParameter::kMatrixFlag) != 0 ? (k / param.rowCount) * 4 + k % param.rowCount : k;
                float value;
                std::memcpy(&value, source + from, 4);
                const uint32_t word = ConvertedWord(value, param.type);
                std::memcpy(values + e * perElement + k, &word, 4);
            }
        }
        float* cached = m_UniformCache.GetValues(static_cast<int>(index));
        const size_t bytes = elements * perElement * sizeof(float);
        // An unchanged value keeps its old stamp, so only a real change is marked as new.
        if (small && std::memcmp(cached, values, bytes) == 0)
            continue;
        std::memcpy(cached, values, bytes);
        m_UniformCache.GetEntry(static_cast<int>(index)).stamp = applyCounter;
    }

    // Constant buffers: written into the device's CPU copies.
    for (const GpuProgramParameters::ConstantBuffer& buffer : parameters.m_ConstantBuffers)
    {
        // The same key as in the constructor, size in the upper half and name in the lower: 64
        // bytes and name 5 give 0x4000000005.
        const CbKey key = (static_cast<uint64_t>(buffer.size) << 32) | buffer.nameID;
        const int cb = constantBuffers.FindCB(key);
        if (cb >= 0 && bindConstantBuffers)
            constantBuffers.BindCB(cb, buffer.bindIndex);
        for (;;)
        {
            const uint32_t header = readWord();
            const uint32_t index = header & 0xFFFF;
            if (index == 0xFFFF)
                break;
            const uint32_t count = header >> 16;
            const ValueParameter& param = buffer.valueParams[index];
            const uint8_t* data = stream;
            const uint32_t size = elementSize(param);
            stream += count * size;
            // Without a CPU copy the values are dropped, yet the loop runs on to the end mark so
            // the next buffer starts at the right place.
            if (cb < 0)
                continue;
            const uint32_t offset = static_cast<uint32_t>(param.index);
            const bool isArray = param.arraySize != 0;
            for (uint32_t e = 0; e < count; ++e)
            {
                const float* source = reinterpret_cast<const float*>(data + e * size);
                if ((param.flags & ValueParameter::kMatrixFlag) != 0)
                {
                    if (param.rowCount == 4 && param.colCount == 4)
                        constantBuffers.SetCBConstant(cb, offset + e * 64, source, 64);
                    else if (param.rowCount == 3 && param.colCount == 3)
                    {
                        // A uniform block keeps each column on a 16-byte stride
                        // (std140), so a 3x3 matrix spans 48 bytes, not 36.
                        float columns[12] = {};
                        for (int c = 0; c < 3; ++c)
                            for (int r = 0; r < 3; ++r)
                                columns[c * 4 + r] = source[c * 4 + r];
                        // Two full columns and three floats of the last make 16 + 16 + 12 = 44
                        // bytes, so the final padding is not written.
                        constantBuffers.SetCBConstant(cb, offset + e * 48, columns, 44);
                    }
                    continue;
                }
                uint32_t words[4] = { 0, 0, 0, 0 };
                for (int k = 0; k < param.colCount && k < 4; ++k)
                    words[k] = ConvertedWord(source[k], param.type);
                // A lone vector writes just its own bytes, as another member may be packed behind
                // it: after a float3 of 12 bytes a float can follow. Array elements sit 16 bytes
                // apart, so the whole slot is written, with zeros behind the value.
                if (!isArray)
                    constantBuffers.SetCBConstant(cb, offset, words, param.colCount * 4u);
                else
                    constantBuffers.SetCBConstant(cb, offset + e * 16, words, 16);
            }
        }
    }
    return stream;
}

void GlslGpuProgramGLES::SetGpuProgramName(const core::string& name)
{
    // Kept so that SwitchProgram can label a variant it compiles later.
    if (m_Patching.kept)
        m_Patching.debugName = name;
    ApiGLES& api = *gGL;
    if (!GetGraphicsCapsGLES().hasDebugLabel || api.glLabelObjectEXT == nullptr)
        return;
    for (const GLProgram& program : m_Programs)
        api.glLabelObjectEXT(api.translate.ObjectType(gl::kObjectProgram), program.name, 0, name.c_str());
}

// Runs after a failed Create and again in the destructor; the emptied list leaves the second call
// nothing to delete. An entry with the name 0 is one whose program was not built.
void GlslGpuProgramGLES::Clear()
{
    for (GLProgram& program : m_Programs)
        if (program.name != 0 && gGL != nullptr)
            gGL->DeleteProgram(program.name);
    m_Programs.clear();
    m_Current = 0;
}
