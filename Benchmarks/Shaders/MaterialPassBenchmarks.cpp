// A material's pass set-up when nothing changed since the last draw, against
// applying the same pass with the material's own sheet directly: the cost of
// the material layer (build and hash checks, keyword scope) over the pass.
// Both run on the null device, so only the engine's side is measured.
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
Lumaq::SerializedProperty ColorProperty()
{
    Lumaq::SerializedProperty prop;
    prop.m_Name = "_Color";
    prop.m_Type = 0;
    for (int i = 0; i < 4; ++i)
        prop.m_DefValue[i] = 0.5f;
    return prop;
}

struct MaterialFixture
{
    Shader* shader = nullptr;
    Material* material = nullptr;
    Lumaq::Pass* pass = nullptr;

    MaterialFixture()
    {
        EnsureShaderClasses();
        ShaderPassContextInitialize();
        shader = NewTestShader("Bench/Color");
        Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_PropInfo.m_Props.push_back(ColorProperty());
        Lumaq::SerializedSubShader sub;
        sub.m_Passes.push_back(TestPass("P", "ForwardBase"));
        parsed.m_SubShaders.push_back(sub);
        BuildTestShader(*shader);
        material = NewPlayerTestObject<Material>();
        material->Reset();
        material->SetShader(shader);
        pass = shader->GetIntShader()->GetActiveSubShader().GetPass(0);
        // The first call builds the material; the loops measure the unchanged case.
        material->SetPassFast(pass, *g_SharedPassContext, shader, 0);
    }
    ~MaterialFixture()
    {
        DestroySingleObject(material);
        DestroySingleObject(shader);
    }
};

void BM_Material_SetPassFast_Unchanged(benchmark::State& state)
{
    MaterialFixture fixture;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.material->SetPassFast(fixture.pass, *g_SharedPassContext, fixture.shader, 0));
}
BENCHMARK(BM_Material_SetPassFast_Unchanged);

void BM_Pass_ApplyPass(benchmark::State& state)
{
    MaterialFixture fixture;
    const SharedMaterialData* data = fixture.material->AcquireSharedMaterialData();
    for (auto _ : state)
    {
        Lumaq::SubPrograms chosen;
        benchmark::DoNotOptimize(fixture.pass->ApplyPass(data->GetStateKey(), &data->GetProperties(),
                                                         *g_SharedPassContext, fixture.shader, 0, nullptr, &chosen,
                                                         nullptr));
    }
    data->Release();
}
BENCHMARK(BM_Pass_ApplyPass);
} // namespace
