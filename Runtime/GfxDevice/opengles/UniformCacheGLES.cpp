#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

#include <limits>

UniformCacheGLES::UniformCacheGLES()
    : m_Entries(kMemGfxDevice)
    , m_Values(kMemGfxDevice)
{
}

void UniformCacheGLES::Create(const GpuProgramParameters& parameters, dynamic_array<int32_t>& locations)
{
    m_Entries.clear();
    uint32_t offset = 0;
    for (const GpuProgramParameters::ValueParameter& param : parameters.m_ValueParams)
    {
        m_Entries.push_back(Entry{ param.nameID, offset, 0 });
        locations.push_back(param.index);
        offset += static_cast<uint32_t>(param.rowCount) * param.colCount * static_cast<uint32_t>(param.ElementCount());
    }
    m_Values = dynamic_array<float>(offset, std::numeric_limits<float>::quiet_NaN(), kMemGfxDevice);
}

void UniformCacheGLES::Submit(uint32_t stamp, const GpuProgramParameters& parameters, const dynamic_array<int32_t>& locations) const
{
    const size_t count = std::min(m_Entries.size(), parameters.m_ValueParams.size());
    for (size_t i = 0; i < count && i < locations.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if (entry.stamp < stamp)
            continue;
        const GpuProgramParameters::ValueParameter& param = parameters.m_ValueParams[i];
        const GLint location = locations[i];
        const GLsizei elements = param.ElementCount();
        const float* values = m_Values.data() + entry.offset;
        if (param.rowCount == 4 && param.colCount == 4)
        {
            if ((param.flags & GpuProgramParameters::ValueParameter::kVectorizedMatrixFlag) != 0)
                gGL->glUniform4fv(location, elements * 4, values);
            else
                gGL->glUniformMatrix4fv(location, elements, GL_FALSE, values);
            continue;
        }
        // A plain 3x3 matrix is kept as nine floats per element, as GL takes it.
        if (param.rowCount == 3 && param.colCount == 3 &&
            (param.flags & GpuProgramParameters::ValueParameter::kVectorizedMatrixFlag) == 0)
        {
            gGL->glUniformMatrix3fv(location, elements, GL_FALSE, values);
            continue;
        }
        if (param.rowCount != 1 || param.colCount < 1 || param.colCount > 4)
            continue;
        // Integer values are stored bit for bit in the float slots.
        const GLint* ints = reinterpret_cast<const GLint*>(values);
        const GLuint* uints = reinterpret_cast<const GLuint*>(values);
        switch (param.type)
        {
            case kShaderParamFloat:
            case kShaderParamHalf:
            {
                decltype(gGL->glUniform1fv) setters[4] = { gGL->glUniform1fv, gGL->glUniform2fv, gGL->glUniform3fv, gGL->glUniform4fv };
                setters[param.colCount - 1](location, elements, values);
                break;
            }
            case kShaderParamUInt:
            {
                decltype(gGL->glUniform1uiv) setters[4] = { gGL->glUniform1uiv, gGL->glUniform2uiv, gGL->glUniform3uiv, gGL->glUniform4uiv };
                setters[param.colCount - 1](location, elements, uints);
                break;
            }
            default:
            {
                decltype(gGL->glUniform1iv) setters[4] = { gGL->glUniform1iv, gGL->glUniform2iv, gGL->glUniform3iv, gGL->glUniform4iv };
                setters[param.colCount - 1](location, elements, ints);
                break;
            }
        }
    }
}
