// Shaders made in code, apart from the class registration so that other test
// executables with registrations of their own can use them.
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"

#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Support/TwoStageTestShader.h"

// Only the name is filled in. The caller adds sub-shaders to the parsed form and then calls
// BuildTestShader.
Shader* NewTestShader(const char* name)
{
    // Whichever classes this executable registers.
    EnsurePlayerObjectClasses();
    Shader* shader = NewPlayerTestObject<Shader>();
    shader->GetParsedForm()->m_Name = name;
    return shader;
}

// Runs the two load steps in order, the threaded one first. The parsed form must be complete by
// then, as both work on what it holds.
void BuildTestShader(Shader& shader)
{
    shader.AwakeFromLoadThreaded();
    shader.AwakeFromLoad(kDefaultAwakeFromLoad);
}

Lumaq::SerializedPass TestPass(const char* name, const char* lightMode, const std::vector<std::vector<std::string>>& variants)
{
    Lumaq::SerializedPass pass;
    pass.m_Name = name;
    pass.m_State.m_Name = name;
    SetStencilAlways(pass.m_State);
    // An empty string leaves the tag out altogether, which makes a pass without a light mode.
    if (*lightMode != '\0')
        pass.m_State.m_Tags.tags[shadertag::kLightMode] = shadertag::GetShaderTagID(core::string(lightMode));
    // Bits 1 and 2 match the two stages filled by the loop below.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    for (int stage = 1; stage <= 2; ++stage)
    {
        for (const std::vector<std::string>& keywordNames : variants)
        {
            Lumaq::SerializedSubProgram sub;
            sub.m_GpuProgramType = 4;
            for (const std::string& keyword : keywordNames)
                sub.m_KeywordSet.Enable(keywords::Create(keyword.c_str()));
            // Sub-programs keep the order of variants in both stages: with {{}, {"INSTANCING_ON"}}
            // index 0 is the plain one and index 1 has the keyword.
            pass.m_Programs[stage].m_SubPrograms.push_back(sub);
        }
    }
    return pass;
}
