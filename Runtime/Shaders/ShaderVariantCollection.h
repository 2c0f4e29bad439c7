#pragma once
// Lists of shader variants to prepare before their first use. Warming a
// collection up draws every matching pass of every listed variant once with
// a degenerate triangle, so the device creates their programs and states
// then rather than in a later frame. Main thread.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <map>

class DynamicVBO;
class Shader;
struct ShaderPassContext;
namespace Lumaq
{
class Pass;
}

class ShaderVariantCollection : public NamedObject
{
    VORLA_DECLARE_OBJECT(ShaderVariantCollection, NamedObject)
public:
    struct Variant
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0;
    };
    typedef void (*PerPassFunction)(Shader* shader, int subShaderIndex, Lumaq::Pass* pass,
                                    const ShaderKeywordSet& keywords, DynamicVBO* vbo, void* userData,
                                    ShaderPassContext& context);

    void AddVariant(Shader* shader, const Variant& variant);
    bool IsWarmedUp() const { return m_WarmedUp; }

    // Once per collection, whatever it finds.
    void WarmupShaders();
    void WarmupShadersImpl(PerPassFunction function, DynamicVBO* vbo, void* userData);

private:
    struct PPtrLess
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    std::map<PPtr<Shader>, dynamic_array<Variant>, PPtrLess> m_Shaders;
    bool m_WarmedUp = false;
};

// Applies the pass with the shader's defaults and draws the chunk; false
// when the pass was not applied.
bool DrawVBOChunkWithPass(Shader& shader, Lumaq::Pass& pass, ShaderPassContext& context, DynamicVBO& vbo,
                          const DynamicVBOChunkHandle& chunk);
// The three zeroed vertices, drawable; null on the null device or when refused.
DynamicVBO* GetDummyVBOChunk(DynamicVBOChunkHandle& chunk);

void RegisterClass_ShaderVariantCollection();
