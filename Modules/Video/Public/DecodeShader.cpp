#include "Modules/Video/Public/DecodeShader.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

PPtr<Shader> DecodeShader::m_DecodeShaders[DecodeShader::kSlotCount];

void DecodeShader::ResetAll(void*)
{
    for (PPtr<Shader>& slot : m_DecodeShaders)
        slot = PPtr<Shader>();
}

namespace
{
RegisterRuntimeInitializeAndCleanup s_DecodeShaderRegistration(&DecodeShader::ResetAll, nullptr, 0);
} // namespace
