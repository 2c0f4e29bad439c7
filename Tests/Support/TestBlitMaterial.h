#pragma once
// Blits of test scripts' OnRenderImage: a material of one GLSL pass drawn
// over everything, no depth written, no culling, with a "_MainTex" for the
// blit to set.
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Runtime/Graphics/ImageFilters.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/ShaderWriter/ShaderWriter.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

// The data's full-screen quad vertex stage, "_MainTex" placed by
// "_MainTex_ST" into v_UV, before the fragment stage given; null, after
// saying so, when the stage could not be read.
inline Material* MakeTestBlitMaterial(const char* shaderName, const char* materialName, const char* fragmentStage)
{
    std::ifstream vertex(VORLA_SOURCE_DIR "/Data/Shaders/Include-BlitVertex.glsl");
    if (!vertex)
    {
        std::fprintf(stderr, "the blit vertex stage could not be read\n");
        return nullptr;
    }
    std::stringstream program;
    program << "#version 300 es\n" << vertex.rdbuf() << fragmentStage;
    Shader* shader = static_cast<Shader*>(
        Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemShader, kCreateObjectDefault));
    Lumaq::SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = shaderName;
    Lumaq::SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Description = "Texture";
    texture.m_Type = 4;
    texture.m_DefTexture.m_DefaultName = "white";
    texture.m_DefTexture.m_TexDim = kTexDim2D;
    parsed.m_PropInfo.m_Props.push_back(texture);
    Lumaq::SerializedSubShader sub;
    Lumaq::SerializedPass pass = shaderwriter::GlslPass("", {0});
    pass.m_State.zTest.val = 8.0f;
    pass.m_State.zWrite.val = 0.0f;
    pass.m_State.culling.val = 0.0f;
    sub.m_Passes.push_back(pass);
    parsed.m_SubShaders.push_back(sub);
    const std::vector<uint8_t> blob = shaderwriter::Blob({shaderwriter::ProgramEntry(4, {}, program.str())});
    shader->SetBlob(blob.data(), blob.size());
    shader->AwakeFromLoadThreaded();
    shader->AwakeFromLoad(kDefaultAwakeFromLoad);
    Material* made = Material::CreateMaterial(*shader, Object::kHideAndDontSave);
    made->SetName(materialName);
    return made;
}

inline RenderTexture* RenderTextureOfScriptObject(DravikObject* object)
{
    return dynamic_pptr_cast<RenderTexture>(
        static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(object))));
}

// Graphics.Blit(source, destination, material) of a script.
inline void BlitThroughFromScript(DravikObject* source, DravikObject* destination, Material* material)
{
    if (material == nullptr)
        return;
    ImageFilters::Blit(*g_SharedPassContext, RenderTextureOfScriptObject(source), RenderTextureOfScriptObject(destination), 0,
                       material, -1, ImageFilters::kBlitSetRenderTarget, -1, Vector2f(1, 1), Vector2f(0, 0));
}
