// Stored light probe assets read as a file's objects are: the first byte picks
// the streamed reader (plain field order) or the typed reader with a type tree
// taken from the input; the next 16 bytes are a walk's position (three floats,
// any bits) and start cell. After the read the asset walks from that position
// and from every probe (at most 64), each from an arbitrary cell, samples
// through a light probe context, and writes itself again.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Runtime/Camera/LightProbeGrid.h"

#include <cstring>

namespace
{
enum : uint8_t
{
    kTypedReader = 1 << 0,
};
constexpr size_t kWalkBytes = 16;

void RegisterProbeClasses()
{
    RegisterAllClasses();
    RegisterClass_LightProbes();
}

void Prepare()
{
    static const bool ready = [] {
        InitializeFuzzObjectModel(&RegisterProbeClasses);
        MessageHandler::Get().Initialize(TypeOf<Object>());
        TypeManager::Get().CallInitializeTypes();
        MessageHandler::Get().ResolveCallbacks();
        TypeManager::Get().CallPostInitializeTypes();
        return true;
    }();
    (void)ready;
}

LightProbes* NewProbes()
{
    Object* object = Object::Produce(TypeOf<LightProbes>(), TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault);
    object->Reset();
    return static_cast<LightProbes*>(object);
}

void Walk(const LightProbes& probes, const LightProbeContext& context, const Vector3f& position, int start)
{
    int cell = start;
    Vector4f weights(0, 0, 0, 0);
    float t = 0;
    probes.GetData().GetLightProbeInterpolationWeights(position, cell, weights, t);
    LightProbeSamplingCoordinates coords{{0, 0, 0, 0}, 0, -1};
    if (CalculateLightProbeSamplingCoordinates(context, position, start, coords))
    {
        SphericalHarmonicsL2 sh;
        InterpolateLightProbeCoefficients(context, coords, kLightProbeCoefficientBaked | kLightProbeCoefficientRealtime,
                                          sh);
        Vector4f mask(0, 0, 0, 0);
        GetInterpolatedLightOcclusionMask(context, coords, mask);
        volatile float sink = sh.sh[0] + weights.x + t + mask.w + GetInterpolatedLightOcclusion(context, coords, 1);
        (void)sink;
    }
}

void AppendTyped(dynamic_array<uint8_t>& out, const TypeTree& tree, const dynamic_array<uint8_t>& data)
{
    tree.BlobWrite(out, false);
    out.insert(out.end(), data.begin(), data.end());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    if (size < 1 + kWalkBytes)
        return 0;
    const uint8_t mode = data[0];
    float position[3];
    int32_t start;
    std::memcpy(position, data + 1, sizeof(position));
    std::memcpy(&start, data + 1 + sizeof(position), sizeof(start));
    LightProbes* probes = NewProbes();
    if (!ReadFuzzObject(*probes, data + 1 + kWalkBytes, size - 1 - kWalkBytes, (mode & kTypedReader) != 0))
    {
        DestroySingleObject(probes);
        return 0;
    }
    dynamic_array<SphericalHarmonicsL2> realtime(probes->GetData().GetNumProbes(), kMemTempAlloc);
    probes->SetRealtimeCoefficients(&realtime);
    LightProbeContext context;
    context.Init(probes);
    Walk(*probes, context, Vector3f(position[0], position[1], position[2]), start);
    const dynamic_array<Vector3f>& probePositions = probes->GetData().m_Positions;
    for (size_t i = 0; i < probePositions.size() && i < 64; ++i)
        Walk(*probes, context, probePositions[i] + Vector3f(0.01f, 0.02f, 0.03f), start + static_cast<int>(i) * 7919);
    probes->SetRealtimeCoefficients(nullptr);
    dynamic_array<uint8_t> again(kMemTempAlloc);
    StoreFuzzObject(*probes, again);
    DestroySingleObject(probes);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    bool ok = true;
    // A 2 x 2 x 2 grid, and one tetrahedron with its four outer cells
    // (a cubic and a quadratic kind) over hull rays.
    LightProbes::LightProbeData grid(kMemTempAlloc);
    lightprobegrid::Build(2, grid);
    LightProbes::LightProbeData hull(kMemTempAlloc);
    lightprobegrid::Build(1, hull);
    hull.m_Tetrahedralization.m_Tetrahedra.resize(1);
    const Tetrahedron inner = hull.m_Tetrahedralization.m_Tetrahedra[0];
    const int outer[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
    for (int k = 0; k < 4; ++k)
    {
        Tetrahedron cell;
        for (int j = 0; j < 3; ++j)
        {
            cell.indices[j] = inner.indices[outer[k][j]];
            cell.neighbors[j] = 1 + (k + j + 1) % 4;
        }
        cell.indices[3] = k % 2 == 0 ? -1 : -2;
        cell.neighbors[3] = 0;
        for (int r = 0; r < 3; ++r)
            cell.matrix.Get(r, 3) = 0.5f * float(r + k) - 1.0f;
        hull.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
        hull.m_Tetrahedralization.m_Tetrahedra[0].neighbors[k] = 1 + k;
    }
    hull.m_Tetrahedralization.m_HullRays.resize(hull.m_Positions.size());
    for (size_t i = 0; i < hull.m_Positions.size(); ++i)
        hull.m_Tetrahedralization.m_HullRays[i] = hull.m_Positions[i] - Vector3f(0.5f, 0.5f, 0.5f);
    ProbeSetIndex set;
    set.m_Hash = Hash128(1, 2);
    set.m_Size = static_cast<int32_t>(hull.m_Positions.size());
    hull.m_ProbeSets.push_back(set);
    hull.m_NonTetrahedralizedProbeSetIndexMap.find_or_insert(Hash128(3, 4)) = 5;

    const LightProbes::LightProbeData* sets[] = {&grid, &hull};
    const char* names[] = {"grid", "hull"};
    for (int s = 0; s < 2; ++s)
    {
        const LightProbes::LightProbeData& data = *sets[s];
        dynamic_array<SphericalHarmonicsL2> coefficients(data.m_Positions.size(), kMemTempAlloc);
        for (size_t i = 0; i < coefficients.size(); ++i)
            for (int k = 0; k < SphericalHarmonicsL2::kFloatCount; ++k)
                coefficients[i].sh[k] = float(i) + 0.01f * float(k);
        dynamic_array<LightProbeOcclusion> occlusion(data.m_Positions.size(), kMemTempAlloc);
        occlusion[0].m_ProbeOcclusionLightIndex[0] = 1;
        occlusion[0].m_Occlusion[0] = 0.5f;
        occlusion[0].m_OcclusionMaskChannel[0] = 2;
        occlusion[1].m_OcclusionMaskChannel.resize(2);
        LightProbes* probes = NewProbes();
        probes->SetName(names[s]);
        probes->SetBakedData(data, coefficients, occlusion);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        StoreFuzzObject(*probes, stored);
        const float walk[4] = {0.7f, 0.4f, s == 0 ? 1.3f : 2.5f, 0};
        uint8_t prefix[1 + kWalkBytes];
        std::memcpy(prefix + 1, walk, sizeof(walk));
        const int32_t startCell = 3;
        std::memcpy(prefix + 1 + 12, &startCell, sizeof(startCell));
        for (bool typed : {false, true})
        {
            prefix[0] = typed ? kTypedReader : 0;
            dynamic_array<uint8_t> input(kMemTempAlloc);
            input.insert(input.end(), prefix, prefix + sizeof(prefix));
            if (typed)
            {
                TypeTree tree(kMemTempAlloc);
                SerializedFile::GenerateTypeTree(*probes, tree, 0);
                AppendTyped(input, tree, stored);
            }
            else
                input.insert(input.end(), stored.begin(), stored.end());
            const std::string name = std::string(names[s]) + (typed ? "-typed" : "-streamed");
            ok = SaveFuzzSeed(folder, name, input.data(), input.size()) && ok;
            if (!typed)
                ok = SaveFuzzSeed(folder, name + "-truncated", input.data(), input.size() * 2 / 3) && ok;
        }
        DestroySingleObject(probes);
    }
    return ok;
}
