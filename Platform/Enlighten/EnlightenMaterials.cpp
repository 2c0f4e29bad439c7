// Albedo and emission: the engine's images are sampled at each point's texel
// into the workspace; the buffers the solver reads are copies of it.

#include "Platform/Enlighten/EnlightenInternal.h"

#include <cstring>

namespace Enlighten
{
namespace
{
size_t Align16(size_t size)
{
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 17 becomes 32, while
    // 0 and 16 stay as they are.
    return (size + 15) & ~size_t(15);
}

// Compares counts only, which is what keeps the indexing in range. Two different materials files
// with equal counts pass as a match.
bool Matches(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    return workspace != nullptr && materialData != nullptr && workspace->m_PointCount == materialData->m_PointCount &&
           workspace->m_MaterialCount == materialData->m_MaterialCount;
}

// The texel of a point, or null outside the image.
template<class Pixel>
const Pixel* TexelOf(const InputTexture<Pixel>& texture, const PointMaterial& point)
{
    // Only the upper bounds are tested, as ReadClusterAlbedoWorkspaceMaterialData has already
    // refused negative coordinates.
    if (texture.m_Pixels == nullptr || point.m_TexelX >= texture.m_Width || point.m_TexelY >= texture.m_Height)
        return nullptr;
    // The pitch is in bytes and may include padding, so the row is found on a byte pointer before
    // stepping in pixels.
    const uint8_t* row = reinterpret_cast<const uint8_t*>(texture.m_Pixels) + size_t(point.m_TexelY) * texture.m_RowPitch;
    return reinterpret_cast<const Pixel*>(row) + point.m_TexelX;
}

bool ValidTexture(int width, int height, int rowPitch, size_t pixelBytes)
{
    // The signs are tested first because a negative value cast to size_t would become huge and
    // pass. A width of 100 at 4 bytes per pixel needs a pitch of at least 400.
    return width >= 0 && height >= 0 && rowPitch >= 0 && size_t(rowPitch) >= size_t(width) * pixelBytes;
}

int FindMaterial(const ClusterAlbedoWorkspaceMaterialData* materialData, Geo::GeoGuid guid)
{
    // A linear search in which the first match wins if a guid is listed twice.
    for (uint32_t i = 0; i < materialData->m_MaterialCount; ++i)
        if (materialData->m_MaterialGuids[i] == guid)
            return int(i);
    return -1;
}
} // namespace

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    if (materialData == nullptr)
        return 0;
    // Must add up to exactly what CreateDynamicMaterialWorkspace lays out. For 100 points and 5
    // materials the tables take 3200 bytes for albedo and emission, 80 for colours and 16 for the
    // five flags, after the rounded header.
    return Align16(sizeof(DynamicMaterialWorkspace)) + 2 * size_t(materialData->m_PointCount) * 16 +
           size_t(materialData->m_MaterialCount) * 16 + Align16(materialData->m_MaterialCount);
}

// Builds the workspace inside the caller's memory, which must hold
// CalcDynamicMaterialWorkspaceSize bytes and outlive it. The tables are 16-byte aligned only if
// that memory is.
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData,
                                                         void* memory)
{
    if (materialData == nullptr || memory == nullptr)
        return nullptr;
    // Clearing the block makes every material start as not dynamic, with a black dynamic colour.
    std::memset(memory, 0, CalcDynamicMaterialWorkspaceSize(materialData));
    auto* workspace = static_cast<DynamicMaterialWorkspace*>(memory);
    uint8_t* next = static_cast<uint8_t*>(memory) + Align16(sizeof(DynamicMaterialWorkspace));
    workspace->m_PointCount = materialData->m_PointCount;
    workspace->m_MaterialCount = materialData->m_MaterialCount;
    workspace->m_Albedo = reinterpret_cast<float*>(next);
    next += size_t(materialData->m_PointCount) * 16;
    workspace->m_Emission = reinterpret_cast<float*>(next);
    next += size_t(materialData->m_PointCount) * 16;
    workspace->m_DynamicColour = reinterpret_cast<float*>(next);
    next += size_t(materialData->m_MaterialCount) * 16;
    // The byte flags come last, so their odd length cannot disturb the alignment of the float
    // tables.
    workspace->m_Dynamic = next;
    return workspace;
}

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    // A 16-byte header and four floats per point: 10 points need 176 bytes.
    return workspace ? sizeof(AlbedoBuffer) + size_t(workspace->m_PointCount) * 16 : 0;
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    if (workspace == nullptr || memory == nullptr)
        return nullptr;
    // Must come before the count is stored, as it clears the header too. The values stay zero
    // until UpdateAlbedoBuffer copies into them.
    std::memset(memory, 0, CalcAlbedoBufferSize(workspace));
    auto* buffer = static_cast<AlbedoBuffer*>(memory);
    buffer->m_PointCount = workspace->m_PointCount;
    return buffer;
}

size_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return workspace ? sizeof(EmissiveBuffer) + size_t(workspace->m_PointCount) * 16 : 0;
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    if (workspace == nullptr || memory == nullptr)
        return nullptr;
    // Emission reads as zero until UpdateEmissiveBuffer runs.
    std::memset(memory, 0, CalcEmissiveBufferSize(workspace));
    auto* buffer = static_cast<EmissiveBuffer*>(memory);
    buffer->m_PointCount = workspace->m_PointCount;
    return buffer;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData)
{
    // Room for the one material index that InitialiseMaterialEmissiveAsDynamic stores and
    // SetMaterialEmissiveColour reads back.
    return materialData ? sizeof(int32_t) : 0;
}

// Fills the workspace only; the buffer argument is ignored, and UpdateAlbedoBuffer has to follow
// for the values to reach it. Sampling modes other than 1 are refused.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                       const ClusterAlbedoWorkspaceMaterialData* materialData,
                                       const InputTexture<Rgba8Pixel>& texture, int sampling, AlbedoBuffer*)
{
    if (!Matches(workspace, materialData) || sampling != 1 ||
        !ValidTexture(texture.m_Width, texture.m_Height, texture.m_RowPitch, sizeof(Rgba8Pixel)))
        return false;
    for (uint32_t i = 0; i < workspace->m_PointCount; ++i)
    {
        const Rgba8Pixel* texel = TexelOf(texture, materialData->m_PointMaterials[i]);
        float* albedo = workspace->m_Albedo + size_t(i) * 4;
        // Maps 0 to 255 onto 0 to 1, so 51 gives 0.2. A point outside the image becomes black
        // instead of failing the call.
        albedo[0] = texel ? texel->r / 255.0f : 0.0f;
        albedo[1] = texel ? texel->g / 255.0f : 0.0f;
        albedo[2] = texel ? texel->b / 255.0f : 0.0f;
        albedo[3] = 1.0f;
    }
    return true;
}

bool InitialiseEmissiveBufferFromTextureFp16(DynamicMaterialWorkspace* workspace,
                                             const ClusterAlbedoWorkspaceMaterialData* materialData,
                                             const InputTexture<Geo::GeoFp16Texture::Pixel>& texture, int sampling,
                                             EmissiveBuffer*)
{
    if (!Matches(workspace, materialData) || sampling != 1 ||
        !ValidTexture(texture.m_Width, texture.m_Height, texture.m_RowPitch, sizeof(Geo::GeoFp16Texture::Pixel)))
        return false;
    for (uint32_t i = 0; i < workspace->m_PointCount; ++i)
    {
        const PointMaterial& point = materialData->m_PointMaterials[i];
        float* emission = workspace->m_Emission + size_t(i) * 4;
        // The index needs no test here, because the reader accepts only materials below the count
        // and Matches has tied that count to the workspace.
        if (workspace->m_Dynamic[point.m_Material])
        {
            // Copies all four floats, so the fourth value is the caller's and not the 1 that
            // sampled points get.
            std::memcpy(emission, workspace->m_DynamicColour + size_t(point.m_Material) * 4, 16);
            continue;
        }
        const Geo::GeoFp16Texture::Pixel* texel = TexelOf(texture, point);
        emission[0] = texel ? Geo::ConvertHalfToFloat(texel->r) : 0.0f;
        emission[1] = texel ? Geo::ConvertHalfToFloat(texel->g) : 0.0f;
        emission[2] = texel ? Geo::ConvertHalfToFloat(texel->b) : 0.0f;
        emission[3] = 1.0f;
    }
    return true;
}

bool UpdateAlbedoBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                        AlbedoBuffer* buffer)
{
    // With equal point counts the copy below fits both the source and the destination.
    if (!Matches(workspace, materialData) || buffer == nullptr || buffer->m_PointCount != workspace->m_PointCount)
        return false;
    std::memcpy(buffer->Values(), workspace->m_Albedo, size_t(workspace->m_PointCount) * 16);
    return true;
}

bool UpdateEmissiveBuffer(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materialData,
                          EmissiveBuffer* buffer)
{
    if (!Matches(workspace, materialData) || buffer == nullptr || buffer->m_PointCount != workspace->m_PointCount)
        return false;
    // Copies the emission as last sampled. A dynamic colour set since then is not in it until
    // InitialiseEmissiveBufferFromTextureFp16 has run again.
    std::memcpy(buffer->Values(), workspace->m_Emission, size_t(workspace->m_PointCount) * 16);
    return true;
}

bool InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                         const ClusterAlbedoWorkspaceMaterialData* materialData,
                                         Geo::GeoGuid materialGuid, Geo::GeoGuid, Geo::GeoGuid, void* lookupWorkspace)
{
    if (!Matches(workspace, materialData) || lookupWorkspace == nullptr)
        return false;
    const int material = FindMaterial(materialData, materialGuid);
    // Stored even when the search failed: the -1 makes a later SetMaterialEmissiveColour with this
    // lookup return false.
    std::memcpy(lookupWorkspace, &material, sizeof(material));
    if (material < 0)
        return false;
    // Changes no emission yet. The flag takes effect the next time the emission image is sampled,
    // and gives black if no colour has been set by then.
    workspace->m_Dynamic[material] = 1;
    return true;
}

bool SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace,
                               const ClusterAlbedoWorkspaceMaterialData* materialData, Geo::GeoGuid materialGuid,
                               Geo::GeoGuid, Geo::GeoGuid, const float colour[4], void* lookupWorkspace)
{
    if (!Matches(workspace, materialData) || lookupWorkspace == nullptr)
        return false;
    // The lookup holds the index InitialiseMaterialEmissiveAsDynamic found.
    int material = -1;
    // Copied bytewise because the lookup is untyped memory with no promised alignment.
    std::memcpy(&material, lookupWorkspace, sizeof(material));
    // The range tests must come before the index is used. The guid is compared again so that a
    // lookup filled for another material cannot recolour the wrong one.
    if (material < 0 || uint32_t(material) >= materialData->m_MaterialCount ||
        materialData->m_MaterialGuids[material] != materialGuid || !workspace->m_Dynamic[material])
        return false;
    // Replaces only the material's stored colour; its points pick it up when the emission is
    // sampled again.
    std::memcpy(workspace->m_DynamicColour + size_t(material) * 4, colour, 16);
    return true;
}
} // namespace Enlighten
