/*
 * Maps built-in shader names to slots and sets the starting values of those slots.
 * InitializeBuiltinShaderParamNames turns the static tables into four sorted lookups held by one
 * global pointer, and the Is...Param queries search them. The setters by name go through the same
 * queries and then write into the caller's value record, marking it dirty. Until the lookups
 * exist, queries find nothing and array sizes read as 1, while the index-to-name functions work
 * straight from the tables.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"

#include <algorithm>
#include <cstring>

namespace
{
// The built-in names in index order.
const char* const kInstanceMatrixNames[] = {
    "vorla_ObjectToWorld",
    "vorla_WorldToObject",
    "vorla_MatrixV",
    "vorla_MatrixInvV",
    "glstate_matrix_projection",
    "vorla_MatrixVP",
};
// A name's position is its slot, matching BuiltinShaderVectorParam. Inserting or moving an entry
// shifts the later ones, so the enum, the synonym and array tables below and the clip-plane slot
// in DeviceMatrices.cpp must change with it.
const char* const kVectorNames[] = {
    "vorla_LightColor0",
    "vorla_LightColor1",
    "vorla_LightColor2",
    "vorla_LightColor3",
    "vorla_LightColor4",
    "vorla_LightColor5",
    "vorla_LightColor6",
    "vorla_LightColor7",
    "vorla_LightPosition0",
    "vorla_LightPosition1",
    "vorla_LightPosition2",
    "vorla_LightPosition3",
    "vorla_LightPosition4",
    "vorla_LightPosition5",
    "vorla_LightPosition6",
    "vorla_LightPosition7",
    "vorla_SpotDirection0",
    "vorla_SpotDirection1",
    "vorla_SpotDirection2",
    "vorla_SpotDirection3",
    "vorla_SpotDirection4",
    "vorla_SpotDirection5",
    "vorla_SpotDirection6",
    "vorla_SpotDirection7",
    "vorla_LightAtten0",
    "vorla_LightAtten1",
    "vorla_LightAtten2",
    "vorla_LightAtten3",
    "vorla_LightAtten4",
    "vorla_LightAtten5",
    "vorla_LightAtten6",
    "vorla_LightAtten7",
    "vorla_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "vorla_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "vorla_OrthoParams",
    "_LightPositionRange",
    "_LightProjectionParams",
    "vorla_Ambient",
    "vorla_LightmapFade",
    "vorla_OcclusionMaskSelector",
    "vorla_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "vorla_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "vorla_ShadowSplitSpheres0",
    "vorla_ShadowSplitSpheres1",
    "vorla_ShadowSplitSpheres2",
    "vorla_ShadowSplitSpheres3",
    "vorla_ShadowSplitSqRadii",
    "vorla_ShadowCascadeScales",
    "vorla_ShadowFadeCenterAndType",
    "vorla_ShadowColor",
    "vorla_LODFade",
    "vorla_LightmapST",
    "vorla_DynamicLightmapST",
    "vorla_SHAr",
    "vorla_SHAg",
    "vorla_SHAb",
    "vorla_SHBr",
    "vorla_SHBg",
    "vorla_SHBb",
    "vorla_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "vorla_DeltaTime",
    "vorla_4LightPosX0",
    "vorla_4LightPosY0",
    "vorla_4LightPosZ0",
    "vorla_4LightAtten0",
    "vorla_FogStart",
    "vorla_FogEnd",
    "vorla_FogDensity",
    "vorla_FogColor",
    "vorla_FogParams",
    "vorla_CameraWorldClipPlanes0",
    "vorla_CameraWorldClipPlanes1",
    "vorla_CameraWorldClipPlanes2",
    "vorla_CameraWorldClipPlanes3",
    "vorla_CameraWorldClipPlanes4",
    "vorla_CameraWorldClipPlanes5",
    "vorla_AmbientSky",
    "vorla_AmbientEquator",
    "vorla_AmbientGround",
    "vorla_IndirectSpecColor",
    "vorla_SpecCube0_HDR",
    "vorla_SpecCube0_BoxMax",
    "vorla_SpecCube0_BoxMin",
    "vorla_SpecCube0_ProbePosition",
    "vorla_SpecCube1_HDR",
    "vorla_SpecCube1_BoxMax",
    "vorla_SpecCube1_BoxMin",
    "vorla_SpecCube1_ProbePosition",
    "vorla_BillboardNormal",
    "vorla_BillboardTangent",
    "vorla_BillboardCameraParams",
    "vorla_ProbeVolumeMin",
    "vorla_ProbeVolumeSizeInv",
    "vorla_ProbeVolumeParams",
    "vorla_StereoEyeIndex",
    "vorla_LightIndicesOffsetAndCount",
    "vorla_4LightIndices0",
    "vorla_4LightIndices1",
    "vorla_MotionVectorsParams",
};
// Four of these names also stand in the instance table under other slots: vorla_MatrixV is 1 here
// but 2 there. An index is meaningful only together with the lookup that gave it.
const char* const kMatrixNames[] = {
    "glstate_matrix_projection",
    "vorla_MatrixV",
    "vorla_MatrixInvV",
    "vorla_MatrixVP",
    "vorla_WorldToCamera",
    "vorla_CameraToWorld",
    "vorla_WorldToShadow0",
    "vorla_WorldToShadow1",
    "vorla_WorldToShadow2",
    "vorla_WorldToShadow3",
    "vorla_LightmapMatrix",
    "vorla_Projector",
    "vorla_ProjectorDistance",
    "vorla_ProjectorClip",
    "vorla_GUIClipTextureMatrix",
    "vorla_WorldToLight",
    "vorla_CameraProjection",
    "vorla_CameraInvProjection",
    "vorla_ProbeVolumeWorldToObject",
    "vorla_MatrixPreviousM",
    "vorla_MatrixPreviousVP",
    "vorla_MatrixNonJitteredVP",
};
// The gray and grey spellings are separate entries with their own indices (3 and 4), not synonyms.
const char* const kTexEnvNames[] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "vorla_Lightmap",
    "vorla_LightmapInd",
    "vorla_ShadowMask",
    "vorla_DynamicLightmap",
    "vorla_DynamicDirectionality",
    "vorla_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "vorla_RandomRotation16",
    "vorla_NHxRoughness",
    "vorla_SpecCube0",
    "vorla_SpecCube1",
    "vorla_ProbeVolumeSH",
};

// An extra spelling for a slot; index is a position in the names table that is built together with
// it.
struct Synonym
{
    const char* name;
    int index;
};

const Synonym kInstanceMatrixSynonyms[] = { { "_Object2World", 0 }, { "_World2Object", 1 } };
// Indices are the array's first slot plus the light number, so glstate_light2_spotDirection is 16
// + 2 = 18. The order of rows is free, because Build sorts them.
const Synonym kVectorSynonyms[] = {
    { "glstate_light0_diffuse", 0 },       { "glstate_light1_diffuse", 1 },       { "glstate_light2_diffuse", 2 },
    { "glstate_light3_diffuse", 3 },       { "glstate_light0_position", 8 },      { "glstate_light1_position", 9 },
    { "glstate_light2_position", 10 },     { "glstate_light3_position", 11 },     { "glstate_light0_attenuation", 24 },
    { "glstate_light1_attenuation", 25 },  { "glstate_light2_attenuation", 26 },  { "glstate_light3_attenuation", 27 },
    { "glstate_light0_spotDirection", 16 }, { "glstate_light1_spotDirection", 17 }, { "glstate_light2_spotDirection", 18 },
    { "glstate_light3_spotDirection", 19 },
};
// A name without a digit means the first shadow matrix, so _World2Shadow and _World2Shadow0 both
// give 6.
const Synonym kMatrixSynonyms[] = {
    { "_World2Shadow", 6 },      { "_World2Shadow0", 6 },      { "_World2Shadow1", 7 },        { "_World2Shadow2", 8 },
    { "_World2Shadow3", 9 },     { "vorla_World2Shadow", 6 },  { "vorla_World2Shadow0", 6 },   { "vorla_World2Shadow1", 7 },
    { "vorla_World2Shadow2", 8 }, { "vorla_World2Shadow3", 9 }, { "_WorldToCamera", 4 },        { "_CameraToWorld", 5 },
    { "_GUIClipTextureMatrix", 14 }, { "_LightMatrix0", 15 },  { "_Projector", 11 },           { "_ProjectorDistance", 12 },
    { "_ProjectorClip", 13 },
};

// Lets an array be found by its name without a digit; index is the first element's slot and size
// the number of consecutive slots.
struct ArrayBase
{
    const char* name;
    int index;
    int size;
};

// Each range must cover consecutive numbered entries in kVectorNames: vorla_ShadowSplitSpheres
// takes slots 56 to 59. Nothing checks this at compile time.
const ArrayBase kVectorArrays[] = {
    { "vorla_LightColor", 0, 8 },  { "vorla_LightPosition", 8, 8 },      { "vorla_SpotDirection", 16, 8 },
    { "vorla_LightAtten", 24, 8 }, { "_ShadowOffsets", 48, 4 },          { "vorla_ShadowSplitSpheres", 56, 4 },
    { "vorla_CameraWorldClipPlanes", 88, 6 },
};
const ArrayBase kMatrixArrays[] = { { "vorla_WorldToShadow", 6, 4 } };

// Takes the length from the array's type, so passing a plain pointer fails to compile instead of
// giving a wrong count.
template<class T, size_t N>
constexpr size_t CountOf(const T (&)[N])
{
    return N;
}

// These catch a missing or extra name, but not two names swapped; the order has to be kept by
// hand.
static_assert(CountOf(kInstanceMatrixNames) == kShaderInstanceMatrixCount, "six per-instance matrices");
static_assert(CountOf(kVectorNames) == kBuiltinVectorParamCount, "117 built-in vectors");
static_assert(CountOf(kMatrixNames) == kBuiltinMatrixParamCount, "22 built-in matrices");
static_assert(CountOf(kTexEnvNames) == kBuiltinTexEnvParamCount, "23 built-in textures");

// Names sorted byte-wise with their indices, and the array sizes by index.
class ParamNameLookup
{
public:
    struct Entry
    {
        // Only the pointer is stored, so the text must outlive the lookup; the names passed in
        // this file are string literals.
        const char* name;
        int index;
    };

    ParamNameLookup() : m_Entries(kMemShader), m_ArraySizes(kMemShader) {}

    // Merges names, synonyms and array base names into one list, so a single search resolves them
    // all. It appends without clearing, so it is meant to run once per object. withSizes must be
    // true whenever arrays are passed, because their sizes are written into m_ArraySizes by index.
    void Build(const char* const* names, size_t nameCount, const Synonym* synonyms, size_t synonymCount,
               const ArrayBase* arrays, size_t arrayCount, bool withSizes)
    {
        m_Entries.reserve(nameCount + synonymCount + arrayCount);
        // Every slot starts with size 1; the array loop then overwrites the first slot of each
        // array.
        if (withSizes)
            m_ArraySizes.resize_initialized(nameCount, uint16_t(1));
        for (size_t i = 0; i < nameCount; ++i)
            m_Entries.push_back(Entry{ names[i], int(i) });
        for (size_t i = 0; i < synonymCount; ++i)
            m_Entries.push_back(Entry{ synonyms[i].name, synonyms[i].index });
        for (size_t i = 0; i < arrayCount; ++i)
        {
            m_Entries.push_back(Entry{ arrays[i].name, arrays[i].index });
            // Sizes belong to slots, not names, so vorla_LightColor and vorla_LightColor0 both
            // report 8, while vorla_LightColor1 reports 1.
            m_ArraySizes[arrays[i].index] = uint16_t(arrays[i].size);
        }
        // Find's binary search relies on this exact byte order, so both comparisons must change
        // together. Equal names would end up in no fixed order, so a name may appear only once per
        // lookup.
        std::sort(m_Entries.begin(), m_Entries.end(),
                  [](const Entry& a, const Entry& b) { return strcmp(a.name, b.name) < 0; });
    }

    // Matches the whole name, case included. On a miss *index keeps its old value; name itself
    // must not be null.
    bool Find(const char* name, int* index) const
    {
        const Entry* end = m_Entries.data() + m_Entries.size();
        const Entry* it = std::lower_bound(m_Entries.data(), end, name,
                                           [](const Entry& e, const char* n) { return strcmp(e.name, n) < 0; });
        // lower_bound gives the first entry not less than the name, which may be a different name
        // or the end, so the end is checked before the entry is read.
        if (it == end || strcmp(it->name, name) != 0)
            return false;
        if (index != nullptr)
            *index = it->index;
        return true;
    }

    int ArraySize(int index) const
    {
        // The cast turns a negative index into a huge value, so one comparison covers both ends.
        // Lookups built without sizes have an empty array and answer 1 for any index.
        return static_cast<size_t>(index) < m_ArraySizes.size() ? m_ArraySizes[index] : 1;
    }

private:
    dynamic_array<Entry> m_Entries;
    dynamic_array<uint16_t> m_ArraySizes;
};

// Keeps the four groups apart, so that the same name can resolve to a different slot in each.
struct BuiltinLookups
{
    ParamNameLookup instanceMatrices;
    ParamNameLookup vectors;
    ParamNameLookup matrices;
    ParamNameLookup texEnvs;
};

// Null means not built, which every query checks first. Access is not locked, so building has to
// finish before other threads start to query.
BuiltinLookups* s_Lookups = nullptr;

const char* NameAt(const char* const* names, size_t count, int index)
{
    // A negative index fails the same test: -1 becomes 4294967295 as unsigned, which is not below
    // count.
    return static_cast<unsigned>(index) < count ? names[index] : "<noninit>";
}
} // namespace

// Fills the arrays directly and not through the writable getters, so a fresh record is not marked
// dirty.
BuiltinShaderParamValues::BuiltinShaderParamValues() : isDirty(false)
{
    memset(vectors, 0, sizeof(vectors));
    memset(matrices, 0, sizeof(matrices));
    // Slots 8 to 15 start as (1, 0, 0, 0), so this has to follow the memset that clears them.
    for (int i = 0; i < 8; ++i)
        vectors[kShaderVecLightPosition0 + i].x = 1.0f;
    for (BuiltinTexEnvValue& texEnv : texEnvs)
    {
        // The element count must stay equal to that of BuiltinTexEnvValue::words, since memcpy
        // copies the size of this array.
        const int32_t fresh[6] = { 0, 0, 1, 0, 0, -1 };
        memcpy(texEnv.words, fresh, sizeof(fresh));
    }
}

void InitializeBuiltinShaderParamNames()
{
    if (s_Lookups != nullptr)
        return;
    s_Lookups = VORLA_NEW(BuiltinLookups, kMemShader)();
    // Instance matrices and textures have no arrays, so no size table is made for them.
    s_Lookups->instanceMatrices.Build(kInstanceMatrixNames, CountOf(kInstanceMatrixNames), kInstanceMatrixSynonyms,
                                      CountOf(kInstanceMatrixSynonyms), nullptr, 0, false);
    s_Lookups->vectors.Build(kVectorNames, CountOf(kVectorNames), kVectorSynonyms, CountOf(kVectorSynonyms),
                             kVectorArrays, CountOf(kVectorArrays), true);
    s_Lookups->matrices.Build(kMatrixNames, CountOf(kMatrixNames), kMatrixSynonyms, CountOf(kMatrixSynonyms),
                              kMatrixArrays, CountOf(kMatrixArrays), true);
    s_Lookups->texEnvs.Build(kTexEnvNames, CountOf(kTexEnvNames), nullptr, 0, nullptr, 0, false);
}

// Frees what the queries read, so no other thread may still be looking up a name.
void CleanupBuiltinShaderParamNames()
{
    if (s_Lookups != nullptr)
        VORLA_DELETE(s_Lookups, kMemShader);
}

// The index refers to the per-instance list, not to BuiltinShaderMatrixParam. The null check comes
// first, so before initialization any name is reported as not built in.
bool IsShaderInstanceMatrixParam(const char* name, int* index)
{
    return s_Lookups != nullptr && s_Lookups->instanceMatrices.Find(name, index);
}

bool IsVectorBuiltinParam(const char* name, int* index)
{
    return s_Lookups != nullptr && s_Lookups->vectors.Find(name, index);
}

bool IsMatrixBuiltinParam(const char* name, int* index)
{
    return s_Lookups != nullptr && s_Lookups->matrices.Find(name, index);
}

bool IsTexEnvBuiltinParam(const char* name, int* index)
{
    return s_Lookups != nullptr && s_Lookups->texEnvs.Find(name, index);
}

// A synonym writes the slot it stands for: glstate_light1_position resolves to 9 and changes
// vectors[9]. An array's base name writes the first element only. An unknown name leaves the
// record and its dirty flag as they were.
void SetBuiltinVectorByName(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    int index = -1;
    if (IsVectorBuiltinParam(name, &index))
        values.GetWritableVectorParam(BuiltinShaderVectorParam(index)) = value;
}

// Works like the vector setter: _World2Shadow2 resolves to 8, so matrices[8] is written and the
// record becomes dirty.
void SetBuiltinMatrixByName(BuiltinShaderParamValues& values, const char* name, const Matrix4x4f& value)
{
    int index = -1;
    if (IsMatrixBuiltinParam(name, &index))
        values.GetWritableMatrixParam(BuiltinShaderMatrixParam(index)) = value;
}

// Returns the main name from the table, never a synonym, and the text is static, so callers must
// not free it.
const char* GetBuiltinVectorParamName(int index)
{
    return NameAt(kVectorNames, CountOf(kVectorNames), index);
}

const char* GetBuiltinMatrixParamName(int index)
{
    return NameAt(kMatrixNames, CountOf(kMatrixNames), index);
}

const char* GetBuiltinTexEnvParamName(int index)
{
    return NameAt(kTexEnvNames, CountOf(kTexEnvNames), index);
}

// Slot 0 gives 8 as the start of the light colours; slot 1, inside the same array, gives 1.
int GetBuiltinVectorParamArraySize(BuiltinShaderVectorParam param)
{
    return s_Lookups != nullptr ? s_Lookups->vectors.ArraySize(param) : 1;
}

// Slot 6, the first shadow matrix, gives 4; the other matrices give 1.
int GetBuiltinMatrixParamArraySize(BuiltinShaderMatrixParam param)
{
    return s_Lookups != nullptr ? s_Lookups->matrices.ArraySize(param) : 1;
}
