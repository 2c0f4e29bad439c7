#pragma once
// What shader-extension plug-ins configure: the keywords they reserve for
// variants of their own and the program kinds they compile. It sits with the
// shaders because reserving goes through the keyword registry. Nothing loads
// such plug-ins here, so it stays empty unless a caller reserves keywords.
// Configured at start-up or plug-in load, before any pass is applied.

#include "Runtime/Shaders/ShaderKeywords.h"

class VorlaShaderCompilerExtPluginConfigure
{
public:
    virtual ~VorlaShaderCompilerExtPluginConfigure() = default;
    // A null name does nothing.
    void ReserveKeyword(const char* name);
    void SetGPUProgramCompilerMask(unsigned mask) { m_GPUProgramCompilerMask |= mask; }
    void SetShaderProgramMask(unsigned mask) { m_ShaderProgramMask |= mask; }

    const ShaderKeywordSet& GetReservedKeywords() const { return m_ReservedKeywords; }
    bool HasReservedKeywords() const { return m_HasReservedKeywords; }
    unsigned GetGPUProgramCompilerMask() const { return m_GPUProgramCompilerMask; }
    unsigned GetShaderProgramMask() const { return m_ShaderProgramMask; }
    // Back to empty (tests).
    void Reset() { *this = VorlaShaderCompilerExtPluginConfigure(); }

private:
    ShaderKeywordSet m_ReservedKeywords;
    unsigned m_GPUProgramCompilerMask = 0;
    unsigned m_ShaderProgramMask = 0;
    bool m_HasReservedKeywords = false;
};

// The one instance; constant-initialised, so it is usable at any time.
extern VorlaShaderCompilerExtPluginConfigure g_ShaderCompilerExtPluginConfigure;
inline VorlaShaderCompilerExtPluginConfigure& GetShaderCompilerExtPluginConfigure()
{
    return g_ShaderCompilerExtPluginConfigure;
}

// True when the set holds a keyword some plug-in reserved.
inline bool VorlaShaderExtPluginKeywordsEnabled(const ShaderKeywordSet& set)
{
    const VorlaShaderCompilerExtPluginConfigure& configure = GetShaderCompilerExtPluginConfigure();
    if (!configure.HasReservedKeywords())
        return false;
    const ShaderKeywordSet& reserved = configure.GetReservedKeywords();
    return ((set.m_Bits[0] & reserved.m_Bits[0]) | (set.m_Bits[1] & reserved.m_Bits[1]) |
            (set.m_Bits[2] & reserved.m_Bits[2]) | (set.m_Bits[3] & reserved.m_Bits[3])) != 0;
}
