#include "Runtime/Camera/ReflectionProbes.h"

#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/SystemInfo.h"

#include <cstring>
#include <limits>

namespace
{
ReflectionProbes* s_ReflectionProbes = nullptr;
}

ReflectionSample::ReflectionSample()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

bool ReflectionSample::operator==(const ReflectionSample& other) const
{
    return std::memcmp(this, &other, sizeof(*this)) == 0;
}

ReflectionProbesContext::ReflectionProbesContext(MemLabelId label)
    : probeBounds(label), cubeInfos(label), memLabel(label)
{
}

void ReflectionProbesContext::CopyFrom(const ReflectionProbesContext& other)
{
    probeBounds.resize_uninitialized(other.probeBounds.size());
    if (!other.probeBounds.empty())
        std::memcpy(probeBounds.data(), other.probeBounds.data(), other.probeBounds.size() * sizeof(AABB));
    cubeInfos.resize_uninitialized(other.cubeInfos.size());
    for (size_t i = 0; i < other.cubeInfos.size(); ++i)
        cubeInfos[i] = other.cubeInfos[i];
    defaultSample = other.defaultSample;
}

ReflectionProbes::ReflectionProbes() : m_Context(kMemRenderer)
{
}

void ReflectionProbes::InitializeClass()
{
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = VORLA_NEW(ReflectionProbes, kMemRenderer)();
}

void ReflectionProbes::CleanupClass()
{
    VORLA_DELETE(s_ReflectionProbes, kMemRenderer);
}

ReflectionProbes* GetReflectionProbesPtr()
{
    return s_ReflectionProbes;
}

Texture* ReflectionProbes::GetDefaultTexture(bool& isBlackCube) const
{
    if (Texture* texture = m_DefaultTexture)
    {
        isBlackCube = false;
        return texture;
    }
    isBlackCube = true;
    return builtintex::GetBlackCube();
}

void ReflectionProbes::SetDefaultTexture(PPtr<Texture> texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    UpdateSampleData();
}

ReflectionSample ReflectionProbes::GenerateDefaultSample() const
{
    const float inf = std::numeric_limits<float>::infinity();
    const Texture* texture = m_DefaultTexture;
    ReflectionSample sample;
    for (ReflectionSample::Entry& entry : sample.entries)
    {
        entry.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
        entry.texture = texture != nullptr ? texture->GetTextureID() : builtintex::GetBlackCubeTextureID();
        entry.hdrDecodeValues = GetTextureDecodeValues(texture, m_DefaultIntensity);
    }
    return sample;
}

void ReflectionProbes::UpdateSampleData()
{
    // Slots belong to enabled cube probes; with no probe component there are none.
    m_Context.probeBounds.clear();
    m_Context.cubeInfos.clear();
    m_Context.defaultSample = GenerateDefaultSample();
}

Vector4f GetTextureDecodeValues(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return GetTextureDecodeValues(0, 0);
    return GetTextureDecodeValuesWithIntensity(int(texture->GetUsageMode()), int(texture->GetActiveTextureColorSpace()),
                                               GetActiveColorSpace(), intensity);
}
