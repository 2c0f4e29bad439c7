/*
 * Reserved keywords accumulate in one global set; the flag raised beside it makes
 * VorlaShaderExtPluginKeywordsEnabled consult that set.
 */
#include "Runtime/Shaders/ShaderCompilerExtPluginConfigure.h"

constinit VorlaShaderCompilerExtPluginConfigure g_ShaderCompilerExtPluginConfigure;

void VorlaShaderCompilerExtPluginConfigure::ReserveKeyword(const char* name)
{
    if (name == nullptr)
        return;
    m_ReservedKeywords.Enable(keywords::Create(name));
    m_HasReservedKeywords = true;
}
